#!/usr/bin/env bash
# Runs the global shortcut smoke program under a virtual X server and presses Alt+Space with xdotool;
# the program must see exactly one press. Skipped (77) without the X server or the key sender.
# Usage: global-shortcut-smoke.sh <global-shortcut-smoke>
set -euo pipefail
program="$1"
for tool in xvfb-run xdotool; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "skipped: $tool is not installed (scripts/setup installs it)"
        exit 77
    fi
done
unset WAYLAND_DISPLAY QT_QPA_PLATFORM
export QT_QPA_PLATFORM=xcb XDG_SESSION_TYPE=x11
exec xvfb-run -a -s "-screen 0 640x480x24" "$program" xdotool key --clearmodifiers alt+space
