# Shared steps of the end-to-end scripts, sourced by them: a private virtual
# X display, private XDG folders and no session bus, so a run never meets the
# user's own Corvane, settings or desktop.
#
#   source tests/e2e_lib.sh
#   e2e_setup                 # $E2E_WORK, Xvfb on $DISPLAY, XDG_* exported
#   e2e_start LOG PROGRAM     # the program in the background, $E2E_PID
#   ... drive it with xdotool ...
#   e2e_fail "message"        # prints, kills what was started, exits 1
#
# Cleanup (program, X server, folders) runs on exit. Programs started in the
# background should be registered with `e2e_track PID` so a failure ends them.

E2E_PIDS=()

e2e_cleanup() {
    local p
    for p in "${E2E_PIDS[@]}"; do kill -9 "$p" 2>/dev/null || true; done
    [[ -n "${E2E_XVFB_PID:-}" ]] && kill "$E2E_XVFB_PID" 2>/dev/null || true
    [[ -n "${E2E_WORK:-}" ]] && rm -rf "$E2E_WORK"
    return 0
}

e2e_fail() {
    echo "FAIL: $*" >&2
    # What the program said is the first thing wanted after a failure, and
    # it goes with the folder.
    if [[ -n "${E2E_LOG:-}" && -s "$E2E_LOG" ]]; then
        echo "--- the program's log (last 60 lines)" >&2
        tail -n 60 "$E2E_LOG" >&2
    fi
    if [[ -s "${E2E_WORK:-}/xvfb.log" ]]; then
        echo "--- the X server's log" >&2
        tail -n 20 "$E2E_WORK/xvfb.log" >&2
    fi
    e2e_cleanup
    trap - EXIT
    exit 1
}

e2e_track() { E2E_PIDS+=("$1"); }

# The X server here (Xorg 21.1, as Xvfb) now and then drops a client that
# connects while it is closing another: the newcomer is told it "could not
# connect" although nothing is wrong. The scripts' X tools come and go all the
# time, so each X client of theirs gets another try when, and only when, the
# display refused it outright; it has sent nothing then, so nothing repeats.
E2E_X_REFUSED="could not connect to display|Can't open display"

# e2e_x COMMAND...: COMMAND, an X client, tried again while the display
# refuses it. Standard output passes through; standard error follows the end.
e2e_x() {
    local err="${E2E_WORK:-/tmp}/x-stderr.$BASHPID" attempt rc=0
    for attempt in 1 2 3 4 5; do
        rc=0
        "$@" 2>"$err" || rc=$?
        ((rc != 0)) && grep -Eq "$E2E_X_REFUSED" "$err" || break
        sleep 0.1
    done
    cat "$err" >&2
    rm -f "$err"
    return "$rc"
}
xdotool() { e2e_x command xdotool "$@"; }
xwininfo() { e2e_x command xwininfo "$@"; }

# e2e_start LOG PROGRAM [ARGS...]: starts PROGRAM in the background with its
# output in LOG (which e2e_fail shows), tracks it and sets E2E_PID. Returns
# once the program has a window on the display, has ended, or after a minute.
# Until then the script has one X connection open and none coming or going,
# and a start the display refused (see above) is made once more.
e2e_start() {
    local log=$1 attempt watcher ids="${E2E_WORK}/start-ids" deadline
    shift
    E2E_LOG=$log
    for attempt in 1 2 3; do
        "$@" > "$log" 2>&1 &
        E2E_PID=$!
        e2e_track "$E2E_PID"
        deadline=$((SECONDS + 60))
        : > "$ids"
        watcher=
        while kill -0 "$E2E_PID" 2>/dev/null && [[ ! -s "$ids" ]] && ((SECONDS < deadline)); do
            # A search that ended without a result (a window went while it
            # looked) starts again.
            if [[ -z "$watcher" ]] || ! kill -0 "$watcher" 2>/dev/null; then
                command xdotool search --sync --pid "$E2E_PID" > "$ids" 2>/dev/null &
                watcher=$!
            fi
            sleep 0.05
        done
        if [[ -n "$watcher" ]]; then
            kill "$watcher" 2>/dev/null || true
            wait "$watcher" 2>/dev/null || true
        fi
        kill -0 "$E2E_PID" 2>/dev/null && return 0
        # Ended: for a reason of its own, which the script is there to see,
        # or refused by the display.
        grep -Eq "$E2E_X_REFUSED" "$log" || return 0
        wait "$E2E_PID" 2>/dev/null || true
        echo "e2e_start: the display refused $1, starting it again" >&2
        sleep 0.1
    done
}

# e2e_keep_libraries_loaded SHIM: programs started from here on keep the GL
# libraries they load until they end (SHIM is the keep_libraries_loaded test
# library, which the tests name in CORVANE_KEEP_LIBRARIES_LOADED), so that in
# the sanitizer build the leak check at exit still sees what a GL driver's
# globals hold; Qt's Wayland platform loads one. Every other library is
# unloaded as usual.
e2e_keep_libraries_loaded() {
    [[ -f "$1" ]] || e2e_fail "no library to keep libraries loaded: '$1'"
    export LD_PRELOAD="$1${LD_PRELOAD:+:$LD_PRELOAD}"
    # The sanitizer runtime then no longer comes first, which it checks.
    export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0"
}

# e2e_setup [WIDTHxHEIGHT]
e2e_setup() {
    local screen=${1:-1280x800}
    E2E_WORK=$(mktemp -d)
    trap e2e_cleanup EXIT
    mkdir -p "$E2E_WORK/data" "$E2E_WORK/config" "$E2E_WORK/runtime" "$E2E_WORK/home" "$E2E_WORK/tmp"
    chmod 700 "$E2E_WORK/runtime"
    # Xvfb chooses a free display itself (-displayfd): picking a number
    # first, as xvfb-run -a does, races with other X servers starting at the
    # same time.
    # No key auto-repeat (-r): on a loaded machine the release of a shortcut
    # can reach the server late, and the repeats then land in whatever text
    # field gets the focus next. A script about held keys sets
    # E2E_KEY_REPEAT=1 and keeps it, as a desktop has it.
    local repeat=(-r)
    [[ -n "${E2E_KEY_REPEAT:-}" ]] && repeat=()
    Xvfb -displayfd 3 -screen 0 "${screen}x24" -nolisten tcp "${repeat[@]}" 3>"$E2E_WORK/display" 2>"$E2E_WORK/xvfb.log" &
    E2E_XVFB_PID=$!
    local _
    for _ in $(seq 200); do [[ -s "$E2E_WORK/display" ]] && break; sleep 0.05; done
    [[ -s "$E2E_WORK/display" ]] || { cat "$E2E_WORK/xvfb.log" >&2; e2e_fail "Xvfb did not start"; }
    unset QT_QPA_PLATFORM
    export DISPLAY=":$(tr -d '[:space:]' < "$E2E_WORK/display")"
    # On a loaded machine the new server may not answer at once.
    for _ in $(seq 200); do xprop -root >/dev/null 2>&1 && break; sleep 0.05; done
    export HOME="$E2E_WORK/home" XDG_DATA_HOME="$E2E_WORK/data" XDG_CONFIG_HOME="$E2E_WORK/config"
    export XDG_RUNTIME_DIR="$E2E_WORK/runtime"
    # A private temporary folder too: nothing of this run meets another
    # program that uses the shared one.
    export TMPDIR="$E2E_WORK/tmp"
    export DBUS_SESSION_BUS_ADDRESS="unix:path=$E2E_WORK/no-bus"
}

# e2e_search ARGS... -> the ids `xdotool search ARGS...` prints; false when
# there are none. xdotool walks the window tree one request at a time, and a
# window that goes in between (a dialog the program just closed, a pop-up it
# makes anew) ends it with an X error, which says nothing about the windows
# searched for: that search runs again.
e2e_search() {
    local _
    for _ in $(seq 20); do
        xdotool search "$@" 2>"$E2E_WORK/search.err" && return 0
        grep -q 'X Error' "$E2E_WORK/search.err" || return 1
    done
    cat "$E2E_WORK/search.err" >&2
    return 1
}

# e2e_wait_window NAME_REGEX [SECONDS] -> prints the window id
e2e_wait_window() {
    local wid deadline=$((SECONDS + ${2:-30}))
    until wid=$(e2e_search --onlyvisible --name "$1" | head -n 1) && [[ -n "$wid" ]]; do
        ((SECONDS <= deadline)) || return 1
        sleep 0.1
    done
    echo "$wid"
}

# e2e_position WID -> X,Y: where the window stands on the screen.
e2e_position() { xdotool getwindowgeometry "$1" | sed -n 's/.*Position: \([0-9-]*,[0-9-]*\).*/\1/p'; }

# e2e_window_manager WM [ARGS...]: starts the tests' small window manager, which
# moves windows on request the way real ones do (tests/widget/drag_window_manager.cpp),
# and waits until it runs. Its log is $E2E_WORK/wm.log, begun anew at each start.
e2e_window_manager() {
    local attempt pid _
    for attempt in 1 2 3; do
        "$@" > "$E2E_WORK/wm.log" 2>&1 &
        pid=$!
        e2e_track "$pid"
        for _ in $(seq 100); do
            grep -q '^ready$' "$E2E_WORK/wm.log" && return 0
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.05
        done
        grep -Eq "$E2E_X_REFUSED" "$E2E_WORK/wm.log" || break
        sleep 0.1
    done
    cat "$E2E_WORK/wm.log" >&2
    e2e_fail "window manager did not start"
}

# e2e_drag X Y DX DY [STEPS [PAUSE]]: presses the left button at X,Y on the
# screen, moves the pointer by DX,DY in STEPS steps (10) with PAUSE seconds
# (0.02) after each, at the pace of a hand, and lets go there.
e2e_drag() {
    local x=$1 y=$2 dx=$3 dy=$4 steps=${5:-10} pause=${6:-0.02} step
    xdotool mousemove --sync "$x" "$y"
    xdotool mousedown 1
    for step in $(seq "$steps"); do
        xdotool mousemove --sync $((x + dx * step / steps)) $((y + dy * step / steps))
        sleep "$pause"
    done
    sleep 0.2
    xdotool mouseup 1
}

# e2e_stop PID [LOG]: SIGTERM (what a log-out sends), then waits; fails
# (showing LOG) unless the program ended with 0.
e2e_stop() {
    local rc=0
    kill -TERM "$1"
    wait "$1" || rc=$?
    if [[ $rc -ne 0 ]]; then
        [[ -n "${2:-}" ]] && cat "$2" >&2
        e2e_fail "program ended with $rc after SIGTERM"
    fi
}

# e2e_settings: the settings file of this run.
e2e_settings() { echo "$XDG_DATA_HOME/Corvane/settings.json"; }

# e2e_layout_probe TEST_BINARY FILTER: runs a test's layout probe offscreen
# and takes the positions it writes (shell variables such as category_x,
# category_y) into this script.
e2e_layout_probe() {
    CORVANE_E2E_PROBE="$E2E_WORK/probe.txt" QT_QPA_PLATFORM=offscreen "$1" --gtest_filter="$2" \
        > "$E2E_WORK/probe.log" 2>&1 || { cat "$E2E_WORK/probe.log" >&2; e2e_fail "probe failed"; }
    [[ -s "$E2E_WORK/probe.txt" ]] || { cat "$E2E_WORK/probe.log" >&2; e2e_fail "the probe wrote nothing"; }
    # shellcheck disable=SC1091
    source "$E2E_WORK/probe.txt"
}

# e2e_alarms_probe PROBE: the alarms page test's layout probe.
e2e_alarms_probe() { e2e_layout_probe "$1" 'AlarmsEndToEnd.*'; }

# e2e_output_known: waits until the program has shown what it learnt of the
# sound output. It asks the sound server as it starts and shows the answer
# on the alarms page's card at its next five-second check; the alarms probe
# measured the page with that answer, so a click before it lands a line off.
e2e_output_known() { sleep 6; }

# e2e_openbox: starts openbox, a real window manager, on the display and
# waits until it manages windows. Focus, activation and where a key goes
# (XTEST keys reach the window with the X focus) are then as on a desktop,
# and faults there show neither offscreen nor without a window manager. Its
# configuration is the system's default one (XDG_CONFIG_HOME is private).
e2e_openbox() {
    local attempt _
    # A start can fail on a loaded machine (the display not answering in
    # time); openbox then ends at once, and starts again.
    for attempt in 1 2 3; do
        openbox --sm-disable > "$E2E_WORK/openbox.log" 2>&1 &
        local pid=$!
        # Ended by the cleanup; out of the job table, so that says nothing.
        disown "$pid"
        e2e_track "$pid"
        for _ in $(seq 600); do
            xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return 0
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.05
        done
        kill -0 "$pid" 2>/dev/null && break  # running, but never ready
        sleep 0.5
    done
    cat "$E2E_WORK/openbox.log" >&2
    e2e_fail "openbox did not start"
}

# e2e_until SECONDS COMMAND...: runs COMMAND every tenth of a second until it
# succeeds; returns 1 when SECONDS pass first.
e2e_until() {
    local deadline=$((SECONDS + $1))
    shift
    until "$@"; do
        ((SECONDS <= deadline)) || return 1
        sleep 0.1
    done
}

# e2e_holds SECONDS COMMAND...: true when COMMAND succeeds all along for
# SECONDS (checked every tenth of a second): for what must stay so, such as
# a window that must not go when another closes.
e2e_holds() {
    local deadline=$((SECONDS + $1))
    shift
    while ((SECONDS <= deadline)); do
        "$@" || return 1
        sleep 0.1
    done
}

# e2e_visible NAME_REGEX: a window of that name is mapped and viewable.
e2e_visible() { e2e_search --onlyvisible --name "$1" >/dev/null; }
e2e_gone() { ! e2e_visible "$1"; }
# e2e_shown WID: that window is mapped and viewable.
e2e_shown() { xwininfo -id "$1" 2>/dev/null | grep -q 'Map State: IsViewable'; }
e2e_not_shown() { ! e2e_shown "$1"; }
# e2e_focus_is WID: that window holds the X focus, where an XTEST key goes.
e2e_focus_is() { [[ "$(xdotool getwindowfocus 2>/dev/null)" == "$1" ]]; }

# e2e_click WID X Y [BUTTON]: a real click at X,Y inside that window.
e2e_click() {
    xdotool mousemove --window "$1" --sync "$2" "$3"
    xdotool click "${4:-1}"
}

# e2e_windows CLASS -> the ids of the viewable windows of that class.
e2e_windows() { e2e_search --onlyvisible --class "$1" | sort; }

# e2e_weston: a headless Wayland compositor (weston) of this run, announced
# as the session's (WAYLAND_DISPLAY, XDG_SESSION_TYPE). It has no input
# devices. Ends the script as skipped (77) without weston or Qt's Wayland
# platform.
e2e_weston() {
    command -v weston >/dev/null || { echo "SKIP: weston is not installed"; exit 77; }
    local plugins socket=corvane-wayland-$$ _
    plugins=$(qtpaths6 --query QT_INSTALL_PLUGINS 2>/dev/null || echo /usr/lib/x86_64-linux-gnu/qt6/plugins)
    [[ -e "$plugins/platforms/libqwayland-generic.so" ]] ||
        { echo "SKIP: Qt's Wayland platform (qt6-wayland) is not installed"; exit 77; }
    weston --backend=headless-backend.so --socket="$socket" --idle-time=0 > "$E2E_WORK/weston.log" 2>&1 &
    e2e_track $!
    for _ in $(seq 200); do [[ -S "$XDG_RUNTIME_DIR/$socket" ]] && break; sleep 0.05; done
    [[ -S "$XDG_RUNTIME_DIR/$socket" ]] || { cat "$E2E_WORK/weston.log" >&2; e2e_fail "weston did not start"; }
    export WAYLAND_DISPLAY=$socket XDG_SESSION_TYPE=wayland
    # Qt's Wayland platform loads the machine's GL driver, as on a desktop.
    e2e_keep_libraries_loaded "${CORVANE_KEEP_LIBRARIES_LOADED:-}"
}
