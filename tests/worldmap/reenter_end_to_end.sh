#!/usr/bin/env bash
# The real program on a virtual X display, on its map screen. For five cities
# the pointer jumps from outside the window straight onto the city's dot (the
# card must show), straight out again (the card must go), and straight back
# onto the same pixel: X then reports the arrival as an Enter at the point the
# program last saw the pointer, and Qt passes on no move for it. The card must
# show all the same. A pointer that is back within the hide delay keeps the
# card. The same holds for a dot the pointer last crossed on another city's
# card. The window with the card over each city is photographed.
set -euo pipefail
corvane=$1
probe=$2
shots=$3
source "$(dirname "$0")/../e2e_lib.sh"
e2e_setup 1280x800
mkdir -p "$shots"

settings=$(e2e_settings)
mkdir -p "$(dirname "$settings")"
cat > "$settings" <<'JSON'
{"Clocks": [{"Id": "6F1C2A52-2E35-4C39-9C55-1B2B3C4D5E6F", "TimeZone": "Europe/Berlin", "Name": ""}],
 "ShowWorldMap": true, "DisplayMode": "digital",
 "WindowLeft": 40, "WindowTop": 40, "WindowWidth": 1100, "WindowHeight": 640}
JSON

# Outside the window (40,40 to 1140,680), where the pointer rests between visits.
outside() { xdotool mousemove --sync 1230 770; }

CORVANE_TRACE_MAP=1 e2e_start "$E2E_WORK/run.log" "$corvane"
pid=$E2E_PID
wid=$(e2e_wait_window '^Corvane$') || e2e_fail "no window mapped"
# The window opens over the pointer, which the server keeps still until a
# window is mapped: out with it first.
outside

read -r mx my mw mh < <(timeout 20 bash -c "until grep -m1 '^corvane: map ' '$E2E_WORK/run.log'; do sleep 0.1; done" |
                        awk '{print $3, $4, $5, $6}') || { cat "$E2E_WORK/run.log" >&2; e2e_fail "map never shown"; }
point() {
    awk -v x="$mx" -v y="$my" -v w="$mw" -v h="$mh" -v lat="$1" -v lon="$2" \
        'BEGIN { printf "%d %d\n", x + w * (lon + 180) / 360 + 0.5, y + h * (84 - lat) / 142 + 0.5 }'
}
count() { grep -c "^corvane: card $1" "$E2E_WORK/run.log" || true; }
# wait_count PATTERN N: until the log holds more than N such lines.
wait_count() {
    local _
    for _ in $(seq 60); do
        [[ $(count "$1") -gt $2 ]] && return 0
        sleep 0.05
    done
    return 1
}

visit() {
    local name=$1 lat=$2 lon=$3 x y shown gone
    read -r x y < <(point "$lat" "$lon")
    shown=$(count "$name ")
    xdotool mousemove --sync "$x" "$y"
    wait_count "$name " "$shown" || e2e_fail "$name: no card on the first arrival"
    gone=$(count gone)
    outside
    wait_count gone "$gone" || e2e_fail "$name: the card stayed after the pointer left the window"
    shown=$(count "$name ")
    xdotool mousemove --sync "$x" "$y"
    wait_count "$name " "$shown" || e2e_fail "$name: no card when the pointer came back onto the same dot"
    sleep 0.4
    e2e_x "$probe" "$wid" "$shots/e2e-map-reenter-$name.png" || e2e_fail "no picture of $name"
    # Out and back within the hide delay: the card stays.
    gone=$(count gone)
    outside
    sleep 0.1
    xdotool mousemove --sync "$x" "$y"
    sleep 1
    [[ $(count gone) -eq $gone ]] || e2e_fail "$name: the card went although the pointer came back in time"
    outside
    wait_count gone "$gone" || e2e_fail "$name: the card stayed after the pointer left the window"
}

# Onto a city that lies under another city's card: the pointer rests on the
# card there, so the program last saw it over the card, not the map. Out of
# the window until the card has gone, then straight back onto the dot.
visit_under_card() {
    local name=$1 lat=$2 lon=$3 under=$4 ulat=$5 ulon=$6 x y ux uy shown gone
    read -r x y < <(point "$lat" "$lon")
    read -r ux uy < <(point "$ulat" "$ulon")
    shown=$(count "$name ")
    xdotool mousemove --sync "$x" "$y"
    wait_count "$name " "$shown" || e2e_fail "$name: no card on the first arrival"
    xdotool mousemove --sync $((ux + 3)) $((uy + 3))
    sleep 0.1
    shown=$(count "$under ")
    xdotool mousemove --sync "$ux" "$uy"
    sleep 0.4
    [[ $(count "$under ") -eq $shown ]] || e2e_fail "$under does not lie under $name's card"
    gone=$(count gone)
    outside
    wait_count gone "$gone" || e2e_fail "$name: the card stayed after the pointer left the window"
    xdotool mousemove --sync "$ux" "$uy"
    wait_count "$under " "$shown" || e2e_fail "$under: no card when the pointer came back from $name's card onto its dot"
    gone=$(count gone)
    outside
    wait_count gone "$gone" || e2e_fail "$under: the card stayed after the pointer left the window"
}

visit_under_card Paris 48.8667 2.3333 Berlin 52.5218 13.4015
visit Kalkutta 22.495 88.3247
visit Lagos 6.4433 3.3915
visit London 51.5 -0.1167
visit Kiew 50.4334 30.5166
visit Honolulu 21.3069 -157.858

e2e_stop "$pid" "$E2E_WORK/run.log"
echo "end-to-end: six cities show their card again when the pointer comes back from outside onto the same dot"
