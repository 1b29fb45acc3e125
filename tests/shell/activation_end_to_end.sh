#!/usr/bin/env bash
# A second start brings the running clock window to the front past a window
# manager that guards the focus against programs stealing it, as GNOME's and
# KDE's do (tests/widget/drag_window_manager.cpp --guard-focus): another
# window covers the clock and has the focus; a launch with a start-up id
# (DESKTOP_STARTUP_ID, with the launch's time) starts Corvane again, and the
# clock window comes to the top with the focus, the launch then complete.
#   activation_end_to_end.sh CORVANE WINDOW_MANAGER
set -euo pipefail
corvane=$1
wm=$2
source "$(dirname "$0")/../e2e_lib.sh"
e2e_setup 1280x800
e2e_window_manager "$wm" --guard-focus

e2e_start "$E2E_WORK/first.log" "$corvane"
pid=$E2E_PID
wid=$(e2e_wait_window '^Corvane$') || e2e_fail "no clock window"
hex=$(printf '0x%x' "$wid")

# A window over it, which gets the focus.
xmessage -geometry 1000x700+0+0 "Darüber" > /dev/null 2>&1 &
e2e_track $!
cover=$(e2e_wait_window '^xmessage$') || e2e_fail "no covering window"
e2e_until 10 e2e_focus_is "$cover" || e2e_fail "the covering window never got the focus"
since=$(sed -n "s/^focus $(printf '0x%x' "$cover") at //p" "$E2E_WORK/wm.log")
[[ -n "$since" ]] || { cat "$E2E_WORK/wm.log" >&2; e2e_fail "the window manager did not say when it gave the focus"; }

# topmost WID...: the one of them stacked highest (xwininfo lists the root's
# children from the top).
topmost() {
    local child w
    for child in $(xwininfo -root -children | sed -n 's/^ *\(0x[0-9a-f]*\) .*/\1/p'); do
        for w in "$@"; do
            if (( child == w )); then
                echo "$w"
                return
            fi
        done
    done
}

launch="corvane-test-$$_TIME$((since + 50))"
DESKTOP_STARTUP_ID=$launch timeout 15 "$corvane" > "$E2E_WORK/second.log" 2>&1 ||
    { cat "$E2E_WORK/second.log" >&2; e2e_fail "the second start did not end cleanly"; }
e2e_until 10 e2e_focus_is "$wid" ||
    { cat "$E2E_WORK/wm.log" >&2; e2e_fail "the clock window did not get the focus (it has $(xdotool getwindowfocus))"; }
(( $(topmost "$wid" "$cover") == wid )) || e2e_fail "the clock window is still under the covering one"
grep -q "^activate $hex " "$E2E_WORK/wm.log" || { cat "$E2E_WORK/wm.log" >&2; e2e_fail "no activation granted"; }
e2e_until 5 grep -q "^startup remove: ID=$launch\$" "$E2E_WORK/wm.log" ||
    { cat "$E2E_WORK/wm.log" >&2; e2e_fail "the launch was never said to be complete"; }
kill -0 "$pid" 2>/dev/null || e2e_fail "the first instance ended"
e2e_stop "$pid" "$E2E_WORK/first.log"
echo "activation: a second start with a start-up id brought the covered clock window to the top with the focus"
