#!/usr/bin/env bash
# Starts the built program under a virtual X server with a window manager, background mode and the quick
# search shortcut on; Alt+Space must show the panel's window and write "Shown:" to the quick search log,
# Escape must hide it and write "Closed: Escape"; shown again it must be sticky and cut to its card (no
# compositor runs), and a press on the desktop must hide it with "Closed: clicked outside". Skipped (77) when the X server, the key sender, the
# window manager or ffmpeg is missing.
# Usage: quick-search-panel-smoke.sh <zav-library>
set -euo pipefail
program="$1"
source "$(dirname "${BASH_SOURCE[0]}")/../../smoke/desktop-session.sh"
require_tools xvfb-run xdotool xprop openbox ffmpeg

private_desktop

# A library of one sound the test makes; setup done, background mode and the quick search on.
sounds="$work/Sounds"
mkdir -p "$sounds/Interface"
ffmpeg -loglevel error -y -f lavfi -i "sine=frequency=440" -t 0.5 -ar 44100 "$sounds/Interface/Beep 440.wav"
device="$(stat -c %d "$sounds")"
inode="$(stat -c %i "$sounds")"
printf '{"zav.library.securityScopedBookmark": "{\\"device\\":%s,\\"inode\\":%s,\\"path\\":\\"%s\\"}"}\n' \
    "$device" "$inode" "$sounds" > "$XDG_CONFIG_HOME/ZAV Library/user-defaults.json"
printf '{"native:setup-version": 2, "native:background-prompt-seen": true, "native:background-consent": 1, "native:keep-running": true, "native:quick-search": true}\n' \
    > "$XDG_DATA_HOME/ZAV Library/native-state.json"

cat > "$work/session.sh" <<'SESSION'
set -euo pipefail
program="$1"
log="$XDG_STATE_HOME/ZAV-Library/logs/quick-search.log"
# Openbox without key bindings: its own take Alt+Space for the window menu.
printf '<openbox_config xmlns="http://openbox.org/3.4/rc"><keyboard></keyboard></openbox_config>\n' \
    > "$XDG_STATE_HOME/openbox.xml"
openbox --config-file "$XDG_STATE_HOME/openbox.xml" > "$XDG_STATE_HOME/openbox.log" 2>&1 &
wm=$!
"$program" > "$XDG_STATE_HOME/program.log" 2>&1 &
pid=$!
finish() {
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    kill "$wm" 2>/dev/null || true
}
trap finish EXIT
fail() { echo "$1"; echo "--- quick search log:"; cat "$log" 2>/dev/null || true; exit 1; }
# Waits for `$1` (a command) to succeed: as long as a wait for any of the program's events (only a fault
# reaches the end).
waitFor() {
    local deadline=$((SECONDS + 300))
    until eval "$1"; do
        ((SECONDS < deadline)) || return 1
        sleep 0.1
    done
}
panelShows() { [[ -n "$(xdotool search --onlyvisible --name '^Quick search$' 2>/dev/null || true)" ]]; }

window=""
windowOrEnd() {
    window="$(xdotool search --name '^ZAV Vorlek$' 2>/dev/null | head -n 1 || true)"
    [[ -n "$window" ]] || ! kill -0 "$pid" 2>/dev/null
}
waitFor windowOrEnd || true
[[ -n "$window" ]] || kill -0 "$pid" 2>/dev/null || fail "the program ended before its window showed: $(cat "$XDG_STATE_HOME/program.log")"
[[ -n "$window" ]] || fail "no window named \"ZAV Vorlek\" appeared"
sleep 3
panelShows && fail "the panel showed before the shortcut"

xdotool key --clearmodifiers alt+space
waitFor panelShows || fail "Alt+Space did not show the panel"
waitFor "grep -q ' Shown: ' '$log' 2>/dev/null" || fail "no \"Shown:\" line"

xdotool key Escape
waitFor "! panelShows" || fail "Escape did not hide the panel"
waitFor "grep -q ' Closed: Escape$' '$log'" || fail "no \"Closed: Escape\" line"

# Shown again: on every desktop, cut to the card (openbox composites nothing), and a press on the
# desktop beside it, a program other than this one, closes it.
xdotool key --clearmodifiers alt+space
waitFor panelShows || fail "Alt+Space did not show the panel again"
panel="$(xdotool search --onlyvisible --name '^Quick search$' | head -n 1)"
# Openbox answers with the window's desktop "all" (it keeps no sticky state of its own).
xprop -id "$panel" _NET_WM_DESKTOP | grep -q "= 4294967295$" ||
    fail "the panel is not on every desktop: $(xprop -id "$panel" _NET_WM_STATE _NET_WM_DESKTOP)"
if command -v xwininfo >/dev/null 2>&1; then
    xwininfo -id "$panel" -shape | grep -q "shape extents: *680x" ||
        fail "without a compositor the window is not cut to the card: $(xwininfo -id "$panel" -shape | grep -i shape)"
fi
sleep 0.5
xdotool mousemove 5 5 click 1
waitFor "! panelShows" || fail "a press on the desktop did not hide the panel"
waitFor "grep -q ' Closed: clicked outside$' '$log'" || fail "no \"Closed: clicked outside\" line"
kill -0 "$pid" 2>/dev/null || fail "the program ended"
echo "--- quick search log:"
cat "$log"
SESSION

xvfb-run -a -s "-screen 0 1600x1000x24 -nolisten tcp" bash "$work/session.sh" "$program"
