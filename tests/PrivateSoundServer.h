#pragma once

// A sound server of one test's own, in a temporary folder with its own socket, so that the test can
// take sinks away, add them, change the default or kill the server without touching another test's
// sound. Its address goes into PULSE_SERVER for the code under test (and for `parec`). The server is a
// PulseAudio daemon, or a private PipeWire (pipewire, wireplumber, pipewire-pulse) where that is the
// kind the run chose (ZAV_TEST_SOUND_SERVER, set by scripts/test-audio-server.sh) or the only one
// installed; either is driven through the same PulseAudio protocol and modules.

#include "TemporaryFolder.h"
#include "TestPaths.h"
#include "platform/ChildProcess.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace zav::test_audio {

enum class SoundServerKind { pulseAudio, pipeWire };

// The run's choice (ZAV_TEST_SOUND_SERVER), else PulseAudio where it is installed, else PipeWire.
inline SoundServerKind soundServerKind() {
    const char* chosen = std::getenv("ZAV_TEST_SOUND_SERVER");
    if (chosen != nullptr && std::string_view(chosen) == "pipewire") {
        return SoundServerKind::pipeWire;
    }
    if (chosen != nullptr && std::string_view(chosen) == "pulseaudio") {
        return SoundServerKind::pulseAudio;
    }
    return findExecutable("pulseaudio") || !findExecutable("pipewire-pulse") ? SoundServerKind::pulseAudio
                                                                              : SoundServerKind::pipeWire;
}

// A module's arguments as the server takes them: PipeWire's PulseAudio service has no
// module-null-source, and makes a source as a null sink of the source class instead.
inline std::vector<std::string> moduleWords(SoundServerKind kind, const std::string& name,
                                            std::vector<std::string> arguments) {
    if (kind == SoundServerKind::pipeWire && name == "module-null-source") {
        for (std::string& argument : arguments) {
            if (argument.starts_with("source_name=")) {
                argument = "sink_name=" + argument.substr(std::string_view("source_name=").size());
            }
        }
        arguments.insert(arguments.begin(), {"module-null-sink", "media.class=Audio/Source/Virtual"});
        return arguments;
    }
    arguments.insert(arguments.begin(), name);
    return arguments;
}

class PrivateSoundServer {
public:
    // `modules`: the arguments of each module loaded at start (a sink, a source), after the socket.
    // `daemonOptions`: more options for a PulseAudio daemon (a PipeWire server has none of them).
    explicit PrivateSoundServer(std::vector<std::string> modules = {
                                    "module-null-sink sink_name=zav_private_sink rate=48000 channels=2"},
                                std::vector<std::string> daemonOptions = {})
        : kind_(soundServerKind())
        , modules_(std::move(modules))
        , daemonOptions_(std::move(daemonOptions))
        , socket_(folder_.path() / "native") {
        start();
    }
    ~PrivateSoundServer() { kill(); }
    PrivateSoundServer(const PrivateSoundServer&) = delete;
    PrivateSoundServer& operator=(const PrivateSoundServer&) = delete;

    SoundServerKind kind() const { return kind_; }

    // Starts the server (again) and waits for its socket; false when it did not come up.
    bool start() {
        if (kind_ == SoundServerKind::pipeWire) {
            return startPipeWire();
        }
        ChildProcessOptions options;
        for (const char* name : {"HOME", "XDG_RUNTIME_DIR", "XDG_CONFIG_HOME", "PULSE_RUNTIME_PATH", "PULSE_STATE_PATH"}) {
            options.environment.emplace_back(name, folder_.path().string());
        }
        std::vector<std::string> arguments{"-n",           "--daemonize=no",       "--exit-idle-time=-1",
                                           "--use-pid-file=no", "--realtime=no",   "--high-priority=no",
                                           "-L", "module-native-protocol-unix auth-anonymous=1 socket=" + socket_.string()};
        arguments.insert(arguments.end(), daemonOptions_.begin(), daemonOptions_.end());
        for (const std::string& module : modules_) {
            arguments.push_back("-L");
            arguments.push_back(module);
        }
        if (!launch("pulseaudio", arguments, options) || !waitForSocket(socket_)) {
            kill();
            return false;
        }
        return running();
    }

    // Kills the server at once, as a crash would (the service the clients talk to first).
    void kill() {
        while (!processes_.empty()) {
            processes_.pop_back();
        }
        std::error_code ignored;
        std::filesystem::remove(socket_, ignored);
        std::filesystem::remove(folder_.path() / "pipewire-0", ignored);
    }

    // Stops or resumes the server the clients talk to (SIGSTOP, SIGCONT): a server that does not answer.
    void pause(bool paused) {
        if (!processes_.empty()) {
            processes_.back()->sendSignal(paused ? SIGSTOP : SIGCONT);
        }
    }

    bool running() const { return !processes_.empty() && std::filesystem::exists(socket_); }
    std::string address() const { return "unix:" + socket_.string(); }

    // Runs `pactl` against this server; its standard output, none when it failed.
    std::optional<std::string> pactl(const std::vector<std::string>& words) const {
        std::vector<std::string> arguments{"--server=" + address()};
        arguments.insert(arguments.end(), words.begin(), words.end());
        ChildProcessOptions options;
        options.captureStandardOutput = true;
        try {
            ChildProcess tool("pactl", arguments, options);
            ChildProcessResult result = tool.wait(ChildProcess::Seconds(20));
            if (!result.succeeded()) {
                return std::nullopt;
            }
            return result.standardOutput;
        } catch (const std::exception&) {
            return std::nullopt;
        }
    }

    // Loads a module; its index (for `unloadModule`), none when the server refused.
    std::optional<std::string> loadModule(const std::string& name, const std::vector<std::string>& arguments = {}) const {
        if (kind_ == SoundServerKind::pipeWire && name == "module-always-sink") {
            return alwaysSinkModule(); // PipeWire's service runs its own from the start
        }
        std::vector<std::string> words = moduleWords(kind_, name, arguments);
        words.insert(words.begin(), "load-module");
        auto index = pactl(words);
        if (index) {
            while (!index->empty() && (index->back() == '\n' || index->back() == ' ')) {
                index->pop_back();
            }
            settleDefault();
        }
        return index;
    }
    bool unloadModule(const std::string& index) const {
        if (!pactl({"unload-module", index})) {
            return false;
        }
        settleDefault();
        return true;
    }
    bool setDefaultSink(const std::string& sink) const { return pactl({"set-default-sink", sink}).has_value(); }

private:
    // PipeWire's session manager names the default sink a moment after a sink came or went, where
    // PulseAudio does it at once: until the default is a listed sink (or only the null fallback is left),
    // so that a test sees what it would see on PulseAudio. The limit is for a server that hangs.
    void settleDefault() const {
        if (kind_ != SoundServerKind::pipeWire) {
            return;
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        while (std::chrono::steady_clock::now() < deadline) {
            const std::string sinks = pactl({"list", "short", "sinks"}).value_or("");
            std::string current = pactl({"get-default-sink"}).value_or("");
            while (!current.empty() && (current.back() == '\n' || current.back() == ' ')) {
                current.pop_back();
            }
            bool listed = false;
            bool onlyFallback = true;
            for (std::size_t start = 0; start < sinks.size();) {
                const std::size_t end = std::min(sinks.find('\n', start), sinks.size());
                const std::string line = sinks.substr(start, end - start);
                const std::size_t tab = line.find('\t');
                if (tab != std::string::npos) {
                    const std::string sink = line.substr(tab + 1, line.find('\t', tab + 1) - tab - 1);
                    listed = listed || sink == current;
                    onlyFallback = onlyFallback && sink == "auto_null";
                }
                start = end + 1;
            }
            if (listed || onlyFallback) {
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    // The index of the module-always-sink the service loaded itself, none when it has none.
    std::optional<std::string> alwaysSinkModule() const {
        const std::string modules = pactl({"list", "short", "modules"}).value_or("");
        for (std::size_t start = 0; start < modules.size();) {
            const std::size_t end = std::min(modules.find('\n', start), modules.size());
            const std::string line = modules.substr(start, end - start);
            const std::size_t tab = line.find('\t');
            const std::string_view name = "module-always-sink";
            if (tab != std::string::npos && line.compare(tab + 1, name.size(), name) == 0 &&
                (line.size() == tab + 1 + name.size() || line[tab + 1 + name.size()] == '\t')) {
                return line.substr(0, tab);
            }
            start = end + 1;
        }
        return std::nullopt;
    }

    // Starts one process of the server; false when it cannot be started.
    bool launch(const char* program, const std::vector<std::string>& arguments, const ChildProcessOptions& options) {
        try {
            processes_.push_back(std::make_unique<ChildProcess>(program, arguments, options));
            return true;
        } catch (const std::exception&) {
            return false;
        }
    }

    // Waits for `socket` while every process of the server runs; one that ends has failed to start. The
    // limit is for one that hangs, also on a loaded machine.
    bool waitForSocket(const std::filesystem::path& socket) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        while (!std::filesystem::exists(socket) && std::chrono::steady_clock::now() < deadline) {
            for (const auto& process : processes_) {
                if (process->poll()) {
                    processes_.clear();
                    return false;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return std::filesystem::exists(socket);
    }

    // The graph, its session manager and its PulseAudio service, each in this server's folder: nothing
    // inherited from the desktop's session (its PipeWire, its bus) is reached. The configuration
    // (tests/sound-server/) opens no device. Modules are loaded through the service once it listens.
    bool startPipeWire() {
        ChildProcessOptions options;
        const std::string folder = folder_.path().string();
        const std::filesystem::path state = folder_.path() / "state";
        std::error_code ignored;
        std::filesystem::create_directories(state, ignored);
        options.environment = {{"HOME", folder},
                               {"XDG_RUNTIME_DIR", folder},
                               {"PIPEWIRE_RUNTIME_DIR", folder},
                               {"PIPEWIRE_REMOTE", "pipewire-0"},
                               {"PULSE_RUNTIME_PATH", folder},
                               {"XDG_STATE_HOME", state.string()},
                               {"XDG_CONFIG_HOME", (test::fixturesFolder().parent_path() / "sound-server").string()},
                               {"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + folder + "/no-bus"}};
        if (!launch("pipewire", {}, options) || !waitForSocket(folder_.path() / "pipewire-0") ||
            !launch("wireplumber", {}, options) || !launch("pipewire-pulse", {}, options) || !waitForSocket(socket_)) {
            kill();
            return false;
        }
        for (const std::string& module : modules_) {
            std::vector<std::string> words;
            for (std::size_t from = 0; from < module.size();) {
                const std::size_t space = module.find(' ', from);
                const std::size_t to = space == std::string::npos ? module.size() : space;
                if (to > from) {
                    words.push_back(module.substr(from, to - from));
                }
                from = to + 1;
            }
            const std::string name = words.front();
            words.erase(words.begin());
            if (!loadModule(name, words)) {
                kill();
                return false;
            }
        }
        settleDefault();
        return running();
    }

    testing::TemporaryFolder folder_{"sound-server"};
    SoundServerKind kind_;
    std::vector<std::string> modules_;
    std::vector<std::string> daemonOptions_;
    std::filesystem::path socket_;
    // The processes in the order they started; the last is the one the clients talk to.
    std::vector<std::unique_ptr<ChildProcess>> processes_;
};

} // namespace zav::test_audio
