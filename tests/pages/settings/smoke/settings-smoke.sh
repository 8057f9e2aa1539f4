#!/usr/bin/env bash
# Starts the built program under a virtual X server, opens Settings with Ctrl+, (on the Direct Drop
# section, stored as the last one shown), clicks "Line up the hit with the playhead" off with the
# pointer, quits with Ctrl+Q, and checks that the saved state holds the change.
# Skipped (77) when the X server or the key sender is missing.
# Usage: settings-smoke.sh <zav-library>
set -euo pipefail
program="$1"
for tool in xvfb-run xdotool; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "skipped: $tool is not installed (scripts/setup installs it)"
        exit 77
    fi
done

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache"
export XDG_STATE_HOME="$work/state" XDG_RUNTIME_DIR="$work/runtime"
mkdir -p "$XDG_DATA_HOME/ZAV Library" "$XDG_CONFIG_HOME/ZAV Library" "$XDG_CACHE_HOME" "$XDG_STATE_HOME"
mkdir -m 700 "$XDG_RUNTIME_DIR"
unset ZAV_TEST_RUN QT_QPA_PLATFORM QT_SCALE_FACTOR
export QT_QPA_PLATFORM=xcb LANG=C.UTF-8
state="$XDG_DATA_HOME/ZAV Library/native-state.json"
printf '{"native:setup-version": 2, "native:background-prompt-seen": true, "native:settings-section": "send"}\n' > "$state"

cat > "$work/session.sh" <<'SESSION'
set -euo pipefail
program="$1"
"$program" > "$XDG_STATE_HOME/program.log" 2>&1 &
pid=$!
window=""
for _ in $(seq 1 300); do
    window="$(xdotool search --name '^ZAV Vorlek$' 2>/dev/null | head -n 1 || true)"
    [[ -n "$window" ]] && break
    if ! kill -0 "$pid" 2>/dev/null; then
        echo "the program ended before its window showed:"; cat "$XDG_STATE_HOME/program.log"; exit 1
    fi
    sleep 0.2
done
if [[ -z "$window" ]]; then
    echo "no window named \"ZAV Vorlek\" appeared"; kill "$pid"; exit 1
fi
sleep 2
xdotool windowfocus --sync "$window" 2>/dev/null || true
# Settings open on Direct Drop; the pointer clicks the box of "Line up the hit with the playhead", the
# first check of the section, where a fresh window (1360 × 840, sidebar at its usual width) shows it.
xdotool key --clearmodifiers ctrl+comma
sleep 1.5
xdotool mousemove --window "$window" "${SETTINGS_CHECK_X:-451}" "${SETTINGS_CHECK_Y:-284}"
sleep 0.3
xdotool click 1
# The state is saved after a short pause.
sleep 2
xdotool key --clearmodifiers ctrl+q
for _ in $(seq 1 100); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.2
done
if kill -0 "$pid" 2>/dev/null; then
    echo "the program did not quit after Ctrl+Q"; kill "$pid"; exit 1
fi
wait "$pid"
SESSION

xvfb-run -a -s "-screen 0 1600x1000x24 -nolisten tcp" bash "$work/session.sh" "$program"
if ! grep -q '"native:send-hit-on-playhead" *: *false' "$state"; then
    echo "the check's change was not saved:"; cat "$state"; exit 1
fi
echo "saved: native:send-hit-on-playhead is false"
