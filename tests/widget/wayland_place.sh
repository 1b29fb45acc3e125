#!/usr/bin/env bash
# The widget started natively on Wayland, which tells a program no place of
# its windows: the place kept from an X11 session stays in its file, for the
# next start there. Skipped (77) without weston or Qt's Wayland platform.
#   wayland_place.sh TICKORA_WIDGET
set -euo pipefail
widget=$1
source "$(dirname "$0")/../e2e_lib.sh"
e2e_setup
e2e_weston

conf="$XDG_CONFIG_HOME/Corvane/tickora-widget.conf"
mkdir -p "$(dirname "$conf")"
printf '[General]\nfamily=medium\nx=200\ny=150\nautostart=false\n' > "$conf"
QT_QPA_PLATFORM=wayland "$widget" > "$E2E_WORK/widget.log" 2>&1 &
pid=$!
e2e_track "$pid"
E2E_LOG="$E2E_WORK/widget.log"
# Mapped, placed by the compositor, and past the save a reported move would
# start.
sleep 3
kill -0 "$pid" 2>/dev/null || e2e_fail "the widget ended"
e2e_stop "$pid" "$E2E_WORK/widget.log"
grep -q '^x=200$' "$conf" && grep -q '^y=150$' "$conf" ||
    { cat "$conf" >&2; e2e_fail "the place kept from X11 was overwritten on a native start"; }
echo "PASS: a native start kept the widget's X11 place"
