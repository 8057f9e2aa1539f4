# Sourced by scripts/test: a private PulseAudio daemon for the run, with a null sink and a null source, so
# that the tests of the audio device path play and record real streams without touching the desktop's
# sound. The daemon lives in its own temporary folder and socket and is stopped when the run ends.
# Starting it promises the run a sound server (ZAV_TEST_AUDIO_REQUIRED=1): without pulseaudio, or when it
# cannot start, the tests that need it fail and say why (run without this, as by plain ctest, they skip).

test_audio_folder=""
test_audio_pid=""

start_test_audio_server() {
    export ZAV_TEST_AUDIO_REQUIRED=1
    if ! command -v pulseaudio >/dev/null 2>&1; then
        echo "pulseaudio is not installed: the tests of the audio device path will fail (scripts/setup installs it)." >&2
        return 0
    fi
    test_audio_folder="$(mktemp -d "${TMPDIR:-/tmp}/zav-test-audio-XXXXXX")"
    local socket="$test_audio_folder/native"
    HOME="$test_audio_folder" XDG_RUNTIME_DIR="$test_audio_folder" XDG_CONFIG_HOME="$test_audio_folder" \
        PULSE_RUNTIME_PATH="$test_audio_folder" PULSE_STATE_PATH="$test_audio_folder" \
        pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no --realtime=no --high-priority=no \
        --log-target=stderr \
        -L "module-native-protocol-unix auth-anonymous=1 socket=$socket" \
        -L "module-null-sink sink_name=zav_test_sink rate=48000 channels=2" \
        -L "module-null-source source_name=zav_test_source rate=48000 channels=2" \
        >"$test_audio_folder/daemon.log" 2>&1 &
    test_audio_pid=$!
    # The socket comes once the daemon listens (a loaded machine may take a while; the limit is for a
    # daemon that hangs).
    local deadline=$((SECONDS + 120))
    while [[ ! -S "$socket" ]] && ((SECONDS < deadline)); do
        kill -0 "$test_audio_pid" 2>/dev/null || break
        sleep 0.05
    done
    if [[ -S "$socket" ]]; then
        export PULSE_SERVER="unix:$socket" ZAV_TEST_AUDIO_SINK=zav_test_sink
        echo "Private PulseAudio for the tests at $socket (null sink zav_test_sink, null source zav_test_source)."
    else
        echo "pulseaudio did not start: the tests of the audio device path will fail. Its log:" >&2
        sed -e 's/^/  /' "$test_audio_folder/daemon.log" >&2 || true
        stop_test_audio_server
    fi
}

stop_test_audio_server() {
    if [[ -n "$test_audio_pid" ]]; then
        kill "$test_audio_pid" 2>/dev/null || true
        wait "$test_audio_pid" 2>/dev/null || true
        test_audio_pid=""
    fi
    if [[ -n "$test_audio_folder" ]]; then
        rm -rf "$test_audio_folder"
        test_audio_folder=""
    fi
}
