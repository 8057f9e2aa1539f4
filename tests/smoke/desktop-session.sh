# Shared by the scripts that run the built program (under a virtual X server, or headless); sourced, not
# run.

# How long a wait for something the program must do (its window shown, its socket made, its end) may take
# before it counts as never coming: only a fault reaches it, however loaded the machine is. Every wait
# ends as soon as its event comes.
event_deadline=300

# Runs the command `$@` every tenth of a second until it succeeds (0), or `event_deadline` seconds passed
# (1).
wait_until() {
    local deadline=$((SECONDS + event_deadline))
    until "$@"; do
        ((SECONDS < deadline)) || return 1
        sleep 0.1
    done
}

# Whether process `$1` has ended.
process_ended() { ! kill -0 "$1" 2>/dev/null; }

# Exits with 77 (skipped) unless every tool named is installed.
require_tools() {
    local tool
    for tool in "$@"; do
        if ! command -v "$tool" >/dev/null 2>&1; then
            echo "skipped: $tool is not installed (scripts/setup installs it)"
            exit 77
        fi
    done
}

# A private home for the program: sets `work` (removed on exit) and the XDG folders under it, and the
# X11 platform for Qt.
private_desktop() {
    work="$(mktemp -d)"
    trap 'rm -rf "$work"' EXIT
    export XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache"
    export XDG_STATE_HOME="$work/state" XDG_RUNTIME_DIR="$work/runtime"
    mkdir -p "$XDG_DATA_HOME/ZAV Library" "$XDG_CONFIG_HOME/ZAV Library" "$XDG_CACHE_HOME" "$XDG_STATE_HOME"
    mkdir -m 700 "$XDG_RUNTIME_DIR"
    unset ZAV_TEST_RUN QT_QPA_PLATFORM QT_SCALE_FACTOR WAYLAND_DISPLAY
    export QT_QPA_PLATFORM=xcb XDG_SESSION_TYPE=x11 LANG=C.UTF-8
}

# Whether the main window of the program shows (or the program ended); sets `window`.
program_window_or_end() {
    window="$(xdotool search --name '^ZAV Vorlek$' 2>/dev/null | head -n 1 || true)"
    [[ -n "$window" ]] || process_ended "$pid"
}

# Inside the X session: starts `$1` and waits for its main window; sets `pid` and `window`.
start_program_window() {
    "$1" > "$XDG_STATE_HOME/program.log" 2>&1 &
    pid=$!
    window=""
    wait_until program_window_or_end || true
    [[ -n "$window" ]] && return 0
    if process_ended "$pid"; then
        echo "the program ended before its window showed:"; cat "$XDG_STATE_HOME/program.log"; exit 1
    fi
    echo "no window named \"ZAV Vorlek\" appeared"; kill "$pid"; exit 1
}

# Inside the X session: quits the program of `start_program_window` with Ctrl+Q; it must end by itself
# with status 0.
quit_program_window() {
    xdotool windowfocus --sync "$window" 2>/dev/null || true
    xdotool key --clearmodifiers ctrl+q
    if ! wait_until process_ended "$pid"; then
        echo "the program did not quit after Ctrl+Q"; kill "$pid"; exit 1
    fi
    local status=0
    wait "$pid" || status=$?
    if [[ $status -ne 0 ]]; then
        echo "the program ended with status $status:"; cat "$XDG_STATE_HOME/program.log"; exit 1
    fi
}
