#!/usr/bin/env bash
# The first drag of every window that drags, under a window manager that
# behaves as sway's XWayland (tests/widget/drag_window_manager.cpp
# --xwayland: it carries out none of a program's own moves and says nothing
# of them), on an X server that says it is an XWayland: the clock window by
# its clock, its map screen, and the widget. Each goes exactly as far as the
# pointer, whether the drag is over at once or slow, and that place is what
# is stored. A tap on the map still pins a city's card.
#   xwayland_drag_end_to_end.sh CORVANE TICKORA_WIDGET WINDOW_MANAGER XWAYLAND_ANNOUNCE [PROBE SHOTS]
set -euo pipefail
corvane=$1
widget=$2
wm=$3
announce=$4
probe=${5:-}
shots=${6:-}
source "$(dirname "$0")/../e2e_lib.sh"
e2e_setup 1280x800
[[ -f "$announce" ]] || e2e_fail "no library to announce XWayland: '$announce'"
e2e_window_manager "$wm" --xwayland
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0"

settings=$(e2e_settings)
conf="$XDG_CONFIG_HOME/Corvane/tickora-widget.conf"
mkdir -p "$(dirname "$settings")" "$(dirname "$conf")"

# moves_started: how many moves the window manager has taken over so far.
moves_started() { grep -c '^move ' "$E2E_WORK/wm.log" || true; }
more_moves_than() { (( $(moves_started) > $1 )); }

# drag X Y DX DY STEPS PAUSE: as a hand does it: the button goes down, and
# the pointer moves off only once the press has reached the program (the
# window manager has been asked to move, or a second has passed, as for a
# program that does not ask it), in STEPS steps with PAUSE seconds between.
drag() {
    local x=$1 y=$2 dx=$3 dy=$4 steps=$5 pause=$6 before step
    before=$(moves_started)
    xdotool mousemove --sync "$x" "$y"
    xdotool mousedown 1
    e2e_until 1 more_moves_than "$before" || true
    for step in $(seq "$steps"); do
        xdotool mousemove --sync $((x + dx * step / steps)) $((y + dy * step / steps))
        sleep "$pause"
    done
    xdotool mouseup 1
}

# at WID X,Y: that window stands there.
at() { [[ "$(e2e_position "$1")" == "$2" ]]; }

# map_point LAT LON [DX DY] -> where that point of the map stands on the
# screen, the map moved by DX,DY since the program said where it is.
map_point() {
    read -r mx my mw mh < <(grep -m1 '^corvane: map ' "$E2E_LOG" | awk '{print $3, $4, $5, $6}')
    awk -v x=$((mx + ${3:-0})) -v y=$((my + ${4:-0})) -v w="$mw" -v h="$mh" -v lat="$1" -v lon="$2" \
        'BEGIN { printf "%d %d\n", x + w * (lon + 180) / 360 + 0.5, y + h * (84 - lat) / 142 + 0.5 }'
}
cards_gone() { grep -c '^corvane: card gone' "$E2E_LOG" || true; }

# stored WHAT -> the place the program stored: LEFT,TOP of settings.json, or
# x,y of the widget's file.
stored() {
    if [[ $1 == widget ]]; then
        echo "$(sed -n 's/^x=//p' "$conf"),$(sed -n 's/^y=//p' "$conf")"
    else
        echo "$(sed -n 's/.*"WindowLeft": *\(-\?[0-9]*\)\(\.0\)\?,.*/\1/p' "$settings"),$(sed -n 's/.*"WindowTop": *\(-\?[0-9]*\)\(\.0\)\?,.*/\1/p' "$settings")"
    fi
}

# Where each window starts and the spot that drags it: the clock in the
# middle of the window, open water in the Pacific off every city, the
# widget's middle.
for what in clock map widget; do
    for pace in "at once" slowly; do
        row="$what, $pace"
        case $what in
            clock | map)
                show_map=false
                [[ $what == map ]] && show_map=true
                cat > "$settings" <<JSON
{"ShowWorldMap": $show_map, "DisplayMode": "digital",
 "WindowLeft": 100, "WindowTop": 120, "WindowWidth": 760, "WindowHeight": 460}
JSON
                program=$corvane name='^Corvane$' start=100,120
                ;;
            widget)
                printf '[General]\nfamily=medium\nx=200\ny=150\nautostart=false\n' > "$conf"
                program=$widget name='^Corvane-Widget$' start=200,150
                ;;
        esac
        CORVANE_TRACE_MAP=1 LD_PRELOAD="$announce" e2e_start "$E2E_WORK/$row.log" "$program"
        pid=$E2E_PID
        wid=$(e2e_wait_window "$name") || e2e_fail "$row: no window mapped"
        e2e_until 10 at "$wid" "$start" || e2e_fail "$row: not at $start but $(e2e_position "$wid")"
        IFS=, read -r x0 y0 <<< "$start"
        case $what in
            clock) spot=($((x0 + 380)) $((y0 + 230))) ;;
            widget) spot=($((x0 + 182)) $((y0 + 85))) ;;
            map)
                e2e_until 10 grep -q '^corvane: map ' "$E2E_LOG" || e2e_fail "$row: map never shown"
                read -r -a spot < <(map_point 0 -130)
                ;;
        esac
        sleep 0.5
        if [[ $pace == "at once" ]]; then
            drag "${spot[@]}" 200 120 3 0.01
        else
            drag "${spot[@]}" 200 120 30 0.04
        fi
        want="$((x0 + 200)),$((y0 + 120))"
        e2e_until 3 at "$wid" "$want" || true
        now=$(e2e_position "$wid")
        echo "$row: the first drag by 200,120 from $start ended at $now"
        [[ "$now" == "$want" ]] || { cat "$E2E_WORK/wm.log" >&2; e2e_fail "$row: the first drag by 200,120 moved the window from $start to $now"; }

        if [[ $what == map && $pace == slowly ]]; then
            # Honolulu's dot, alone in the ocean, where the map now stands:
            # pressed and let go there.
            read -r tx ty < <(map_point 21.3069 -157.858 200 120)
            xdotool mousemove --sync $((tx - 20)) $((ty + 30))
            sleep 0.3
            xdotool mousemove --sync "$tx" "$ty"
            e2e_until 5 grep -q '^corvane: card Honolulu ' "$E2E_LOG" || e2e_fail "$row: no card over Honolulu"
            before=$(moves_started)
            xdotool mousedown 1
            e2e_until 1 more_moves_than "$before" || true
            xdotool mouseup 1
            sleep 0.5
            # Away from the map: a card only shown for the pointer goes.
            gone=$(cards_gone)
            xdotool mousemove --sync 1200 780
            sleep 1.5
            at "$wid" "$want" || e2e_fail "$row: the tap moved the window to $(e2e_position "$wid")"
            [[ $(cards_gone) == "$gone" ]] || e2e_fail "$row: a tap on Honolulu pinned no card"
            if [[ -n "$shots" ]]; then
                mkdir -p "$shots"
                e2e_x "$probe" "$wid" "$shots/xwayland-map-pinned.png" || true
            fi
            echo "$row: a tap on Honolulu pinned its card"
        fi
        e2e_stop "$pid" "$E2E_LOG"
        [[ "$(stored "$what")" == "$want" ]] || e2e_fail "$row: stored $(stored "$what"), but the window stood at $want"
    done
done
echo "xwayland drags: every first drag of the clock window, its map and the widget kept the grabbed point under the pointer, and was stored"
