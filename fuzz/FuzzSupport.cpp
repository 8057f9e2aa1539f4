#include "FuzzSupport.h"

#include "FuzzEntries.h"
#include "platform/TestRun.h"

#include <cstdio>
#include <cstdlib>
#include <stdlib.h>
#include <string>
#include <system_error>

namespace zav::fuzz {

namespace fs = std::filesystem;

std::string_view textOf(std::span<const std::uint8_t> bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

[[noreturn]] void brokenPromise(const char* what) {
    std::fprintf(stderr, "broken promise: %s\n", what);
    std::abort();
}

const fs::path& scratch() {
    static const fs::path folder = [] {
        std::string pattern = "/dev/shm/zav-fuzz-XXXXXX";
        if (::mkdtemp(pattern.data()) != nullptr) {
            return fs::path(pattern);
        }
        fs::path made = testRunFolder() / "fuzz";
        fs::create_directories(made);
        return made;
    }();
    // Registered after the folder's own destructor, so it runs before it.
    static const bool removedAtExit = [] {
        return std::atexit([] {
                   std::error_code error;
                   fs::remove_all(folder, error);
               }) == 0;
    }();
    (void)removedAtExit;
    return folder;
}

void writePlainly(const fs::path& file, std::string_view bytes) {
    std::FILE* out = std::fopen(file.c_str(), "wb");
    if (out == nullptr) {
        brokenPromise("cannot write to the scratch folder");
    }
    if (!bytes.empty()) { // an empty view may hold no pointer at all
        std::fwrite(bytes.data(), 1, bytes.size(), out);
    }
    std::fclose(out);
}

fs::path scratchFile(std::string_view name, std::span<const std::uint8_t> bytes) {
    const fs::path file = scratch() / std::string(name);
    writePlainly(file, textOf(bytes));
    return file;
}

void prepareProcess() {
    // Before anything asks isTestRun (which keeps its first answer): quiet logs, private folders.
    markAsTestRun();
    std::atexit([] { removeTestRunFolder(); });
}

} // namespace zav::fuzz
