#!/usr/bin/env bash
# The real program on a virtual X display 1000 pixels high, with a frame
# stored on a taller screen (its top 520 below the screen's, 1000 high): the
# window opens whole on the screen at the stored left edge and size.
set -euo pipefail
corvane=$1
source "$(dirname "$0")/../e2e_lib.sh"
e2e_setup 1600x1000

mkdir -p "$XDG_DATA_HOME/Corvane"
cat > "$(e2e_settings)" <<'JSON'
{"DisplayMode": "Digital", "WindowLeft": 100, "WindowTop": 520, "WindowWidth": 800, "WindowHeight": 1000}
JSON
e2e_start "$E2E_WORK/run.log" "$corvane"
pid=$E2E_PID
wid=$(e2e_wait_window '^Corvane$') || e2e_fail "no window mapped"
geometry=
for _ in $(seq 100); do
    geometry=$(xdotool getwindowgeometry --shell "$wid" | tr '\n' ' ')
    [[ "$geometry" == *"X=100 Y=0 WIDTH=800 HEIGHT=1000 "* ]] && break
    sleep 0.1
done
[[ "$geometry" == *"X=100 Y=0 WIDTH=800 HEIGHT=1000 "* ]] || e2e_fail "the window stands at $geometry"
e2e_stop "$pid" "$E2E_WORK/run.log"
echo "restore end-to-end: a frame from a taller screen opened whole at 100,0 800x1000"
