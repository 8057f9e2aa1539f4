#pragma once

#include "DeliveryTestSupport.h"
#include "delivery/SpotTarget.h"
#include "platform/ManualMainQueue.h"
#include "platform/Task.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

namespace zav {

// Results read as their sentences in test failures.
inline void PrintTo(const SpotResult& result, std::ostream* out) {
    *out << "{ok " << result.ok << ", \"" << result.message << "\", unsupported " << result.unsupported << "}";
}

} // namespace zav

namespace zav::testing {

// A stand-in for osascript that runs no editor. It takes the script file from the command text, keeps a
// copy of the script ("seen.jsx") and the command ("command.txt") and its process id ("pid") beside
// itself, and then, for each line "//FAKE <sound file> <result file>" of the script, does what the lines
// of that sound file say:
//   write <text>    writes <text> to the result file
//   say <text>      prints <text> to standard error
//   blank           prints only spaces and line breaks to standard error
//   bytes           prints bytes that are not UTF-8 to standard error
//   exit <n>        ends with status n
//   sleep <s>       sleeps
//   ignore-term     ignores the request to terminate from here on
inline constexpr const char* kFakeOsascript = R"SH(#!/bin/sh
here=$(dirname "$0")
printf '%s' "$2" > "$here/command.txt"
echo $$ > "$here/pid"
script=$(printf '%s' "$2" | sed -n 's/^tell application ".*" to DoScriptFile POSIX file "\(.*\)"$/\1/p')
[ -f "$script" ] || { echo "no script at $script" >&2; exit 9; }
cp "$script" "$here/seen.jsx"
grep '^//FAKE ' "$script" | {
    while read -r marker sound out; do
        while read -r verb rest; do
            case "$verb" in
                write) printf '%s' "$rest" > "$out" ;;
                say) printf '%s\n' "$rest" >&2 ;;
                blank) printf '   \n\t \n' >&2 ;;
                bytes) printf 'bad \377\376 bytes\n' >&2 ;;
                exit) exit "$rest" ;;
                sleep) sleep "$rest" ;;
                ignore-term) trap '' TERM ;;
            esac
        done < "$sound"
    done
}
exit $?
)SH";

// A folder with the fake, a resources folder for templates and an empty folder for the run's files.
class FakeEditor {
public:
    FakeEditor()
        : folder_("spot") {
        std::filesystem::create_directories(folder_ / "bin");
        std::filesystem::create_directories(folder_ / "resources");
        std::filesystem::create_directories(folder_ / "run");
        writeText(osascript(), kFakeOsascript);
        std::filesystem::permissions(osascript(), std::filesystem::perms::owner_all);
        workspace.applications.push_back(
            application("Adobe After Effects 2026", std::string("com.adobe.AfterEffects.application"), 4242));
    }

    std::filesystem::path osascript() const { return folder_ / "bin" / "osascript"; }
    std::filesystem::path resources() const { return folder_ / "resources"; }
    std::filesystem::path runFolder() const { return folder_ / "run"; }
    std::filesystem::path seenScript() const { return folder_ / "bin" / "seen.jsx"; }
    std::filesystem::path commandFile() const { return folder_ / "bin" / "command.txt"; }
    std::filesystem::path pidFile() const { return folder_ / "bin" / "pid"; }
    const std::filesystem::path& folder() const { return folder_.path(); }

    SpotContext context() {
        SpotContext context;
        context.clock = &main;
        context.workspace = &workspace;
        context.resources = resources();
        context.temporaryFolder = runFolder();
        context.osascript = osascript();
        return context;
    }

    // A template whose every job tells the fake what to do through its sound file.
    void writeTemplate(const std::string& name, const std::string& extra = "") {
        writeText(resources() / (name + ".jsx"), "//FAKE ###PATH### ###OUT###\n" + extra);
    }

    // A "sound" whose lines are the fake's actions for its job.
    std::filesystem::path job(const std::string& name, const std::string& actions) {
        const std::filesystem::path file = folder_ / (name + ".actions");
        writeText(file, actions + "\n");
        return file;
    }

    std::vector<std::string> runFiles() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(runFolder())) {
            names.push_back(entry.path().filename().string());
        }
        return names;
    }

    bool fakeRan() const { return std::filesystem::exists(commandFile()); }

    static std::string read(const std::filesystem::path& file) {
        std::ifstream in(file, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // Runs `task` on the main queue, moving the virtual clock 0.1 s for every `realPause` of real time
    // while it waits: a child that ends at once is seen long before any time-out, and a time-out of 25 s
    // passes in 250 steps. `during` is called between the steps.
    template <class T>
    T drive(Task<T> task, std::chrono::milliseconds realPause = std::chrono::milliseconds(40),
            const std::type_identity_t<std::function<void(Job<T>&)>>& during = {}) {
        Job<T> job = spawn(main, std::move(task));
        for (int step = 0; step < 20000 && !job.isDone(); ++step) {
            main.runPending();
            if (job.isDone()) {
                break;
            }
            if (during) {
                during(job);
            }
            std::this_thread::sleep_for(realPause);
            main.runPending();
            if (!job.isDone()) {
                main.advance(0.1);
            }
        }
        main.runUntil([&job] { return job.isDone(); });
        return job.result();
    }

    ManualMainQueue main;
    FakeWorkspace workspace;

private:
    TemporaryFolder folder_;
};

} // namespace zav::testing
