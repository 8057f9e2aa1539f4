/*
 * Keeps a test run's files apart in one temporary folder, made on the first request and shared by
 * later ones. The environment is read once, so markAsTestRun has no effect after the first
 * isTestRun. Removal does nothing when no folder was made, and ignores errors.
 */
#include "platform/TestRun.h"

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <string>
#include <system_error>
#include <unistd.h>

namespace zav {
namespace {

std::once_flag folderOnce;
std::filesystem::path folder;
bool folderMade = false;

std::filesystem::path makeFolder() {
    std::error_code error;
    std::filesystem::path temporary = std::filesystem::temp_directory_path(error);
    if (error || temporary.empty()) {
        temporary = "/tmp";
    }
    std::string pattern =
        (temporary / ("zav-test-run-" + std::to_string(static_cast<long long>(::getpid())) + "-XXXXXX"))
            .string();
    // mkdtemp writes the chosen name over the X's in pattern, which is then the real path. After a
    // throw, call_once stays open and the next testRunFolder tries again.
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::system_error(errno, std::generic_category(), "Cannot create the test-run folder");
    }
    folderMade = true;
    return std::filesystem::path(pattern);
}

} // namespace

bool isTestRun() {
    static const bool value = std::getenv(kTestRunVariable) != nullptr;
    return value;
}

std::filesystem::path testRunFolder() {
    std::call_once(folderOnce, [] { folder = makeFolder(); });
    return folder;
}

void markAsTestRun() {
    ::setenv(kTestRunVariable, "1", 1);
}

void removeTestRunFolder() {
    if (folderMade) {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
}

} // namespace zav
