#!/usr/bin/env bash
# Both programs on a Wayland desktop whose X server does not answer: they
# start natively on Wayland and paint, instead of aborting for want of X.
# Runs under a headless Wayland compositor; skipped (77) where there is
# none or Qt has no Wayland platform.
#   wayland_start.sh CORVANE TICKORA_WIDGET
set -uo pipefail
corvane=$1
widget=$2

source "$(dirname "$0")/../e2e_lib.sh"
e2e_setup
# The X server the session names is not there: a display number far beyond
# any a virtual server of another test picks (they count up from 0), so no
# server can take it meanwhile.
export DISPLAY=:54321
xprop -root >/dev/null 2>&1 && e2e_fail "an X server answers on $DISPLAY"

e2e_weston

# Corvane says when its first frame is painted.
CORVANE_REPORT_FIRST_FRAME=1 "$corvane" > "$E2E_WORK/corvane.log" 2>&1 &
pid=$!
e2e_track $pid
for _ in $(seq 600); do
    grep -q 'first frame after' "$E2E_WORK/corvane.log" && break
    kill -0 $pid 2>/dev/null || break
    sleep 0.05
done
if ! grep -q 'first frame after' "$E2E_WORK/corvane.log"; then
    cat "$E2E_WORK/corvane.log" >&2
    wait $pid
    e2e_fail "Corvane painted nothing (ended with $?)"
fi
e2e_stop $pid "$E2E_WORK/corvane.log"

# The widget shows no line of its own: it must still run a while later,
# and end cleanly when asked.
"$widget" > "$E2E_WORK/widget.log" 2>&1 &
pid=$!
e2e_track $pid
sleep 2
kill -0 $pid 2>/dev/null || { cat "$E2E_WORK/widget.log" >&2; wait $pid; e2e_fail "the widget ended with $?"; }
e2e_stop $pid "$E2E_WORK/widget.log"
echo "PASS"
