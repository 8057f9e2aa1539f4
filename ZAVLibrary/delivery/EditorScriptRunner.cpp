/*
 * Runs one script in an editor through an osascript child process and turns what happens into a
 * ScriptOutcome. runEditorScript puts the script on disk, checks the addressed process, starts the
 * child, polls it on the context's clock and, once it has ended well, reads the result file. The
 * child's standard error serves just to explain a failed run. The result has to be read before the
 * two files are removed, and a child that hasn't ended is destroyed before an outcome is returned.
 */
#include "delivery/EditorScriptRunner.h"

#include "platform/ChildProcess.h"
#include "platform/MainQueue.h"
#include "platform/Utf8.h"
#include "search/SearchText.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <stdexcept>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <utility>
#include <vector>

namespace zav {
namespace {

constexpr std::size_t kLargestResult = std::size_t{1} << 20;
constexpr std::size_t kErrorCharacters = 180;
constexpr int kTerminationChecks = 20;
constexpr double kPollSeconds = 0.1;
constexpr double kTerminationPollSeconds = 0.05;

constexpr const char* kEditorClosed = "The editor closed. Open it and try Direct Drop again.";
constexpr const char* kAutomationRefused =
    "Allow ZAV Vorlek to control After Effects in the system's privacy settings, or drag sounds into "
    "After Effects.";

std::string systemText(int error) {
    return std::generic_category().message(error);
}

// Writes `text` to a fresh temporary file beside `file` and moves it into place, never over a file that
// is already there. The failure's text for the user, or none.
std::optional<std::string> writeScriptFile(const std::filesystem::path& file, std::string_view text) {
    const auto failed = [&file](int error) {
        return std::optional<std::string>("The script " + file.filename().string() +
                                          " could not be written: " + systemText(error) + ".");
    };
    // The temporary name lies in the target's own folder because a rename or hard link works only
    // within one file system. mkostemp replaces the X characters in this string, so later steps
    // use the real name.
    std::string temporary = (file.parent_path() / ("." + file.filename().string() + ".tmp-XXXXXX")).string();
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        return failed(errno);
    }
    std::size_t written = 0;
    int error = 0;
    while (written < text.size()) {
        const ssize_t count = ::write(fd, text.data() + written, text.size() - written);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        // A write may take just part of the text, so the loop goes on from `written`. A count of
        // zero sets no errno and could keep the loop turning forever, so it is turned into EIO.
        if (count <= 0) {
            error = count < 0 ? errno : EIO;
            break;
        }
        written += static_cast<std::size_t>(count);
    }
    // The bytes are forced to disk first, so that the final name doesn't appear ahead of its
    // content.
    if (error == 0 && ::fsync(fd) != 0) {
        error = errno;
    }
    if (::close(fd) != 0 && error == 0) {
        error = errno;
    }
    if (error == 0 &&
        ::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, file.c_str(), RENAME_NOREPLACE) != 0) {
        error = errno;
        // A file system without the no-replace rename: a hard link refuses an existing name just as well.
        if ((error == EINVAL || error == ENOSYS) && ::link(temporary.c_str(), file.c_str()) == 0) {
            error = 0;
        }
    }
    ::unlink(temporary.c_str()); // gone after the rename; the leftover after a link or a failure
    if (error != 0) {
        return failed(error);
    }
    return std::nullopt;
}

void removeQuietly(const std::filesystem::path& file) {
    ::unlink(file.c_str());
}

// The standard error of a failed run as the sentence for the user.
std::string failureText(const std::string& standardError, const SpotTarget& target) {
    // Output that isn't well-formed UTF-8 is dropped whole and treated like silence, which leads
    // to the target's `refused` text.
    const std::string decoded =
        wellFormedUtf8(standardError) == standardError ? standardError : std::string();
    const std::string trimmed = trimmedWhitespaceAndNewlines(decoded);
    if (target.id == SpotTarget::afterEffects().id && trimmed.find("(-1743)") != std::string::npos) {
        return kAutomationRefused;
    }
    if (trimmed.empty()) {
        return target.refused;
    }
    // The limit counts characters, not bytes, and the cut falls at the end of the 180th. The views
    // point into `trimmed`, which makes the pointer difference a byte offset: with 200 two-byte
    // characters, the last one kept starts at byte 358 and the text is cut at 360.
    const std::vector<std::string_view> characters = searchCharacters(trimmed);
    if (characters.size() <= kErrorCharacters) {
        return trimmed;
    }
    const std::string_view last = characters[kErrorCharacters - 1];
    return trimmed.substr(0, static_cast<std::size_t>(last.data() + last.size() - trimmed.data()));
}

std::string timeoutText(const SpotTarget& target, double timeout) {
    // Shown as whole seconds, cut and not rounded: 12.9 gives "12s", a negative time-out "0s". The
    // upper bound keeps the value inside long long.
    const double whole = std::clamp(std::trunc(timeout), 0.0, 1e15);
    return target.label + " did not respond in " + std::to_string(static_cast<long long>(whole)) +
           "s \u2014 " + target.stuckAdvice;
}

// Whether the process `pid` is still the editor addressed as `appName`.
bool isStillTheEditor(const Workspace* workspace, std::int32_t pid, const SpotTarget& target,
                      const std::string& appName) {
    if (workspace == nullptr) {
        return false;
    }
    for (const RunningApplication& application : workspace->runningApplications()) {
        if (application.pid != pid) {
            continue;
        }
        // The first entry with this pid decides. Being the right kind of editor isn't enough: its
        // name must also be the one the script will address, and an application without a name is
        // compared by the target's fallback.
        const std::optional<std::string> name =
            application.localizedName.empty() ? std::nullopt : std::optional(application.localizedName);
        return !application.terminated && target.isProcess(name, application.bundleIdentifier) &&
               name.value_or(target.fallbackAppName) == appName;
    }
    return false;
}

} // namespace

std::string appleScriptQuoted(std::string_view text) {
    // Backslashes go first; the other way round, those added before quotes would be doubled as
    // well and the quote would end the literal. The input a"b becomes "a\"b", and a\b becomes
    // "a\\b".
    std::string doubled;
    doubled.reserve(text.size() + 2);
    for (const char c : text) {
        doubled += c;
        if (c == '\\') {
            doubled += '\\';
        }
    }
    std::string quoted = "\"";
    for (const char c : doubled) {
        if (c == '"') {
            quoted += '\\';
        }
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

std::string editorScriptCommand(std::string_view appName, const std::filesystem::path& scriptFile) {
    return "tell application " + appleScriptQuoted(appName) + " to DoScriptFile POSIX file " +
           appleScriptQuoted(scriptFile.string());
}

std::filesystem::path osascriptExecutable(const SpotContext& context) {
    if (!context.osascript.empty()) {
        return context.osascript;
    }
    if (const char* override = std::getenv("ZAV_OSASCRIPT"); override != nullptr && *override != '\0') {
        return override;
    }
    return "/usr/bin/osascript";
}

std::optional<nlohmann::json> readScriptResult(const std::filesystem::path& file) {
    // O_NOFOLLOW refuses a symbolic link as the last path component, and O_NONBLOCK keeps the open
    // from waiting on a pipe without a writer. The checks then go through the descriptor, so they
    // concern the same file that is read.
    const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return std::nullopt;
    }
    struct stat info {};
    std::string bytes;
    bool usable = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
                  static_cast<std::uint64_t>(info.st_size) <= kLargestResult;
    if (usable) {
        // One byte past the limit tells a file that grew since fstat.
        bytes.resize(kLargestResult + 1);
        std::size_t got = 0;
        while (got < bytes.size()) {
            const ssize_t count = ::read(fd, bytes.data() + got, bytes.size() - got);
            if (count < 0 && errno == EINTR) {
                continue;
            }
            if (count < 0) {
                usable = false;
            }
            if (count <= 0) {
                break;
            }
            got += static_cast<std::size_t>(count);
        }
        usable = usable && got <= kLargestResult;
        bytes.resize(std::min(got, kLargestResult));
    }
    ::close(fd);
    if (!usable) {
        return std::nullopt;
    }
    // With exceptions off, broken JSON comes back as a discarded value, which isn't an object
    // either, so one test refuses both.
    nlohmann::json parsed = nlohmann::json::parse(bytes, nullptr, false);
    if (!parsed.is_object()) {
        return std::nullopt;
    }
    return parsed;
}

Task<ScriptOutcome> runEditorScript(SpotContext context, std::string script, std::filesystem::path scriptFile,
                                    std::filesystem::path resultFile, SpotTarget target, std::string appName,
                                    std::optional<std::int32_t> pid, double timeout) {
    if (context.clock == nullptr) {
        throw std::invalid_argument("runEditorScript needs a clock");
    }
    MainQueue& clock = *context.clock;
    const auto removeBoth = [&scriptFile, &resultFile] {
        removeQuietly(scriptFile);
        removeQuietly(resultFile);
    };

    // Nothing is removed on this path, since a failed write may mean that `scriptFile` was there
    // before and isn't this run's to delete.
    if (auto error = writeScriptFile(scriptFile, script)) {
        co_return ScriptOutcome::failed(std::move(*error));
    }
    const std::vector<std::string> arguments{"-e", editorScriptCommand(appName, scriptFile)};
    ChildProcessOptions options;
    options.captureStandardError = true;
    // Whatever the runner starts ends with it on a time-out or a cancellation.
    options.ownProcessGroup = true;

    // Asked after the script is written, because an editor can quit in the meantime. With a pid
    // but no workspace the answer is no, and the run doesn't start.
    if (pid && !isStillTheEditor(context.workspace, *pid, target, appName)) {
        removeBoth();
        co_return ScriptOutcome::failed(kEditorClosed);
    }

    std::unique_ptr<ChildProcess> child;
    std::string launchError;
    try {
        child = std::make_unique<ChildProcess>(osascriptExecutable(context), arguments, options);
    } catch (const std::system_error& error) {
        launchError = "The script could not be started: " + error.code().message() + ".";
    }
    if (!child) {
        removeBoth();
        co_return ScriptOutcome::failed(std::move(launchError));
    }

    // A NaN time-out counts as zero, and the bounds keep the conversion to clock ticks from
    // overflowing: in nanoseconds, 1e9 s is 1e18, below the 64-bit limit of about 9.2e18.
    const double boundedTimeout = std::clamp(std::isnan(timeout) ? 0.0 : timeout, 0.0, 1e9);
    const auto deadline = clock.now() + std::chrono::duration_cast<MainQueue::Clock::duration>(
                                            MainQueue::Seconds(boundedTimeout));
    std::optional<ChildProcessResult> ended;
    bool timedOut = false;
    bool cancelled = false;
    std::string waitError;
    try {
        // One poll comes before the first sleep and one after each sleep, ahead of the deadline
        // test. A child that ends during the last sleep still counts as ended, and a time-out of
        // zero still gets one look.
        ended = child->poll();
        while (!ended && clock.now() < deadline) {
            co_await sleepFor(clock, MainQueue::Seconds(kPollSeconds));
            ended = child->poll();
        }
        if (!ended) {
            // The flag stays set even if the child ends within the grace period of 20 checks, 0.05
            // s apart, so a finish in that second is still reported as a time-out.
            timedOut = true;
            child->sendSignal(SIGTERM);
            for (int check = 0; check < kTerminationChecks && !ended; ++check) {
                co_await sleepFor(clock, MainQueue::Seconds(kTerminationPollSeconds));
                ended = child->poll();
            }
        }
    } catch (const CancellationError&) {
        cancelled = true;
    } catch (const std::system_error& error) {
        waitError = "The script run could not be watched: " + error.code().message() + ".";
    }
    if (!ended) {
        child.reset(); // a child still running is killed and reaped here
    }

    // Cancellation is tested first, as it can also strike in the grace period, when `timedOut` is
    // set too. Past these three tests `ended` is sure to hold a value, which the exit check relies
    // on.
    if (cancelled) {
        removeBoth();
        co_return ScriptOutcome::failed(CancellationError().what());
    }
    if (!waitError.empty()) {
        removeBoth();
        co_return ScriptOutcome::failed(std::move(waitError));
    }
    if (timedOut) {
        removeBoth();
        co_return ScriptOutcome::failed(timeoutText(target, timeout));
    }
    if (!ended->succeeded()) {
        removeBoth();
        co_return ScriptOutcome::failed(failureText(ended->standardError, target));
    }
    std::optional<nlohmann::json> output = readScriptResult(resultFile);
    removeBoth();
    if (!output) {
        co_return ScriptOutcome::failed(target.ranNothing);
    }
    co_return ScriptOutcome::output(std::move(*output));
}

} // namespace zav
