#pragma once

// A PipeWire of one test's own with its PulseAudio service, in a temporary folder as its runtime folder:
// pipewire, wireplumber (the policy that moves streams when a sink goes) and pipewire-pulse, on a session
// bus of their own (dbus-run-session), ended together. Its PulseAudio address goes into PULSE_SERVER.

#include "TemporaryFolder.h"
#include "platform/ChildProcess.h"

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace zav::test_audio {

class PrivatePipeWireServer {
public:
    PrivatePipeWireServer() { start(); }
    ~PrivatePipeWireServer() { process_.reset(); }
    PrivatePipeWireServer(const PrivatePipeWireServer&) = delete;
    PrivatePipeWireServer& operator=(const PrivatePipeWireServer&) = delete;

    bool running() const { return process_ && answers_; }
    std::string address() const { return "unix:" + (folder_.path() / "pulse" / "native").string(); }

    // Runs `pactl` against this server's PulseAudio service; its standard output, none when it failed.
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
    std::optional<std::string> loadModule(const std::string& name, const std::vector<std::string>& arguments) const {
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
    // The sinks as `pactl list short sinks` names them.
    std::string sinks() const { return pactl({"list", "short", "sinks"}).value_or(""); }

private:
    void start() {
        ChildProcessOptions options;
        options.ownProcessGroup = true;
        for (const char* name : {"HOME", "XDG_RUNTIME_DIR", "XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_DATA_HOME"}) {
            options.environment.emplace_back(name, folder_.path().string());
        }
        options.environment.emplace_back("PIPEWIRE_RUNTIME_DIR", folder_.path().string());
        options.environment.emplace_back("PULSE_RUNTIME_PATH", (folder_.path() / "pulse").string());
        try {
            process_ = std::make_unique<ChildProcess>(
                "dbus-run-session",
                std::vector<std::string>{"--", "sh", "-c",
                                         "pipewire & while [ ! -S \"$XDG_RUNTIME_DIR/pipewire-0\" ]; do sleep 0.05; "
                                         "done; wireplumber & exec pipewire-pulse"},
                options);
        } catch (const std::exception&) {
            process_.reset();
            return;
        }
        // Up once its PulseAudio service answers with the policy's default in place (the Dummy Output at
        // first); the limit is for one that hangs, also on a loaded machine.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        while (std::chrono::steady_clock::now() < deadline) {
            if (process_->poll()) {
                process_.reset();
                return;
            }
            if (std::filesystem::exists(folder_.path() / "pulse" / "native") &&
                pactl({"info"}).value_or("").find("Default Sink: auto_null") != std::string::npos) {
                answers_ = true;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }

    testing::TemporaryFolder folder_{"pipewire"};
    std::unique_ptr<ChildProcess> process_;
    bool answers_ = false;
};

} // namespace zav::test_audio
