# Sourced by scripts/test: a private sound server for the run, with a null sink and a null source, so that
# the tests of the audio device path play and record real streams without touching the desktop's sound.
# Which server: a PulseAudio daemon where pulseaudio is installed; where only PipeWire's PulseAudio
# service is (pipewire-pulse, as on most desktops today, where pulseaudio would conflict), a private
# PipeWire with that service and its session manager (configuration in tests/sound-server/).
# ZAV_TEST_SOUND_SERVER=pipewire or pulseaudio chooses on a machine that has both. Either lives in its own
# temporary folder (runtime folder, state, socket), reaches no session bus, opens no device, and is
# stopped when the run ends; the desktop's own sound server is never stopped, restarted or reconfigured.
# Starting it promises the run a sound server (ZAV_TEST_AUDIO_REQUIRED=1): when there is none, or it
# cannot start, the tests that need it fail and say why (run without this, as by plain ctest, they skip).
# The tests' own servers (tests/PrivateSoundServer.h) are of the kind chosen here (ZAV_TEST_SOUND_SERVER).

test_audio_folder=""
test_audio_pids=()

# The kind of server: pulseaudio or pipewire, or none when neither is installed.
test_sound_server_kind() {
    case "${ZAV_TEST_SOUND_SERVER:-}" in
        pulseaudio | pipewire) echo "$ZAV_TEST_SOUND_SERVER"; return ;;
    esac
    if command -v pulseaudio >/dev/null 2>&1; then
        echo pulseaudio
    elif command -v pipewire-pulse >/dev/null 2>&1 && command -v pipewire >/dev/null 2>&1 &&
        command -v wireplumber >/dev/null 2>&1; then
        echo pipewire
    fi
}

# Waits for the socket $1 while the process $2 runs (a loaded machine may take a while; the limit is for
# a server that hangs).
test_audio_wait_for() {
    local deadline=$((SECONDS + 120))
    while [[ ! -S "$1" ]] && ((SECONDS < deadline)); do
        kill -0 "$2" 2>/dev/null || return 1
        sleep 0.05
    done
    [[ -S "$1" ]]
}

start_test_audio_server() {
    export ZAV_TEST_AUDIO_REQUIRED=1
    local kind
    kind="$(test_sound_server_kind)"
    if [[ -z "$kind" ]]; then
        echo "Neither pulseaudio nor pipewire-pulse with wireplumber is installed: the tests of the audio device path will fail (scripts/setup test installs one)." >&2
        return 0
    fi
    export ZAV_TEST_SOUND_SERVER="$kind"
    test_audio_folder="$(mktemp -d "${TMPDIR:-/tmp}/zav-test-audio-XXXXXX")"
    local folder="$test_audio_folder" socket="$test_audio_folder/native" root
    root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
    local started=1
    if [[ "$kind" == pulseaudio ]]; then
        HOME="$folder" XDG_RUNTIME_DIR="$folder" XDG_CONFIG_HOME="$folder" \
            PULSE_RUNTIME_PATH="$folder" PULSE_STATE_PATH="$folder" \
            pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no --realtime=no --high-priority=no \
            --log-target=stderr \
            -L "module-native-protocol-unix auth-anonymous=1 socket=$socket" \
            -L "module-null-sink sink_name=zav_test_sink rate=48000 channels=2" \
            -L "module-null-source source_name=zav_test_source rate=48000 channels=2" \
            >"$folder/daemon.log" 2>&1 &
        test_audio_pids=($!)
        test_audio_wait_for "$socket" "${test_audio_pids[0]}" || started=0
    else
        # Everything in the run's folder; PIPEWIRE_REMOTE and the bus address are set so that nothing
        # inherited from the desktop's session points these at the desktop's own server or bus.
        local environment=(HOME="$folder" XDG_RUNTIME_DIR="$folder" PIPEWIRE_RUNTIME_DIR="$folder"
            PIPEWIRE_REMOTE=pipewire-0 PULSE_RUNTIME_PATH="$folder" XDG_STATE_HOME="$folder/state"
            XDG_CONFIG_HOME="$root/tests/sound-server" DBUS_SESSION_BUS_ADDRESS="unix:path=$folder/no-bus")
        mkdir -p "$folder/state"
        env "${environment[@]}" pipewire >"$folder/pipewire.log" 2>&1 &
        test_audio_pids=($!)
        if test_audio_wait_for "$folder/pipewire-0" "${test_audio_pids[0]}"; then
            env "${environment[@]}" wireplumber >"$folder/wireplumber.log" 2>&1 &
            test_audio_pids+=($!)
            env "${environment[@]}" pipewire-pulse >"$folder/daemon.log" 2>&1 &
            test_audio_pids+=($!)
            test_audio_wait_for "$socket" "${test_audio_pids[2]}" || started=0
        else
            started=0
        fi
        # PipeWire's service has no module-null-source: a source is a null sink of the source class.
        if [[ $started -eq 1 ]] &&
            ! { pactl --server="unix:$socket" load-module module-null-sink sink_name=zav_test_sink rate=48000 channels=2 &&
                pactl --server="unix:$socket" load-module module-null-sink media.class=Audio/Source/Virtual \
                    sink_name=zav_test_source rate=48000 channels=2; } >>"$folder/daemon.log" 2>&1; then
            started=0
        fi
    fi
    if [[ $started -eq 1 ]]; then
        export PULSE_SERVER="unix:$socket" ZAV_TEST_AUDIO_SINK=zav_test_sink
        local name=PulseAudio
        [[ "$kind" == pulseaudio ]] || name="PipeWire (pipewire-pulse, wireplumber)"
        echo "Private $name for the tests at $socket (null sink zav_test_sink, null source zav_test_source)."
    else
        echo "The private $kind did not start: the tests of the audio device path will fail. Its log:" >&2
        cat "$folder"/*.log 2>/dev/null | sed -e 's/^/  /' >&2 || true
        stop_test_audio_server
    fi
}

stop_test_audio_server() {
    local index
    # The service the clients talk to first, the graph last.
    for ((index = ${#test_audio_pids[@]} - 1; index >= 0; index--)); do
        kill "${test_audio_pids[index]}" 2>/dev/null || true
        wait "${test_audio_pids[index]}" 2>/dev/null || true
    done
    test_audio_pids=()
    if [[ -n "$test_audio_folder" ]]; then
        rm -rf "$test_audio_folder"
        test_audio_folder=""
    fi
}
