#!/usr/bin/env bash
# Starts the real widget on a virtual X display with its own folders: it shows
# the snapshot it finds, repaints when Corvane replaces the file by a rename,
# follows a drag and the size menu, keeps its place across a SIGTERM, without
# any file shows the built-in sample, and under a window manager that offers
# to move it keeps the grabbed point under the pointer, and under one that
# ignores its moves hands the drag over and keeps only the place it has.
set -euo pipefail
widget=$1
probe=$2
shots=${3:-}
wm=${4:-}
source "$(dirname "$0")/../e2e_lib.sh"
e2e_setup 1280x800

shared="$XDG_DATA_HOME/Q7RM2ZX5KD.de.velmor.corvane"
mkdir -p "$shared"

# snapshot BACKGROUND DIGITAL ZONES...
snapshot() {
    local bg=$1 digital=$2; shift 2
    local clocks="" z
    for z in "$@"; do
        [[ -n "$clocks" ]] && clocks+=","
        clocks+="{\"timeZoneID\":\"${z//\//\\/}\",\"title\":\"${z##*/}\",\"dial\":\"Classic\"}"
    done
    local theme="\"background\":\"$bg\",\"surface\":\"#E0E0E0\",\"control\":\"#CCCCCC\",\"controlHover\":\"#BBBBBB\""
    theme+=",\"border\":\"#888888\",\"foreground\":\"#FFFFFF\",\"secondaryForeground\":\"#AAAAAA\""
    theme+=",\"accent\":\"#FF8800\",\"accentForeground\":\"#000000\",\"isDark\":true"
    echo "{\"clocks\":[$clocks],\"digital\":$digital,\"fontFamily\":\"DejaVu Sans\",\"theme\":{$theme},\"nextAlarm\":\"Mo 07:00\"}"
}

pixel() { e2e_x "$probe" "$1" "$2" "$3"; }
shot() { [[ -n "$shots" ]] && mkdir -p "$shots" && e2e_x "$probe" "$1" "$shots/widget-e2e-$2.png" || true; }
geometry() { xdotool getwindowgeometry "$1" | sed -n 's/.*Geometry: //p'; }
position() { e2e_position "$1"; }

# --- a snapshot with three analog clocks -----------------------------------
snapshot '#203040' false Europe/Berlin Asia/Tokyo America/New_York > "$shared/widget.json"
e2e_start "$E2E_WORK/first.log" "$widget"
pid=$E2E_PID
wid=$(e2e_wait_window '^Corvane-Widget$') || e2e_fail "no widget window mapped"
[[ $(geometry "$wid") == 364x170 ]] || e2e_fail "not the medium size: $(geometry "$wid")"
for _ in $(seq 50); do [[ $(pixel "$wid" 3 3) == "#203040" ]] && break; sleep 0.1; done
[[ $(pixel "$wid" 3 3) == "#203040" ]] || e2e_fail "snapshot background not shown: $(pixel "$wid" 3 3)"
shot "$wid" analog3

# --- Corvane replaces the file by a rename ------------------------------------
snapshot '#502010' true Europe/Berlin Asia/Tokyo America/New_York Australia/Sydney > "$shared/.widget.json.tmp"
mv "$shared/.widget.json.tmp" "$shared/widget.json"
start=$(date +%s%N)
until [[ $(pixel "$wid" 3 3) == "#502010" ]]; do
    (( ($(date +%s%N) - start) / 1000000 < 2000 )) || e2e_fail "no repaint within 2 s after the rename"
    sleep 0.05
done
echo "repainted $(( ($(date +%s%N) - start) / 1000000 )) ms after the rename"
shot "$wid" digital4

# --- dragged to another place ----------------------------------------------
read -r x0 y0 < <(position "$wid" | tr ',' ' ')
xdotool mousemove --sync $((x0 + 180)) $((y0 + 4))
xdotool mousedown 1
for step in 1 2 3 4 5; do xdotool mousemove --sync $((x0 + 180 - step * 40)) $((y0 + 4 + step * 30)); done
xdotool mouseup 1
sleep 0.3
[[ $(position "$wid") == "$((x0 - 200)),$((y0 + 150))" ]] || e2e_fail "drag did not move the widget: $(position "$wid")"

# --- the size menu: the first entry is "Klein" ------------------------------
xdotool mousemove --sync $((x0 - 200 + 100)) $((y0 + 150 + 80))
xdotool click 3
sleep 0.5
xdotool key Down Return
for _ in $(seq 30); do [[ $(geometry "$wid") == 170x170 ]] && break; sleep 0.1; done
[[ $(geometry "$wid") == 170x170 ]] || e2e_fail "menu did not switch to the small size: $(geometry "$wid")"
shot "$wid" small

e2e_stop "$pid" "$E2E_WORK/first.log"
conf="$XDG_CONFIG_HOME/Corvane/tickora-widget.conf"
[[ -f "$conf" ]] || e2e_fail "host settings not written"
grep -q '^family=small$' "$conf" || { cat "$conf" >&2; e2e_fail "family not kept"; }
grep -q "^x=$((x0 - 200))\$" "$conf" && grep -q "^y=$((y0 + 150))\$" "$conf" || { cat "$conf" >&2; e2e_fail "position not kept"; }
[[ ! -e "$XDG_DATA_HOME/Corvane/settings.json" ]] || e2e_fail "the widget touched Corvane's settings"

# --- no snapshot at all: the sample, where it was left ----------------------
rm -rf "$shared"
rm -f "$conf"
e2e_start "$E2E_WORK/second.log" "$widget"
pid=$E2E_PID
wid=$(e2e_wait_window '^Corvane-Widget$') || e2e_fail "no widget window without a snapshot"
[[ $(geometry "$wid") == 364x170 ]] || e2e_fail "sample not at the medium size: $(geometry "$wid")"
sleep 0.5
bg=$(pixel "$wid" 3 3)
[[ "$bg" != "#203040" && "$bg" != "#502010" ]] || e2e_fail "an old snapshot is still shown"
# Four dials in one row: their centres at x = 53 + 86 i, y = 78; around each
# centre the face, not the background (hands may cover one of the probes).
for i in 0 1 2 3; do
    cx=$((53 + 86 * i))
    faces=0
    for p in "$((cx - 28)) 78" "$((cx + 28)) 78" "$cx 106"; do
        [[ $(pixel "$wid" $p) != "$bg" ]] && faces=$((faces + 1))
    done
    (( faces >= 2 )) || e2e_fail "no dial in cell $i of the sample"
done
[[ $(pixel "$wid" 96 78) == "$bg" ]] || e2e_fail "expected the gap between the first two dials"
shot "$wid" sample
e2e_stop "$pid" "$E2E_WORK/second.log"
grep -qi "error\|warning" "$E2E_WORK/second.log" && { cat "$E2E_WORK/second.log" >&2; e2e_fail "messages without a snapshot"; }

# --- dragged under a window manager that offers to do the moving -----------
# Like real ones, it would move the window on from where the pointer is when
# asked, which under load is past where the drag was.
if [[ -n "$wm" ]]; then
    # start_kept_at_200_150 WHAT: the widget, kept at 200,150, started and
    # shown there.
    start_kept_at_200_150() {
        printf '[General]\nfamily=medium\nx=200\ny=150\nautostart=false\n' > "$conf"
        e2e_start "$E2E_WORK/$1.log" "$widget"
        pid=$E2E_PID
        wid=$(e2e_wait_window '^Corvane-Widget$') || e2e_fail "$1: no widget window"
        sleep 0.3
        [[ $(position "$wid") == "200,150" ]] || e2e_fail "$1: not placed where it was kept: $(position "$wid")"
    }

    e2e_window_manager "$wm"
    wm_pid=${E2E_PIDS[-1]}
    start_kept_at_200_150 "moves carried out"
    e2e_drag 300 210 200 120
    sleep 0.3
    [[ $(position "$wid") == "400,270" ]] || e2e_fail "drag by 200,120 under the window manager moved it to $(position "$wid")"
    echo "under the window manager: dragged by 200,120 from 200,150 to $(position "$wid")"
    e2e_stop "$pid" "$E2E_WORK/moves carried out.log"

    # Under one that neither carries out the widget's own moves nor answers
    # them (the XWayland of wlroots compositors), a drag that lasts past the
    # wait for an answer is handed to it, and the place kept is the one the
    # widget has.
    kill "$wm_pid"
    wait "$wm_pid" 2>/dev/null || true
    e2e_window_manager "$wm" --ignore-moves
    start_kept_at_200_150 "moves ignored"
    # Slowly, so the drag lasts past the wait for an answer.
    e2e_drag 300 210 200 120 30 0.04
    sleep 0.5
    after=$(position "$wid")
    echo "moves ignored: dragged by 200,120 from 200,150 to $after"
    grep -q '^move ' "$E2E_WORK/wm.log" || { cat "$E2E_WORK/wm.log" >&2; e2e_fail "the drag was not handed over"; }
    [[ "$after" != "200,150" ]] || e2e_fail "the widget did not move under the window manager that ignores moves"
    e2e_stop "$pid" "$E2E_WORK/moves ignored.log"
    grep -q "^x=${after%,*}\$" "$conf" && grep -q "^y=${after#*,}\$" "$conf" ||
        { cat "$conf" >&2; e2e_fail "kept a place the widget never had (it stands at $after)"; }
fi
echo "end-to-end: snapshot shown, rename repainted, drag and size menu kept, sample without a file, drag under window managers that carry out or ignore moves"
