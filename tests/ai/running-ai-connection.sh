#!/usr/bin/env bash
# Starts the built program headless with AI allowed in a private runtime folder, waits for its AI
# socket, runs the MCP client test against it through `zav-library --mcp` (its calls must reach Studio),
# then ends the program with SIGTERM: it must end by itself with status 0, remove its socket and token
# and keep the mode file. Skipped (77) when node or the MCP client package is missing.
# Usage: running-ai-connection.sh <zav-library> <mcp-running-program-test.cjs>
set -euo pipefail
program="$1"
client="$2"
source "$(dirname "${BASH_SOURCE[0]}")/../smoke/desktop-session.sh"
prefix="${ZAV_NPM_PREFIX:-$(dirname "$client")/../../build/npm}"
if ! command -v node >/dev/null 2>&1 || [[ ! -d "$prefix/node_modules/@modelcontextprotocol/sdk" ]]; then
    echo "skipped: node or the MCP client package is missing (scripts/setup installs them)"
    exit 77
fi

work="$(mktemp -d)"
pid=""
cleanup() {
    if [[ -n "$pid" ]] && kill -0 "$pid" 2>/dev/null; then
        kill -KILL "$pid" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT
export XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache"
export XDG_STATE_HOME="$work/state" XDG_RUNTIME_DIR="$work/runtime"
mkdir -p "$XDG_DATA_HOME/ZAV Library" "$XDG_CONFIG_HOME/ZAV Library" "$XDG_CACHE_HOME" "$XDG_STATE_HOME"
mkdir -m 700 "$XDG_RUNTIME_DIR"
unset ZAV_TEST_RUN
export QT_QPA_PLATFORM=offscreen LANG=C.UTF-8
printf '{"native:setup-version": 2, "native:background-prompt-seen": true, "native:studio-ai-enabled": true, "native:studio-ai-mode": "free"}\n' \
    > "$XDG_DATA_HOME/ZAV Library/native-state.json"

"$program" > "$XDG_STATE_HOME/program.log" 2>&1 &
pid=$!
listening() { [[ -S "$XDG_RUNTIME_DIR/zav-mcp.sock" && -s "$XDG_RUNTIME_DIR/zav-mcp.token" ]]; }
listening_or_ended() { listening || process_ended "$pid"; }
wait_until listening_or_ended || true
if ! listening && process_ended "$pid"; then
    echo "the program ended before it listened:"; cat "$XDG_STATE_HOME/program.log"; exit 1
fi
if ! listening; then
    echo "the program did not listen on its AI socket"; cat "$XDG_STATE_HOME/program.log"; exit 1
fi
[[ "$(stat -c %a "$XDG_RUNTIME_DIR/zav-mcp.sock")" == 600 ]] || { echo "the socket is not 0600"; exit 1; }
[[ "$(cat "$XDG_RUNTIME_DIR/zav-mcp.mode")" == free ]] || { echo "the mode file does not say free"; exit 1; }

ZAV_NPM_PREFIX="$prefix" node "$client" "$program" "$XDG_RUNTIME_DIR"

kill -TERM "$pid"
if ! wait_until process_ended "$pid"; then
    echo "the program did not end after SIGTERM"; exit 1
fi
status=0
wait "$pid" || status=$?
pid=""
if [[ $status -ne 0 ]]; then
    echo "the program ended with status $status:"; cat "$XDG_STATE_HOME/program.log"; exit 1
fi
[[ ! -e "$XDG_RUNTIME_DIR/zav-mcp.sock" && ! -e "$XDG_RUNTIME_DIR/zav-mcp.token" ]] ||
    { echo "the socket or token file was left behind"; exit 1; }
[[ -e "$XDG_RUNTIME_DIR/zav-mcp.mode" ]] || { echo "the mode file was removed"; exit 1; }
echo "the running application's AI connection works"
