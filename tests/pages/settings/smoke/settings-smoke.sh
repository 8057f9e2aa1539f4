#!/usr/bin/env bash
# Starts the built program under a virtual X server, opens Settings with Ctrl+, (on the Direct Drop
# section, stored as the last one shown), clicks "Line up the hit with the playhead" off with the
# pointer, quits with Ctrl+Q, and checks that the saved state holds the change.
# Skipped (77) when the X server or the key sender is missing.
# Usage: settings-smoke.sh <zav-library>
set -euo pipefail
program="$1"
source "$(dirname "${BASH_SOURCE[0]}")/../../../smoke/desktop-session.sh"
require_tools xvfb-run xdotool

private_desktop
state="$XDG_DATA_HOME/ZAV Library/native-state.json"
printf '{"native:setup-version": 2, "native:background-prompt-seen": true, "native:settings-section": "send"}\n' > "$state"

export ZAV_SMOKE_SUPPORT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../../../smoke" && pwd)/desktop-session.sh"
cat > "$work/session.sh" <<'SESSION'
set -euo pipefail
program="$1"
source "$ZAV_SMOKE_SUPPORT"
start_program_window "$program"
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
wait_until grep -q '"native:send-hit-on-playhead" *: *false' "$XDG_DATA_HOME/ZAV Library/native-state.json" || true
quit_program_window
SESSION

xvfb-run -a -s "-screen 0 1600x1000x24 -nolisten tcp" bash "$work/session.sh" "$program"
if ! grep -q '"native:send-hit-on-playhead" *: *false' "$state"; then
    echo "the check's change was not saved:"; cat "$state"; exit 1
fi
echo "saved: native:send-hit-on-playhead is false"
