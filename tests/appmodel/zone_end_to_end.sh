#!/usr/bin/env bash
# The computer's zone changes from Berlin to Tokyo while the program runs.
# Each run gets a private mount namespace whose /etc is a folder of this
# script, and the zone is swapped from outside it, as the system's tools do
# (a new /etc/localtime renamed over the old one):
#
#  1. the model on the system's own zone and watcher (a test of the model
#     harness, on fixed time) makes every text in Tokyo's time at once:
#     greeting, local clock, date line, countdown end, alarm date, late note;
#  2. the real program rewrites widget.json at once, its local clock named
#     after Tokyo;
#  3. the real widget, started in Berlin, shows its local clock as one
#     started in Tokyo does within moments of the swap (it used to wait for
#     the next minute).
#
#   zone_end_to_end.sh <corvane> <appmodel_theme_widget_test> <tickora-widget> <widget_window_probe>
#
# A mount namespace needs root; elsewhere the script skips (exit 77).
set -euo pipefail
corvane=$1
model_test=$2
widget_program=$3
probe=$4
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
set_zone() {
    ln -sfn "/usr/share/zoneinfo/$1" "$etc/.localtime.new"
    mv -Tf "$etc/.localtime.new" "$etc/localtime"
    printf '%s\n' "$1" > "$etc/.timezone.new"
    mv -f "$etc/.timezone.new" "$etc/timezone"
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
set_zone Europe/Berlin
ready=$E2E_WORK/model-ready
log=$E2E_WORK/model.log
CORVANE_E2E_ZONE_READY=$ready QT_QPA_PLATFORM=offscreen \
    start_in_namespace "$log" "$model_test" --gtest_filter='ZoneEndToEnd.*'
model=$started
e2e_until 60 test -e "$ready" || { cat "$log" >&2; e2e_fail "the model did not start in Berlin"; }
set_zone Asia/Tokyo
rc=0
wait "$model" || rc=$?
if [[ $rc -ne 0 ]] || ! grep -q '\[  PASSED  \] 1 test' "$log"; then
    cat "$log" >&2
    e2e_fail "the model's texts did not follow the swap to Tokyo"
fi

# --- 2. The real program and widget.json ---------------------------------------------------
set_zone Europe/Berlin
mkdir -p "$XDG_DATA_HOME/Corvane"
alarm='{"IsEnabled": false, "Hour": 7, "Minute": 0, "Weekdays": []}'
cat > "$(e2e_settings)" <<JSON
{"UserName": "Anna", "UseSystemUserName": false, "DisplayMode": "Digital", "Theme": "Dark",
 "Alarms": [$alarm, $alarm, $alarm, $alarm],
 "Clocks": [{"Id": "00000000-0000-4000-8000-000000000001", "TimeZone": "", "Name": ""},
            {"Id": "00000000-0000-4000-8000-000000000002", "TimeZone": "UTC", "Name": ""}]}
JSON
widget="$XDG_DATA_HOME/Q7RM2ZX5KD.de.velmor.corvane/widget.json"
log=$E2E_WORK/corvane.log
start_x_in_namespace "$log" "$corvane"
pid=$started
e2e_wait_window '^Corvane$' >/dev/null || { cat "$log" >&2; e2e_fail "no clock window"; }
titled() { grep -Eq "\"title\": ?\"Ortszeit · $1\"" "$widget" 2>/dev/null; }
e2e_until 30 titled Berlin || { cat "$widget" "$log" >&2; e2e_fail "widget.json never named Berlin"; }
set_zone Asia/Tokyo
# At once: well within the two seconds here, where it used to stay Berlin.
e2e_until 2 titled Tokyo || { cat "$widget" "$log" >&2; e2e_fail "widget.json still names Berlin"; }
e2e_stop "$pid" "$log"
titled Tokyo || e2e_fail "widget.json names Berlin again after the shutdown"

# --- 3. The widget ----------------------------------------------------------------------------
# The file the program left: digital, the local clock first, so its digits
# show the zone.
background=$(grep -o '"background":"#[0-9A-Fa-f]*"' "$widget" | head -n 1 | cut -d'"' -f4)
[[ -n $background ]] || e2e_fail "no background in widget.json"
# start_widget NAME: the widget in the namespace, once it has painted; its
# process id in $wpid, its window in $wid.
start_widget() {
    start_x_in_namespace "$E2E_WORK/$1.log" "$widget_program"
    wpid=$started
    wid=$(e2e_wait_window '^Corvane-Widget$') || { cat "$E2E_WORK/$1.log" >&2; e2e_fail "no widget window"; }
    e2e_until 10 painted || e2e_fail "the widget painted nothing"
}
painted() { [[ $(e2e_x "$probe" "$wid" 3 3) == "$background" ]]; }
same=""
for _ in 1 2 3; do
    minute=$(date +%M)
    set_zone Asia/Tokyo
    start_widget tokyo
    e2e_x "$probe" "$wid" "$E2E_WORK/tokyo.png" || e2e_fail "no picture of the widget"
    e2e_stop "$wpid" "$E2E_WORK/tokyo.log"

    set_zone Europe/Berlin
    start_widget moved
    set_zone Asia/Tokyo
    # Until it looks like the one started in Tokyo; it used to keep Berlin's
    # time until the minute turned.
    shows_tokyo() {
        e2e_x "$probe" "$wid" "$E2E_WORK/moved.png" && cmp -s "$E2E_WORK/moved.png" "$E2E_WORK/tokyo.png"
    }
    e2e_until 3 shows_tokyo && same=1
    e2e_stop "$wpid" "$E2E_WORK/moved.log"
    # A minute that turned meanwhile repaints either way and tells nothing.
    [[ $(date +%M) == "$minute" ]] && break
    same=""
done
[[ -n $same ]] || e2e_fail "the widget kept Berlin's time after the swap to Tokyo"
echo "zone end-to-end: the model's texts, widget.json and the widget followed the swap from Berlin to Tokyo"
