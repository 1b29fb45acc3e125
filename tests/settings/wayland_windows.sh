#!/usr/bin/env bash
# The settings' own windows natively on Wayland, in a headless compositor:
# the test program given runs there on Qt's Wayland platform. Skipped (77)
# without weston or Qt's Wayland platform.
#   wayland_windows.sh TEST_PROGRAM
set -euo pipefail
program=$1
source "$(dirname "$0")/../e2e_lib.sh"
e2e_setup
e2e_weston
QT_QPA_PLATFORM=wayland "$program"
