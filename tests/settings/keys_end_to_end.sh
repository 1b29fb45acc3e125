#!/usr/bin/env bash
# Windows and keys of the real program under a real window manager
# (openbox), driven with real clicks and XTEST key presses, which go to the
# window holding the X focus. Every Esc closes only its own window, and the
# gear, the context menu and Strg+, always bring the settings back.
#
#   keys_end_to_end.sh CASE CORVANE PROBE
#
# CASE is one of
#   colour-dialog  Esc in the design panel's colour dialog
#   dialog-window  Esc sent to the colour dialog's own window, whose release
#                  never arrives; a click still opens the dialog again; then
#                  the gear, the context menu and Strg+, (also with the
#                  settings minimised)
#   file-dialog    the design panel's file dialog closed by Esc and by the
#                  window manager (Alt+F4)
#   zone-list      the zone list reached by keyboard twice
# PROBE is the page dialogs test, whose probe writes where the controls are.
set -euo pipefail
case_name=$1
corvane=$2
probe=$3
source "$(dirname "$0")/../e2e_lib.sh"
# The keyboard repeats a held key, as on a desktop: see dialog-window.
[[ "$case_name" == dialog-window ]] && export E2E_KEY_REPEAT=1
e2e_setup 1280x800
e2e_layout_probe "$probe" 'KeysEndToEnd.*'
e2e_openbox

mkdir -p "$XDG_DATA_HOME/Corvane"
cat > "$(e2e_settings)" <<'JSON'
{"DisplayMode": "Digital", "Theme": "Light", "ShowWorldMap": false,
 "Clocks": [{"Id": "00000000-0000-4000-8000-000000000001", "TimeZone": "Europe/Berlin", "Name": ""},
            {"Id": "00000000-0000-4000-8000-000000000002", "TimeZone": "America/New_York", "Name": ""},
            {"Id": "00000000-0000-4000-8000-000000000003", "TimeZone": "Europe/London", "Name": ""},
            {"Id": "00000000-0000-4000-8000-000000000004", "TimeZone": "Asia/Tokyo", "Name": ""}]}
JSON

e2e_start "$E2E_WORK/app.log" "$corvane"
pid=$E2E_PID
wid=$(e2e_wait_window '^Corvane$') || e2e_fail "no clock window"

# Waits are generous: the machine running the tests may be busy. A window
# that must stay is watched for a while after the event that could take it.
step() { echo "-- $*"; }
must() {  # SECONDS WHAT COMMAND...
    local seconds=$1 what=$2
    shift 2
    e2e_until "$seconds" "$@" || e2e_fail "$what"
}
stays() {  # WHAT COMMAND...
    local what=$1
    shift
    e2e_holds 2 "$@" || e2e_fail "$what"
}

settings_up() { e2e_visible '^Einstellungen'; }
settings_down() { e2e_gone '^Einstellungen'; }
panel_up() { e2e_visible '^Design der Uhr'; }
panel_down() { e2e_gone '^Design der Uhr'; }
settings_id() { e2e_search --onlyvisible --name '^Einstellungen' | head -n 1; }
panel_id() { e2e_search --onlyvisible --name '^Design der Uhr' | head -n 1; }

# While a dialog of its own is open, the panel stays on screen as a window of
# another kind; once the dialog is gone it is a pop-up again, a new window,
# and for a moment in between neither is on screen. held_panel sets $held to
# the window the panel is while its dialog is open; panel_back HELD is true
# once the panel is a window other than that again.
held_panel() {
    must 10 "the design panel left the screen while its dialog was open" panel_up
    held=$(panel_id)
}
panel_back() {
    local id
    id=$(panel_id) && [[ -n "$id" && "$id" != "$1" ]]
}

# A window that came up since BEFORE (a list of ids) and holds the focus: a
# dialog, whatever its title.
focused_new_window() {
    local focus
    focus=$(xdotool getwindowfocus 2>/dev/null) || return 1
    [[ -n "$focus" ]] && ! grep -qx "$focus" <<<"$1" && e2e_shown "$focus" && echo "$focus"
}

# A window of the program that came up since BEFORE and is viewable: a pop-up
# menu, which never takes the focus.
new_window() {
    comm -13 <(echo "$1") <(e2e_windows corvane) | head -n 1 | grep .
}

open_settings_by_key() {
    # The clock window has the focus when it is the only one.
    must 10 "the clock window never got the focus" e2e_focus_is "$wid"
    xdotool key ctrl+comma
    must 15 "Strg+, did not open the settings" settings_up
    sid=$(settings_id)
    must 10 "the settings window did not get the focus" e2e_focus_is "$sid"
}

open_panel() {
    e2e_click "$sid" "$design2_x" "$design2_y"
    must 10 "one click on row 2's design button opened no panel" panel_up
}

# Esc at the window with the focus; WHAT names that window.
escape() {
    step "Esc in $1"
    xdotool key Escape
}

close_panel_and_settings() {
    escape "the design panel"
    must 10 "Esc did not close the design panel" panel_down
    stays "Esc in the design panel closed the settings too" settings_up
    escape "the settings window"
    must 10 "Esc did not close the settings" settings_down
}

colour_dialog() {  # -> the dialog's window id, with the focus
    local before dialog=
    before=$(e2e_windows corvane)
    e2e_click "$(panel_id)" "$panel_color_x" "$panel_color_y"
    local _
    for _ in $(seq 150); do
        dialog=$(focused_new_window "$before") && break
        sleep 0.1
    done
    [[ -n "$dialog" ]] || e2e_fail "the colour button opened no dialog with the focus"
    echo "$dialog"
}

case "$case_name" in
colour-dialog)
    open_settings_by_key
    step "row 2's design panel, its colour dialog"
    open_panel
    dialog=$(colour_dialog)
    held_panel
    escape "the colour dialog"
    must 10 "Esc did not close the colour dialog" e2e_not_shown "$dialog"
    must 10 "Esc in the colour dialog closed the design panel too" panel_back "$held"
    stays "Esc in the colour dialog closed the design panel too" panel_up
    stays "Esc in the colour dialog closed the settings" settings_up
    # The panel is really there: the next Esc closes it (and only it), and
    # one click opens it again.
    escape "the design panel"
    must 10 "Esc did not close the design panel" panel_down
    stays "Esc in the design panel closed the settings too" settings_up
    step "one click on row 2's design button"
    open_panel
    close_panel_and_settings
    ;;

dialog-window)
    open_settings_by_key
    step "row 2's design panel, its colour dialog"
    open_panel
    dialog=$(colour_dialog)
    held_panel
    step "Esc sent to the colour dialog's window"
    # The press closes the dialog and Qt destroys its window; xdotool then
    # sends the release to that window, fails and ends with the key still
    # down. The keyboard repeats it, as a held Esc, into the windows below.
    xdotool key --window "$dialog" Escape 2>/dev/null || true
    must 10 "Esc at the colour dialog's window did not close it" e2e_not_shown "$dialog"
    must 10 "Esc held after the colour dialog closed the design panel too" panel_back "$held"
    stays "Esc held after the colour dialog closed the design panel too" panel_up
    stays "Esc held after the colour dialog closed the settings" settings_up
    # The server still holds Esc down and repeats it. A click ends that
    # hold for the program: what it opens stays open.
    step "the colour button again, Esc still down"
    dialog=$(colour_dialog)
    held_panel
    stays "the colour dialog opened with Esc still down closed at once" e2e_shown "$dialog"
    stays "the colour dialog opened with Esc still down closed the design panel" panel_up
    # Let go at last; the next Esc is a new press again.
    xdotool keyup Escape
    escape "the colour dialog"
    must 10 "Esc did not close the colour dialog" e2e_not_shown "$dialog"
    must 10 "Esc in the colour dialog closed the design panel too" panel_back "$held"
    stays "Esc in the colour dialog closed the design panel too" panel_up
    close_panel_and_settings

    step "the gear"
    xdotool mousemove --window "$wid" --sync "$gear_x" "$gear_y"
    sleep 0.3  # the toolbar fades in under the pointer
    xdotool click 1
    must 10 "the gear did not open the settings" settings_up
    sid=$(settings_id)
    must 10 "the settings window did not get the focus" e2e_focus_is "$sid"
    escape "the settings window"
    must 10 "Esc did not close the settings" settings_down

    step "the context menu's \"Einstellungen …\""
    before=$(e2e_windows corvane)
    e2e_click "$wid" 380 300 3
    must 10 "a right click on the clock window showed no menu" new_window "$before" >/dev/null
    menu=$(new_window "$before")
    before=$(e2e_windows corvane)
    e2e_click "$menu" "$menu_app_x" "$menu_app_y"
    must 10 "the menu \"Corvane\" did not open" new_window "$before" >/dev/null
    submenu=$(new_window "$before")
    e2e_click "$submenu" "$menu_settings_x" "$menu_settings_y"
    must 10 "the context menu's \"Einstellungen …\" did not open the settings" settings_up
    sid=$(settings_id)

    step "Strg+, with the settings minimised"
    xdotool windowminimize --sync "$sid"
    must 10 "the settings were not minimised" settings_down
    xdotool windowactivate --sync "$wid"
    must 10 "the clock window did not get the focus" e2e_focus_is "$wid"
    xdotool key ctrl+comma
    must 15 "Strg+, did not bring back the minimised settings" settings_up

    step "the gear with the settings minimised"
    xdotool windowminimize --sync "$sid"
    must 10 "the settings were not minimised" settings_down
    xdotool mousemove --window "$wid" --sync "$gear_x" "$gear_y"
    sleep 0.3
    xdotool click 1
    must 10 "the gear did not bring back the minimised settings" settings_up
    must 10 "the settings window did not get the focus" e2e_focus_is "$sid"
    escape "the settings window"
    must 10 "Esc did not close the settings" settings_down
    open_settings_by_key
    ;;

file-dialog)
    open_settings_by_key
    step "row 2's design panel"
    open_panel
    for way in Escape alt+F4; do
        step "its file dialog, closed by $way"
        e2e_click "$(panel_id)" "$panel_image_x" "$panel_image_y"
        must 10 "the own-image tile opened no file dialog" e2e_visible '^Zifferblatt-Bild'
        dialog=$(e2e_search --onlyvisible --name '^Zifferblatt-Bild' | head -n 1)
        must 10 "the file dialog did not get the focus" e2e_focus_is "$dialog"
        held_panel
        # Alt+F4 is the window manager's: it asks the dialog to close.
        xdotool key "$way"
        must 10 "$way did not close the file dialog" e2e_gone '^Zifferblatt-Bild'
        must 10 "$way in the file dialog closed the design panel too" panel_back "$held"
        stays "$way in the file dialog closed the design panel too" panel_up
        stays "$way in the file dialog closed the settings" settings_up
    done
    close_panel_and_settings
    ;;

zone-list)
    open_settings_by_key
    for keys in "Tab Down Escape" "Tab Down Return"; do
        step "row 3's zone chooser: $keys"
        e2e_click "$sid" "$zone3_x" "$zone3_y"
        must 10 "the zone button opened no chooser" e2e_visible '^Zeitzone'
        # One key at a time, each after the last has been taken.
        for key in $keys; do xdotool key --delay 150 "$key"; done
        must 10 "$keys did not close the chooser" e2e_gone '^Zeitzone'
        stays "$keys in the zone chooser closed the settings" settings_up
    done
    ;;

*)
    e2e_fail "unknown case $case_name"
    ;;
esac

e2e_stop "$pid" "$E2E_WORK/app.log"
if [[ "$case_name" == zone-list ]]; then
    zones=$(grep -o '"TimeZone": "[^"]*"' "$(e2e_settings)" | sed 's/.*: "\(.*\)"/\1/' | paste -sd ' ')
    expected="Europe/Berlin America/New_York $after_london Asia/Tokyo"
    [[ "$zones" == "$expected" ]] ||
        e2e_fail "Down from a keyboard visit to London's list chose the wrong zone: $zones, expected $expected"
fi
echo "keys end-to-end ($case_name): every Esc closed only its own window"
