#!/usr/bin/env bash
# Drags the real program's window by its clock, on a bare X server and under
# a window manager that offers to do the moving: each time the window goes
# exactly as far as the pointer, and that is the frame left in settings.json
# after SIGTERM. Under window managers that do not carry out a program's own
# moves, the drag is theirs, and only places the window had are stored.
set -euo pipefail
corvane=$1
wm=$2
source "$(dirname "$0")/../e2e_lib.sh"
e2e_setup 1280x800

# drag_once WHAT: starts at 100,120, drags the clock by 200,120, ends.
drag_once() {
    mkdir -p "$XDG_DATA_HOME/Corvane"
    echo '{"WindowLeft": 100, "WindowTop": 120, "WindowWidth": 760, "WindowHeight": 460}' > "$(e2e_settings)"
    e2e_start "$E2E_WORK/$1.log" "$corvane"
    local pid=$E2E_PID
    local wid
    wid=$(e2e_wait_window '^Corvane$') || e2e_fail "$1: no window mapped"
    sleep 1
    [[ $(e2e_position "$wid") == "100,120" ]] || e2e_fail "$1: not restored at 100,120 but $(e2e_position "$wid")"
    # The middle of the window: the clock, which takes no press itself.
    e2e_drag 480 350 200 120
    sleep 0.5
    local now
    now=$(e2e_position "$wid")
    echo "$1: dragged by 200,120 from 100,120 to $now"
    [[ "$now" == "300,240" ]] || e2e_fail "$1: a drag by 200,120 moved the window to $now"
    e2e_stop "$pid" "$E2E_WORK/$1.log"
    grep -Eq '"WindowLeft": 300(\.0)?,' "$(e2e_settings)" && grep -Eq '"WindowTop": 240(\.0)?,' "$(e2e_settings)" ||
        { cat "$(e2e_settings)" >&2; e2e_fail "$1: the frame after the drag was not stored"; }
}

drag_once "without a window manager"
e2e_window_manager "$wm"
wm_pid=${E2E_PIDS[-1]}
drag_once "under the window manager"
grep -q '^move ' "$E2E_WORK/wm.log" && { cat "$E2E_WORK/wm.log" >&2; e2e_fail "the move was handed to the window manager"; }

# Under a window manager that does not carry out a program's own moves,
# whether it answers them with the place the window keeps or not at all (the
# XWayland of wlroots compositors, such as sway): a drag that goes on past
# the wait for an answer is handed to it and moves the window; one over
# before that leaves the window where it is. Either way the program knows
# where the window stands: that is what it stores, and a right click opens
# the menu at the pointer.

# stored_place -> LEFT,TOP as settings.json has them.
stored_place() {
    local f
    f=$(e2e_settings)
    echo "$(sed -n 's/.*"WindowLeft": *\(-\?[0-9]*\)\(\.0\)\?,.*/\1/p' "$f"),$(sed -n 's/.*"WindowTop": *\(-\?[0-9]*\)\(\.0\)\?,.*/\1/p' "$f")"
}

# start_at_100_120 WHAT: Corvane stored at 100,120, started and shown there.
start_at_100_120() {
    echo '{"WindowLeft": 100, "WindowTop": 120, "WindowWidth": 760, "WindowHeight": 460}' > "$(e2e_settings)"
    e2e_start "$E2E_WORK/$1.log" "$corvane"
    pid=$E2E_PID
    wid=$(e2e_wait_window '^Corvane$') || e2e_fail "$1: no window mapped"
    sleep 1
    [[ $(e2e_position "$wid") == "100,120" ]] || e2e_fail "$1: not at 100,120 but $(e2e_position "$wid")"
}

for moves in refuse ignore; do
    kill "$wm_pid"
    wait "$wm_pid" 2>/dev/null || true
    e2e_window_manager "$wm" "--$moves-moves"
    wm_pid=${E2E_PIDS[-1]}
    what="long drag, moves ${moves}d"
    start_at_100_120 "$what"
    # The clock in the middle of the window, slowly, so the drag lasts past
    # the wait for the window manager's answer.
    e2e_drag 480 350 200 120 30 0.04
    sleep 0.5
    after=$(e2e_position "$wid")
    echo "$what: dragged by 200,120 from 100,120 to $after"
    grep -q '^move ' "$E2E_WORK/wm.log" ||
        { cat "$E2E_WORK/wm.log" >&2; e2e_fail "$what: the drag was not handed to the window manager"; }
    [[ "$after" != "100,120" ]] || e2e_fail "$what: the window did not move"
    e2e_stop "$pid" "$E2E_WORK/$what.log"
    [[ $(stored_place) == "$after" ]] ||
        { cat "$(e2e_settings)" >&2; e2e_fail "$what: stored $(stored_place), but the window stood at $after"; }
done

start_at_100_120 "short drag, moves ignored"
# Pressed, moved and let go in one go: over long before any answer is due.
xdotool mousemove --sync 480 350 mousedown 1 mousemove --sync 680 470 mouseup 1
sleep 1
[[ $(e2e_position "$wid") == "100,120" ]] ||
    e2e_fail "short drag: the window manager that ignores moves moved the window to $(e2e_position "$wid")"
xdotool mousemove --sync 700 500 click 3
menu=
for _ in $(seq 50); do
    menu=$(e2e_search --onlyvisible --class corvane | grep -vx "$wid" | head -n 1) && [[ -n "$menu" ]] && break
    sleep 0.1
done
[[ -n "$menu" ]] || e2e_fail "short drag: no menu on a right click"
menu_at=$(e2e_position "$menu")
echo "short drag, moves ignored: the window stayed at 100,120; the menu for a right click at 700,500 opened at $menu_at"
IFS=, read -r mx my <<< "$menu_at"
(( mx >= 690 && mx <= 710 && my >= 490 && my <= 510 )) ||
    e2e_fail "short drag: the menu for a right click at 700,500 opened at $menu_at"
xdotool key Escape
e2e_stop "$pid" "$E2E_WORK/short drag, moves ignored.log"
[[ $(stored_place) == "100,120" ]] ||
    { cat "$(e2e_settings)" >&2; e2e_fail "short drag: stored $(stored_place), a place the window never had"; }
echo "drag end-to-end: the window followed the pointer exactly, with and without a window manager; under one that ignores its moves it was handed over, and only places the window had were stored"
