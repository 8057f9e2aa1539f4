# Shared by the smoke scripts that run the built program under a virtual X server; sourced, not run.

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

# Inside the X session: starts `$1` and waits up to 60 s for its main window; sets `pid` and `window`.
start_program_window() {
    "$1" > "$XDG_STATE_HOME/program.log" 2>&1 &
    pid=$!
    window=""
    for _ in $(seq 1 300); do
        window="$(xdotool search --name '^ZAV Vorlek$' 2>/dev/null | head -n 1 || true)"
        [[ -n "$window" ]] && return 0
        if ! kill -0 "$pid" 2>/dev/null; then
            echo "the program ended before its window showed:"; cat "$XDG_STATE_HOME/program.log"; exit 1
        fi
        sleep 0.2
    done
    echo "no window named \"ZAV Vorlek\" appeared"; kill "$pid"; exit 1
}

# Inside the X session: quits the program of `start_program_window` with Ctrl+Q; it must end by itself
# within 20 s with status 0.
quit_program_window() {
    xdotool windowfocus --sync "$window" 2>/dev/null || true
    xdotool key --clearmodifiers ctrl+q
    for _ in $(seq 1 100); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.2
    done
    if kill -0 "$pid" 2>/dev/null; then
        echo "the program did not quit after Ctrl+Q"; kill "$pid"; exit 1
    fi
    local status=0
    wait "$pid" || status=$?
    if [[ $status -ne 0 ]]; then
        echo "the program ended with status $status:"; cat "$XDG_STATE_HOME/program.log"; exit 1
    fi
}
