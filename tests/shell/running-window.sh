#!/usr/bin/env bash
# Starts the built program under a virtual X server over a folder of generated sounds, waits for its
# window, saves a screenshot and quits it through the Quit command's shortcut; the program must end by
# itself with status 0. Skipped (77) when the X server, the key sender or ffmpeg is missing.
# Usage: running-window.sh <zav-library> <screenshot.png>
set -euo pipefail
program="$1"
screenshot="$2"
source "$(dirname "${BASH_SOURCE[0]}")/../smoke/desktop-session.sh"
require_tools xvfb-run xdotool ffmpeg

private_desktop

# The library: a few sounds the test makes.
sounds="$work/Sound Effects"
mkdir -p "$sounds/Impacts" "$sounds/Ambience" "$sounds/Interface"
make_sound() { ffmpeg -loglevel error -y -f lavfi -i "$1" -t "$2" -ar 44100 "$3"; }
make_sound "sine=frequency=440" 0.8 "$sounds/Interface/Beep 440.wav"
make_sound "sine=frequency=1200" 0.3 "$sounds/Interface/Click high.wav"
make_sound "anoisesrc=color=pink:amplitude=0.4" 2 "$sounds/Ambience/Wind pink noise.wav"
make_sound "anoisesrc=color=brown:amplitude=0.5" 3 "$sounds/Ambience/Rumble low.wav"
make_sound "sine=frequency=80,volume=0.9" 0.5 "$sounds/Impacts/Thump.wav"
make_sound "anoisesrc=color=white:amplitude=0.8" 0.15 "$sounds/Impacts/Snap.wav"

# The library folder as the program keeps it (path, device and inode), setup done, and the first
# Quit's question about background mode already seen (Ctrl+Q then quits at once).
device="$(stat -c %d "$sounds")"
inode="$(stat -c %i "$sounds")"
printf '{"zav.library.securityScopedBookmark": "{\\"device\\":%s,\\"inode\\":%s,\\"path\\":\\"%s\\"}"}\n' \
    "$device" "$inode" "$sounds" > "$XDG_CONFIG_HOME/ZAV Library/user-defaults.json"
printf '{"native:setup-version": 2, "native:background-prompt-seen": true}\n' > "$XDG_DATA_HOME/ZAV Library/native-state.json"

export ZAV_SMOKE_SUPPORT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../smoke" && pwd)/desktop-session.sh"
cat > "$work/session.sh" <<'SESSION'
set -euo pipefail
program="$1"
screenshot="$2"
source "$ZAV_SMOKE_SUPPORT"
start_program_window "$program"
# Time to scan the folder and draw.
sleep 4
ffmpeg -loglevel error -y -f x11grab -video_size 1600x1000 -i "$DISPLAY" -frames:v 1 "$screenshot"
# Quit through the menu command (Ctrl+Q), with the keyboard on the window.
quit_program_window
SESSION

xvfb-run -a -s "-screen 0 1600x1000x24 -nolisten tcp" bash "$work/session.sh" "$program" "$screenshot"
test -s "$screenshot"
# Nothing of the run is left behind: no lock or socket in the runtime folder.
if [[ -e "$XDG_RUNTIME_DIR/zav-library.sock" ]]; then
    echo "the program left its socket behind"; exit 1
fi
echo "screenshot: $screenshot"
