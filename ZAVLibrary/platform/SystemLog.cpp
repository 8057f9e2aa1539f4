/*
 * Sends messages to syslog and stderr, and appends lines to plain-text log files. A message is
 * first flattened to one line, then goes to syslog and, when wanted, to stderr under its own
 * mutex. A file line first gets its folder, then passes the size check, a possible rename and the
 * append, all under a second mutex. Both paths swallow exceptions, so a caller gets no sign of a
 * lost line.
 */
#include "platform/SystemLog.h"

#include "platform/Places.h"
#include "platform/TestRun.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <syslog.h>
#include <system_error>
#include <unistd.h>

namespace zav {
namespace {

std::mutex& stderrMutex() {
    static std::mutex mutex;
    return mutex;
}

std::mutex& fileMutex() {
    static std::mutex mutex;
    return mutex;
}

int syslogPriority(LogLevel level) {
    switch (level) {
    case LogLevel::debug:
        return LOG_DEBUG;
    case LogLevel::info:
        return LOG_INFO;
    case LogLevel::notice:
        return LOG_NOTICE;
    case LogLevel::error:
        return LOG_ERR;
    case LogLevel::fault:
        return LOG_CRIT;
    }
    return LOG_NOTICE;
}

// Only the variable's presence counts: an empty ZAV_LOG_STDERR also turns the copy on in a test
// run.
bool stderrWanted() {
    return !isTestRun() || std::getenv("ZAV_LOG_STDERR") != nullptr;
}

// write may take only part of the bytes, so the loop drops what was taken and goes on. A signal's
// interruption is retried; another error abandons the rest.
void writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

} // namespace

std::string_view logCategoryName(LogCategory category) {
    switch (category) {
    case LogCategory::diagnostics:
        return "diagnostics";
    case LogCategory::audit:
        return "audit";
    case LogCategory::formats:
        return "formats";
    case LogCategory::projects:
        return "projects";
    case LogCategory::mcp:
        return "mcp";
    }
    return "diagnostics";
}

std::string formatLogLine(LogCategory category, std::string_view text) {
    std::string line = "[com.zavlib.mac:";
    line += logCategoryName(category);
    line += "] ";
    for (const char c : text) {
        line.push_back(c == '\n' || c == '\r' ? ' ' : c);
    }
    return line;
}

void systemLog(LogCategory category, LogLevel level, std::string_view text) {
    try {
        const std::string line = formatLogLine(category, text);
        static std::once_flag opened;
        // openlog keeps the name's pointer, so it must outlive all later syslog calls, as a
        // literal does.
        std::call_once(opened, [] { ::openlog("zav-library", LOG_PID | LOG_NDELAY, LOG_USER); });
        ::syslog(syslogPriority(level), "%s", line.c_str());
        if (stderrWanted()) {
            // Held across all three calls, so another thread's message cannot land between the
            // text and its line break.
            const std::lock_guard lock(stderrMutex());
            std::fwrite(line.data(), 1, line.size(), stderr);
            std::fputc('\n', stderr);
            std::fflush(stderr);
        }
    } catch (...) {
        // Out of memory while logging: nothing sensible is left to do.
    }
}

std::filesystem::path logsFolder() {
    if (isTestRun()) {
        return testRunFolder() / "Logs";
    }
    return xdgStateHome() / "ZAV-Library" / "logs";
}

void appendLogLine(std::string_view fileName, std::string_view line) {
    try {
        const std::filesystem::path folder = logsFolder();
        std::error_code ignored;
        if (!std::filesystem::is_directory(folder, ignored)) {
            // The logs name the user's sounds: their folders are the user's alone.
            std::filesystem::create_directories(folder.parent_path().parent_path(), ignored);
            ::mkdir(folder.parent_path().c_str(), 0700);
            ::mkdir(folder.c_str(), 0700);
        }
        std::string text(line);
        text.push_back('\n');
        // Covers the size check as well as the write: otherwise two threads could both rename, and
        // the second would replace the full ".1" with a nearly empty file.
        const std::lock_guard lock(fileMutex());
        const std::filesystem::path file = folder / fileName;
        if (fileName == "quick-search.log" || fileName == "memory.log") {
            // These two grow for the life of an installation: past the limit the file becomes ".1"
            // (replacing the older one) and a new file starts.
            const auto size = std::filesystem::file_size(file, ignored);
            // The size includes the line break: 999,990 bytes plus 10 stays, plus 11 rotates. A
            // missing file sets the error and skips this.
            if (!ignored && size + text.size() > kRotatedLogLimit) {
                std::filesystem::path older = file;
                older += ".1";
                std::filesystem::rename(file, older, ignored);
            }
            ignored.clear();
        }
        // Opened after the rename, so that O_CREAT starts the new file instead of appending to the
        // old one.
        const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (fd < 0) {
            return;
        }
        writeAll(fd, text);
        ::close(fd);
    } catch (...) {
        // Logging never fails its caller.
    }
}

} // namespace zav
