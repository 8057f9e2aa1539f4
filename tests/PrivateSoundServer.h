#pragma once

// A PulseAudio daemon of one test's own, in a temporary folder with its own socket, so that the test can
// take sinks away, add them, change the default or kill the server without touching another test's
// sound. Its address goes into PULSE_SERVER for the code under test (and for `parec`).

#include "TemporaryFolder.h"
#include "platform/ChildProcess.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace zav::test_audio {

class PrivateSoundServer {
public:
    // `modules`: the arguments of each module loaded at start (a sink, a source), after the socket.
    explicit PrivateSoundServer(std::vector<std::string> modules = {
                                    "module-null-sink sink_name=zav_private_sink rate=48000 channels=2"})
        : modules_(std::move(modules))
        , socket_(folder_.path() / "native") {
        start();
    }
    ~PrivateSoundServer() { kill(); }
    PrivateSoundServer(const PrivateSoundServer&) = delete;
    PrivateSoundServer& operator=(const PrivateSoundServer&) = delete;

    // Starts the daemon (again) and waits for its socket; false when it did not come up.
    bool start() {
        ChildProcessOptions options;
        for (const char* name : {"HOME", "XDG_RUNTIME_DIR", "XDG_CONFIG_HOME", "PULSE_RUNTIME_PATH", "PULSE_STATE_PATH"}) {
            options.environment.emplace_back(name, folder_.path().string());
        }
        std::vector<std::string> arguments{"-n",           "--daemonize=no",       "--exit-idle-time=-1",
                                           "--use-pid-file=no", "--realtime=no",   "--high-priority=no",
                                           "-L", "module-native-protocol-unix auth-anonymous=1 socket=" + socket_.string()};
        for (const std::string& module : modules_) {
            arguments.push_back("-L");
            arguments.push_back(module);
        }
        try {
            process_ = std::make_unique<ChildProcess>("pulseaudio", arguments, options);
        } catch (const std::exception&) {
            process_.reset();
            return false;
        }
        // The socket comes once the daemon listens; a daemon that ends has failed to start. The limit is
        // for one that hangs, also on a loaded machine.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        while (!std::filesystem::exists(socket_) && std::chrono::steady_clock::now() < deadline) {
            if (process_->poll()) {
                process_.reset();
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return running();
    }

    // Kills the daemon at once, as a crash would.
    void kill() {
        process_.reset();
        std::error_code ignored;
        std::filesystem::remove(socket_, ignored);
    }

    // Stops or resumes the daemon (SIGSTOP, SIGCONT): a server that does not answer.
    void pause(bool paused) {
        if (process_) {
            process_->sendSignal(paused ? SIGSTOP : SIGCONT);
        }
    }

    bool running() const { return process_ && std::filesystem::exists(socket_); }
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
        std::vector<std::string> words{"load-module", name};
        words.insert(words.end(), arguments.begin(), arguments.end());
        auto index = pactl(words);
        if (index) {
            while (!index->empty() && (index->back() == '\n' || index->back() == ' ')) {
                index->pop_back();
            }
        }
        return index;
    }
    bool unloadModule(const std::string& index) const { return pactl({"unload-module", index}).has_value(); }
    bool setDefaultSink(const std::string& sink) const { return pactl({"set-default-sink", sink}).has_value(); }

private:
    testing::TemporaryFolder folder_{"sound-server"};
    std::vector<std::string> modules_;
    std::filesystem::path socket_;
    std::unique_ptr<ChildProcess> process_;
};

} // namespace zav::test_audio
