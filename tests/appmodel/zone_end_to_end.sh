#!/usr/bin/env bash
# The computer's zone changes from Berlin to Tokyo while the program runs,
# and the program reads whatever /etc holds as the C library does. Each run
# gets a private mount namespace whose /etc is a folder of this script, and
# the zone is swapped from outside it, as the system's tools do (a new
# /etc/localtime renamed over the old one), or through a link outside /etc
# that /etc/localtime leads through, or, on a system that keeps a copy
# there, by writing the copy over in place while /etc/timezone still names
# the old zone (the C library follows the copy):
#
#  1. the model on the system's own zone and watcher (a test of the model
#     harness, on fixed time) makes every text in Tokyo's time at once:
#     greeting, local clock, date line, countdown end, alarm date, late note;
#     for a new /etc/localtime and for the link outside /etc led elsewhere;
#  2. the real program, on its map screen, rewrites widget.json at once, its
#     local clock named after Tokyo, and the map moves that clock's badge
#     "1" from Berlin to Tokyo at once; then the same for a copy written
#     over with New York's zone, and for the link outside /etc led to Tokyo,
#     Berlin and Tokyo again;
#  3. the real widget, started in Berlin, shows its local clock as one
#     started in Tokyo does within moments of the swap (it used to wait for
#     the next minute, and kept the title the program wrote in Berlin); and
#     started alone after the program last ran in Berlin, on a copy of
#     Tokyo's zone with /etc/timezone still on Berlin, it shows Tokyo at once;
#  4. with no /etc/localtime, with zone files that match no file of the
#     database, with one that has megabytes after it and with a rule in TZ,
#     the zone the program reads gives the C library's offsets (a test of
#     the platform layer against localtime_r), and the real program titles
#     its local clock in widget.json by the zone's offset as `date` gives it
#     ("Ortszeit · UTC+1"), or by the zone's name where the file holds a
#     zone of the database.
#
#   zone_end_to_end.sh <corvane> <appmodel_theme_widget_test> <tickora-widget> <widget_window_probe>
#                      <platform_time_zones_test>
#
# A mount namespace needs root; elsewhere the script skips (exit 77).
set -euo pipefail
corvane=$1
model_test=$2
widget_program=$3
probe=$4
platform_test=$5
if [[ $(id -u) -ne 0 ]] || ! unshare -m true 2>/dev/null; then
    echo "SKIP: no private mount namespace here (it needs root)"
    exit 77
fi
for zone in Europe/Berlin Asia/Tokyo; do
    [[ -e /usr/share/zoneinfo/$zone ]] || { echo "SKIP: no zoneinfo for $zone"; exit 77; }
done
source "$(dirname "$0")/../e2e_lib.sh"
e2e_setup 1280x800
unset TZ

# The namespace's /etc: every entry of the real one, reached through a
# second mount of it, except localtime and timezone, which are this run's.
etc=$E2E_WORK/etc
real=$E2E_WORK/real-etc
mkdir -p "$etc" "$real"
for entry in /etc/* /etc/.[!.]*; do
    [[ -e $entry || -L $entry ]] || continue
    name=${entry##*/}
    [[ $name == localtime || $name == timezone ]] && continue
    ln -s "$real/$name" "$etc/$name"
done
name_zone() {
    printf '%s\n' "$1" > "$etc/.timezone.new"
    mv -f "$etc/.timezone.new" "$etc/timezone"
}
# set_zone ZONE: /etc/localtime a link to ZONE, /etc/timezone naming it.
set_zone() {
    ln -sfn "/usr/share/zoneinfo/$1" "$etc/.localtime.new"
    mv -Tf "$etc/.localtime.new" "$etc/localtime"
    name_zone "$1"
}
# copy_zone ZONE NAMED: /etc/localtime a copy of ZONE, /etc/timezone naming
# NAMED.
copy_zone() {
    cp "/usr/share/zoneinfo/$1" "$etc/.localtime.new"
    mv -Tf "$etc/.localtime.new" "$etc/localtime"
    name_zone "$2"
}
# point LINK TARGET: LINK made to lead to TARGET as `ln -sfn` does it on a
# system, by a new link renamed over the old one.
point() {
    ln -sfn "$2" "$1.new"
    mv -Tf "$1.new" "$1"
}
# link_outside ZONE: /etc/localtime a link to a link outside /etc, which
# leads to ZONE; /etc/timezone stays as it was.
outside=$E2E_WORK/outside
mkdir -p "$outside"
link_outside() {
    point "$outside/zlink" "/usr/share/zoneinfo/$1"
    point "$etc/localtime" "$outside/zlink"
}
# overwrite_zone ZONE: the copy in /etc/localtime written over in place.
overwrite_zone() {
    # Never through a link: that would write over the system's zone database.
    [[ -f $etc/localtime && ! -L $etc/localtime ]] || e2e_fail "/etc/localtime is no copy to write over"
    cat "/usr/share/zoneinfo/$1" > "$etc/localtime"
}
# COMMAND... with this run's /etc, in the process that runs it (no fork).
in_namespace=(unshare -m --propagation private sh -c
              'mount --bind /etc "$1" && mount --bind "$2" /etc && shift 2 && exec "$@"' sh "$real" "$etc")
# start_in_namespace LOG COMMAND...: COMMAND in the background with this
# run's /etc; its process id in $started.
start_in_namespace() {
    local log=$1
    shift
    (exec "${in_namespace[@]}" "$@" > "$log" 2>&1) &
    started=$!
    e2e_track "$started"
}
# start_x_in_namespace LOG PROGRAM...: the same for a program with windows,
# through e2e_start.
start_x_in_namespace() {
    local log=$1
    shift
    e2e_start "$log" "${in_namespace[@]}" "$@"
    started=$E2E_PID
}

# --- 1. The model's texts ------------------------------------------------------------------
for swap in etc outside; do
    # A new /etc/localtime, or the link outside /etc on its way led elsewhere.
    case $swap in
        etc) set_zone Europe/Berlin ;;
        outside) link_outside Europe/Berlin ;;
    esac
    ready=$E2E_WORK/model-ready-$swap
    log=$E2E_WORK/model-$swap.log
    CORVANE_E2E_ZONE_READY=$ready QT_QPA_PLATFORM=offscreen \
        start_in_namespace "$log" "$model_test" --gtest_filter='ZoneEndToEnd.*'
    model=$started
    e2e_until 60 test -e "$ready" || { cat "$log" >&2; e2e_fail "the model did not start in Berlin ($swap)"; }
    case $swap in
        etc) set_zone Asia/Tokyo ;;
        outside) point "$outside/zlink" /usr/share/zoneinfo/Asia/Tokyo ;;
    esac
    rc=0
    wait "$model" || rc=$?
    if [[ $rc -ne 0 ]] || ! grep -q '\[  PASSED  \] 1 test' "$log"; then
        cat "$log" >&2
        e2e_fail "the model's texts did not follow the swap to Tokyo ($swap)"
    fi
done

# --- 2. The real program: widget.json and the map screen's badges --------------------------
set_zone Europe/Berlin
mkdir -p "$XDG_DATA_HOME/Corvane"
alarm='{"IsEnabled": false, "Hour": 7, "Minute": 0, "Weekdays": []}'
cat > "$(e2e_settings)" <<JSON
{"UserName": "Anna", "UseSystemUserName": false, "DisplayMode": "Digital", "Theme": "Dark",
 "ShowWorldMap": true, "WindowLeft": 40, "WindowTop": 40, "WindowWidth": 1100, "WindowHeight": 640,
 "Alarms": [$alarm, $alarm, $alarm, $alarm],
 "Clocks": [{"Id": "00000000-0000-4000-8000-000000000001", "TimeZone": "", "Name": ""},
            {"Id": "00000000-0000-4000-8000-000000000002", "TimeZone": "UTC", "Name": ""}]}
JSON
widget="$XDG_DATA_HOME/Q7RM2ZX5KD.de.velmor.corvane/widget.json"
log=$E2E_WORK/corvane.log
# Where the map stands and which badges it draws, on standard error.
export CORVANE_TRACE_MAP=1
start_x_in_namespace "$log" "$corvane"
pid=$started
e2e_wait_window '^Corvane$' >/dev/null || { cat "$log" >&2; e2e_fail "no clock window"; }
# Off the map, so no card covers a badge.
xdotool mousemove 1279 799
titled() { grep -Fq "\"title\":\"Ortszeit · $1\"" "$widget" 2>/dev/null; }
# marked CITY: the map's latest badges are the local clock's "1" on CITY
# alone (the UTC clock stands for no city).
marked() { [[ $(grep '^corvane: marks ' "$log" | tail -n 1) == "corvane: marks 1 $1" ]]; }
read -r mx my mw mh < <(timeout 30 bash -c "until grep -m1 '^corvane: map ' '$log'; do sleep 0.1; done" |
                        awk '{print $3, $4, $5, $6}') || { cat "$log" >&2; e2e_fail "map never shown"; }
# badge LAT LON: a badge's red shows on the screen at that city, left or
# right of its number (the sun or the moon may pass over one side).
badge() {
    local points
    points=$(awk -v x="$mx" -v y="$my" -v w="$mw" -v h="$mh" -v lat="$1" -v lon="$2" 'BEGIN {
        g = w / 900; if (g < 0.8) g = 0.8
        px = x + w * (lon + 180) / 360; py = y + h * (84 - lat) / 142
        printf "%d %d %d %d\n", px - 4.5 * g, py, px + 4.5 * g + 1, py }')
    # shellcheck disable=SC2086
    e2e_x "$probe" 0 $points | grep -Eq '^#[E-F][0-9A-F][0-7][0-9A-F]'
}
berlin=(52.5218 13.4015)
tokyo=(35.685 139.7514)
new_york=(40.75 -73.98)
e2e_until 30 titled Berlin || { cat "$widget" "$log" >&2; e2e_fail "widget.json never named Berlin"; }
cp "$widget" "$E2E_WORK/berlin.json"
marked 'Berlin|Deutschland' || e2e_fail "the map did not mark Berlin: $(grep '^corvane: marks ' "$log")"
e2e_until 10 badge "${berlin[@]}" || e2e_fail "no badge on Berlin"
badge "${tokyo[@]}" && e2e_fail "a badge on Tokyo before the swap"

set_zone Asia/Tokyo
# At once: well within the two seconds here, where it used to stay Berlin.
e2e_until 2 titled Tokyo || { cat "$widget" "$log" >&2; e2e_fail "widget.json still names Berlin"; }
cp "$widget" "$E2E_WORK/tokyo.json"
e2e_until 2 marked 'Tokio|Japan' || e2e_fail "the badge stayed on Berlin: $(grep '^corvane: marks ' "$log")"
e2e_until 2 badge "${tokyo[@]}" || e2e_fail "no badge drawn on Tokyo"
badge "${berlin[@]}" && e2e_fail "Berlin still shows a badge"

# A copy in place of the link, then written over with New York's zone while
# /etc/timezone stays on Tokyo.
copy_zone Asia/Tokyo Asia/Tokyo
overwrite_zone America/New_York
e2e_until 2 titled 'New York' || { cat "$widget" "$log" >&2; e2e_fail "widget.json kept /etc/timezone's Tokyo"; }
e2e_until 2 marked 'New York|Vereinigte Staaten' ||
    e2e_fail "the badge did not follow the copy: $(grep '^corvane: marks ' "$log")"
e2e_until 2 badge "${new_york[@]}" || e2e_fail "no badge drawn on New York"

# Through a link outside /etc, which is then led elsewhere, three times.
link_outside Europe/Berlin
e2e_until 2 titled Berlin || { cat "$widget" "$log" >&2; e2e_fail "widget.json did not follow the link outside /etc"; }
e2e_until 2 marked 'Berlin|Deutschland' || e2e_fail "the badge did not follow: $(grep '^corvane: marks ' "$log")"
for next in Asia/Tokyo Europe/Berlin Asia/Tokyo; do
    point "$outside/zlink" "/usr/share/zoneinfo/$next"
    case $next in
        Asia/Tokyo) city=Tokyo marks='Tokio|Japan' ;;
        Europe/Berlin) city=Berlin marks='Berlin|Deutschland' ;;
    esac
    e2e_until 2 titled "$city" ||
        { cat "$widget" "$log" >&2; e2e_fail "widget.json kept its zone when the link outside /etc led to $next"; }
    e2e_until 2 marked "$marks" || e2e_fail "the badge stayed when the link led to $next: $(grep '^corvane: marks ' "$log")"
done
e2e_until 2 badge "${tokyo[@]}" || e2e_fail "no badge drawn on Tokyo"
cp "$widget" "$E2E_WORK/outside.json"
e2e_stop "$pid" "$log"
titled Tokyo || e2e_fail "widget.json names another zone after the shutdown"
unset CORVANE_TRACE_MAP

# --- 3. The widget ----------------------------------------------------------------------------
# The files the program wrote, digital, the local clock first, so its digits
# and its title show the zone.
background=$(grep -o '"background":"#[0-9A-Fa-f]*"' "$widget" | head -n 1 | cut -d'"' -f4)
[[ -n $background ]] || e2e_fail "no background in widget.json"
# start_widget NAME SNAPSHOT: the widget in the namespace on a copy of
# SNAPSHOT, once it has painted; its process id in $wpid, its window in $wid.
start_widget() {
    cp "$2" "$widget"
    start_x_in_namespace "$E2E_WORK/$1.log" "$widget_program"
    wpid=$started
    wid=$(e2e_wait_window '^Corvane-Widget$') || { cat "$E2E_WORK/$1.log" >&2; e2e_fail "no widget window"; }
    e2e_until 10 painted || e2e_fail "the widget painted nothing"
}
painted() { [[ $(e2e_x "$probe" "$wid" 3 3) == "$background" ]]; }
# shows_tokyo NAME: the widget looks like the one started in Tokyo.
shows_tokyo() { e2e_x "$probe" "$wid" "$E2E_WORK/$1.png" && cmp -s "$E2E_WORK/$1.png" "$E2E_WORK/tokyo.png"; }
moved="" alone=""
for _ in 1 2 3; do
    minute=$(date +%M)
    # As it should look: started in Tokyo on the file the program wrote there.
    set_zone Asia/Tokyo
    start_widget tokyo "$E2E_WORK/tokyo.json"
    e2e_x "$probe" "$wid" "$E2E_WORK/tokyo.png" || e2e_fail "no picture of the widget"
    e2e_stop "$wpid" "$E2E_WORK/tokyo.log"

    # Started in Berlin on Berlin's file; the zone goes to Tokyo. It used to
    # keep Berlin's time until the minute turned, and Berlin's title for good.
    set_zone Europe/Berlin
    start_widget moved "$E2E_WORK/berlin.json"
    set_zone Asia/Tokyo
    e2e_until 3 shows_tokyo moved && moved=1
    e2e_stop "$wpid" "$E2E_WORK/moved.log"

    # Alone, on the file the program left in Berlin, with Tokyo's zone as a
    # copy and /etc/timezone still on Berlin.
    copy_zone Asia/Tokyo Europe/Berlin
    start_widget alone "$E2E_WORK/berlin.json"
    e2e_until 3 shows_tokyo alone && alone=1
    e2e_stop "$wpid" "$E2E_WORK/alone.log"
    # A minute that turned meanwhile repaints either way and tells nothing.
    [[ $(date +%M) == "$minute" ]] && break
    moved="" alone=""
done
[[ -n $moved ]] || e2e_fail "the widget kept Berlin's time or title after the swap to Tokyo"
[[ -n $alone ]] || e2e_fail "the widget started alone showed Berlin's time or title, not Tokyo's"

# --- 4. What the C library reads --------------------------------------------------------------
# offset_title OFFSET: `date +%z`'s offset as the zone buttons write it:
# +0415 is UTC+4:15, -0317 UTC−3:17, +0100 UTC+1; UTC itself is UTC.
offset_title() {
    local sign=${1:0:1} hours=$((10#${1:1:2})) minutes=${1:3:2}
    if [[ $1 == +0000 ]]; then
        echo UTC
        return
    fi
    [[ $sign == - ]] && sign=$(printf '\xe2\x88\x92')
    if [[ $minutes == 00 ]]; then echo "UTC$sign$hours"; else echo "UTC$sign$hours:$minutes"; fi
}
# A copy of Berlin's zone from another release of the database: a change of
# its first data block, which only readers of 32-bit times see, so no file of
# the database matches it and the C library still reads Berlin.
cp /usr/share/zoneinfo/Europe/Berlin "$E2E_WORK/berlin-other"
printf '\x7f\x7f\x7f\x7f' | dd of="$E2E_WORK/berlin-other" bs=1 seek=56 conv=notrunc status=none
cmp -s "$E2E_WORK/berlin-other" /usr/share/zoneinfo/Europe/Berlin && e2e_fail "the copy of another release is none"
# Berlin's zone with 50 MB after it.
cp /usr/share/zoneinfo/Europe/Berlin "$E2E_WORK/berlin-long"
head -c 50000000 /dev/urandom >> "$E2E_WORK/berlin-long"
fixtures=$(dirname "$0")/fixtures/zones
# localtime_as WHAT: /etc/localtime as the case WHAT has it, /etc/timezone
# naming a zone it does not hold.
localtime_as() {
    case $1 in
        none) rm -f "$etc/localtime" ;;
        other-release) cp "$E2E_WORK/berlin-other" "$etc/.localtime.new" ;;
        two-letter-names) cp "$fixtures/two-letter-names" "$etc/.localtime.new" ;;
        long) cp "$E2E_WORK/berlin-long" "$etc/.localtime.new" ;;
        link) ln -sfn /usr/share/zoneinfo/Europe/Berlin "$etc/.localtime.new" ;;
    esac
    [[ -e $etc/.localtime.new || -L $etc/.localtime.new ]] && mv -Tf "$etc/.localtime.new" "$etc/localtime"
    name_zone Asia/Tokyo
}
#   what            /etc/localtime    TZ                            the local clock's title
cases=(
    "no-file        none              -                             UTC"
    "other-release  other-release     -                             offset"
    "two-letters    two-letter-names  -                             offset"
    "long           long              -                             Berlin"
    "tz-rule        link              ODT3:17                       offset"
    "tz-dst-rule    link              CET-1CEST,M3.5.0,M10.5.0/3    offset"
)
for entry in "${cases[@]}"; do
    read -r what localtime tz expected <<< "$entry"
    localtime_as "$localtime"
    environment=(env -u TZ)
    [[ $tz != - ]] && environment=(env "TZ=$tz")
    # The platform layer's zone against localtime_r, in the same namespace.
    log=$E2E_WORK/check-$what.log
    rc=0
    CORVANE_E2E_ZONE_CHECK=1 QT_QPA_PLATFORM=offscreen "${environment[@]}" "${in_namespace[@]}" \
        "$platform_test" --gtest_filter='ZoneEndToEnd.*' > "$log" 2>&1 || rc=$?
    if [[ $rc -ne 0 ]] || ! grep -q '\[  PASSED  \] 1 test' "$log"; then
        cat "$log" >&2
        e2e_fail "$what: the zone read is not the C library's"
    fi
    if [[ $expected == offset ]]; then
        expected=$(offset_title "$("${environment[@]}" "${in_namespace[@]}" date +%z)")
    fi
    # The real program's title for its local clock.
    rm -f "$widget"
    log=$E2E_WORK/corvane-$what.log
    e2e_start "$log" "${environment[@]}" "${in_namespace[@]}" "$corvane"
    pid=$E2E_PID
    e2e_wait_window '^Corvane$' >/dev/null || { cat "$log" >&2; e2e_fail "$what: no clock window"; }
    if ! e2e_until 30 titled "$expected"; then
        cat "$widget" >&2
        e2e_fail "$what: widget.json does not title the local clock \"Ortszeit · $expected\""
    fi
    e2e_stop "$pid" "$log"
done

echo "zone end-to-end: the model's texts, widget.json, the map's badges and the widget followed the swap" \
     "from Berlin to Tokyo, a copied /etc/localtime written over and a link outside /etc led elsewhere;" \
     "no /etc/localtime, zone files of no database and rules in TZ read as the C library reads them"
