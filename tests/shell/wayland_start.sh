#!/usr/bin/env bash
# Both programs on a Wayland desktop whose X server does not answer, either
# because it is not there or because it takes the connection and never
# replies: they start natively on Wayland and paint, instead of aborting
# for want of X or waiting for it for ever. Runs under a headless Wayland
# compositor; skipped (77) where there is none or Qt has no Wayland
# platform.
#   wayland_start.sh CORVANE TICKORA_WIDGET SILENT_X_SERVER
set -uo pipefail
corvane=$1
widget=$2
silent_server=$3

source "$(dirname "$0")/../e2e_lib.sh"
e2e_setup
e2e_weston

# The X server that is not there: a display number far beyond any a virtual
# server of another test picks (they count up from 0), so no server can take
# it meanwhile.
absent=:54321
DISPLAY=$absent xprop -root >/dev/null 2>&1 && e2e_fail "an X server answers on $absent"

# The one that never replies.
"$silent_server" > "$E2E_WORK/silent.log" 2>&1 &
e2e_track $!
e2e_until 10 grep -q '^display :' "$E2E_WORK/silent.log" || { cat "$E2E_WORK/silent.log" >&2; e2e_fail "no silent X server"; }
silent=$(sed -n 's/^display //p' "$E2E_WORK/silent.log")

# connections_closed: how many clients the silent server has seen go.
connections_closed() { grep -c '^closed ' "$E2E_WORK/silent.log"; }
closed_more_than() { (( $(connections_closed) > $1 )); }

for x in absent silent; do
    export DISPLAY=${!x}
    echo "-- X server $x ($DISPLAY)"

    # Corvane says when its first frame is painted.
    CORVANE_REPORT_FIRST_FRAME=1 "$corvane" > "$E2E_WORK/corvane-$x.log" 2>&1 &
    pid=$!
    e2e_track $pid
    e2e_until 30 grep -qs 'first frame after' "$E2E_WORK/corvane-$x.log"
    if ! grep -q 'first frame after' "$E2E_WORK/corvane-$x.log"; then
        cat "$E2E_WORK/corvane-$x.log" >&2
        kill -0 $pid 2>/dev/null && e2e_fail "X server $x: Corvane painted nothing in 30 s"
        wait $pid
        e2e_fail "X server $x: Corvane painted nothing (ended with $?)"
    fi
    grep 'first frame after' "$E2E_WORK/corvane-$x.log"
    e2e_stop $pid "$E2E_WORK/corvane-$x.log"

    # The widget shows no line of its own: it must have let go of a silent
    # server, still run a while later, and end cleanly when asked.
    before=$(connections_closed)
    "$widget" > "$E2E_WORK/widget-$x.log" 2>&1 &
    pid=$!
    e2e_track $pid
    if [[ $x == silent ]]; then
        e2e_until 30 closed_more_than "$before" ||
            { cat "$E2E_WORK/silent.log" >&2; e2e_fail "the widget still waits for the silent X server after 30 s"; }
    fi
    sleep 2
    kill -0 $pid 2>/dev/null || { cat "$E2E_WORK/widget-$x.log" >&2; wait $pid; e2e_fail "X server $x: the widget ended with $?"; }
    e2e_stop $pid "$E2E_WORK/widget-$x.log"
done
echo "the silent X server saw:"
cat "$E2E_WORK/silent.log"
echo "PASS"
