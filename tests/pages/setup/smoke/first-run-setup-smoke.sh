#!/usr/bin/env bash
# Starts the built program from an empty state under a virtual X server and walks first-run setup as a
# newcomer would: Return on the welcome page, Continue with the pointer, the quick search shortcut on
# its page, Continue again and "Open my library". Checks that setup version 2 is saved and the window
# still shows, then ends the program (background mode is on after setup, so by SIGTERM).
# Skipped (77) when the X server or the key sender is missing.
# Usage: first-run-setup-smoke.sh <zav-library> <screenshot.png>
set -euo pipefail
program="$1"
screenshot="$2"
source "$(dirname "${BASH_SOURCE[0]}")/../../../smoke/desktop-session.sh"
require_tools xvfb-run xdotool ffmpeg

private_desktop
state="$XDG_DATA_HOME/ZAV Library/native-state.json"
rm -f "$state"

export ZAV_SMOKE_SUPPORT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../../../smoke" && pwd)/desktop-session.sh"
cat > "$work/session.sh" <<'SESSION'
set -euo pipefail
program="$1"
screenshot="$2"
state="$3"
source "$ZAV_SMOKE_SUPPORT"
start_program_window "$program"
sleep 2
xdotool windowfocus --sync "$window" 2>/dev/null || true
eval "$(xdotool getwindowgeometry --shell "$window")"
# The footer's primary button: the right end of a footer at most 620 wide, 24 above the bottom.
footer=$(( WIDTH - 48 < 620 ? WIDTH - 48 : 620 ))
primary_x=$(( (WIDTH + footer) / 2 - 40 ))
primary_y=$(( HEIGHT - 46 ))
press_primary() {
    xdotool mousemove --window "$window" "$primary_x" "$primary_y"
    sleep 0.3
    xdotool click 1
    sleep 1.2
}
# Welcome: Return is "Get started".
xdotool key --clearmodifiers Return
sleep 1.2
# Practice, then the shortcut page, where the shortcut is pressed and its practice panel closed.
press_primary
xdotool key --clearmodifiers alt+space
sleep 1.2
xdotool key --clearmodifiers Escape
sleep 0.5
xdotool windowfocus --sync "$window" 2>/dev/null || true
press_primary
# The library page: "Open my library".
press_primary
# The state is saved after a short pause.
wait_until grep -q '"native:setup-version" *: *2[,}[:space:]]' "$state" || true
ffmpeg -loglevel error -y -f x11grab -video_size 1600x1000 -i "$DISPLAY" -frames:v 1 "$screenshot"
if ! xdotool search --onlyvisible --name '^ZAV Vorlek$' >/dev/null 2>&1; then
    echo "the window no longer shows after setup"; cat "$XDG_STATE_HOME/program.log"; exit 1
fi
kill -TERM "$pid"
if ! wait_until process_ended "$pid"; then
    echo "the program did not end after SIGTERM"; kill -KILL "$pid"; exit 1
fi
SESSION

xvfb-run -a -s "-screen 0 1600x1000x24 -nolisten tcp" bash "$work/session.sh" "$program" "$screenshot" "$state"
test -s "$screenshot"
if ! grep -q '"native:setup-version" *: *2[,}[:space:]]' "$state"; then
    echo "setup version 2 was not saved:"; cat "$state" 2>/dev/null || echo "(no state file)"; exit 1
fi
if ! grep -q '"native:background-prompt-seen" *: *true' "$state"; then
    echo "the background choice was not recorded:"; cat "$state"; exit 1
fi
echo "saved: native:setup-version 2; screenshot: $screenshot"
