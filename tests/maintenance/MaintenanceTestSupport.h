#pragma once

#include "TemporaryFolder.h"

#include "maintenance/Fs.h"
#include "maintenance/SoundCentralization.h"
#include "platform/TestRun.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <sstream>
#include <stdexcept>
#include <utility>
#include <string>
#include <system_error>
#include <unistd.h>

namespace zav::testing {

// A folder in memory where the system has one (syncs cost nothing there), else the test run's folder:
// for tests that repeat a whole run hundreds of times.
inline std::filesystem::path memoryBackedFolder() {
    std::error_code error;
    if (std::filesystem::is_directory("/dev/shm", error) && ::access("/dev/shm", W_OK | X_OK) == 0) {
        return "/dev/shm";
    }
    return testRunFolder();
}

inline void writeBytes(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    if (!out) {
        throw std::runtime_error("could not write " + path.string());
    }
}

// The whole file in one read into a string of its size ("" when it cannot be opened): the fault tests
// read megabytes of sound after every one of hundreds of runs.
inline std::string readBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) {
        return {};
    }
    std::string bytes(static_cast<std::size_t>(std::max<std::streamoff>(in.tellg(), 0)), '\0');
    in.seekg(0);
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return bytes;
}

// Noise bytes standing in for a sound's content: every sound of a fixture differs from the others.
// Made once per size and seed: the fault tests build the same fixture for each of hundreds of runs.
inline std::string noiseBytes(std::size_t size, unsigned seed) {
    static std::mutex madeLock;
    static std::map<std::pair<std::size_t, unsigned>, std::string> made;
    std::lock_guard lock(madeLock);
    const auto [found, fresh] = made.try_emplace({size, seed});
    if (!fresh) {
        return found->second;
    }
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i + 4 <= size; i += 4) {
        const std::uint32_t value = random();
        std::memcpy(bytes.data() + i, &value, 4);
    }
    for (std::size_t i = size - size % 4; i < size; ++i) {
        bytes[i] = static_cast<char>(random() & 0xFF);
    }
    found->second = bytes;
    return bytes;
}

// The real file system with a counter of calls; the call numbered `failAt` (from 1) fails with `error`,
// and `onCall` runs before every call with its number.
class FaultyFs final : public Fs {
public:
    int failAt = 0;
    int error = EIO;
    std::function<void(int)> onCall;
    // Run after the real call succeeded, to change the world at that moment.
    std::function<void(const std::filesystem::path& from, const std::filesystem::path& to)> afterCopy;
    std::function<void(const std::filesystem::path& from, const std::filesystem::path& to)> afterRename;
    std::function<void(const std::filesystem::path&)> afterOpen;
    std::set<std::filesystem::path> unlistable;  // listing these fails with EACCES
    std::set<std::filesystem::path> undeletable; // canDelete answers false
    mutable std::atomic<int> calls = 0;

    Attributes lstat(const std::filesystem::path& path) const override {
        step(path);
        return Fs::system().lstat(path);
    }
    Attributes stat(const std::filesystem::path& path) const override {
        step(path);
        return Fs::system().stat(path);
    }
    std::unique_ptr<Reader> openRead(const std::filesystem::path& path) const override {
        step(path);
        auto reader = Fs::system().openRead(path);
        if (afterOpen) {
            afterOpen(path);
        }
        return reader;
    }
    void copyFile(const std::filesystem::path& from, const std::filesystem::path& to) const override {
        step(to);
        Fs::system().copyFile(from, to);
        if (afterCopy) {
            afterCopy(from, to);
        }
    }
    void sync(const std::filesystem::path& path) const override {
        step(path);
        Fs::system().sync(path);
    }
    void renameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to) const override {
        step(to);
        Fs::system().renameNoReplace(from, to);
        if (afterRename) {
            afterRename(from, to);
        }
    }
    void unlink(const std::filesystem::path& path) const override {
        step(path);
        Fs::system().unlink(path);
    }
    void createFolders(const std::filesystem::path& path) const override {
        step(path);
        Fs::system().createFolders(path);
    }
    void removeFolder(const std::filesystem::path& path) const override {
        step(path);
        Fs::system().removeFolder(path);
    }
    std::vector<std::string> list(const std::filesystem::path& folder) const override {
        step(folder);
        if (unlistable.contains(folder)) {
            throw std::filesystem::filesystem_error("opendir", folder,
                                                    std::error_code(EACCES, std::generic_category()));
        }
        return Fs::system().list(folder);
    }
    std::optional<std::filesystem::path> realPath(const std::filesystem::path& path) const override {
        const int number = ++calls;
        if (onCall) {
            onCall(number);
        }
        return number == failAt ? std::nullopt : Fs::system().realPath(path);
    }
    void writeAtomically(const std::filesystem::path& path, std::string_view bytes) const override {
        step(path);
        Fs::system().writeAtomically(path, bytes);
    }
    bool canDelete(const std::filesystem::path& path) const override {
        step(path);
        return !undeletable.contains(path) && Fs::system().canDelete(path);
    }

private:
    void step(const std::filesystem::path& path) const {
        const int number = ++calls;
        if (onCall) {
            onCall(number);
        }
        if (number == failAt) {
            throw std::filesystem::filesystem_error("injected", path,
                                                    std::error_code(error, std::generic_category()));
        }
    }
};

} // namespace zav::testing
