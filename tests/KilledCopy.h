#pragma once

#include "PartialFileNames.h"
#include "platform/StateFiles.h"
#include "platform/Uuid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <string_view>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace zav::test {

// Another process at work on what the test looks at: `work` runs in a child process and makes what it
// holds, then calls `answer` with the paths of it (no line breaks in them) while it still holds it all.
// With `Ending::killed` the child is killed with SIGKILL right there, as a kill in the middle of a write
// does; with `Ending::heldUntilDropped` it holds everything until this ends, as another running copy of
// the program would, and then lets it go.
class ProcessAtWork {
public:
    using Answer = std::function<void(const std::vector<std::string>& paths)>;
    enum class Ending { killed, heldUntilDropped };

    ProcessAtWork(const std::function<void(const Answer& answer)>& work, Ending ending) {
        int ready[2];
        int stop[2];
        if (::pipe(ready) != 0 || ::pipe(stop) != 0) {
            ADD_FAILURE() << "no pipe: " << std::strerror(errno);
            return;
        }
        child_ = ::fork();
        if (child_ == 0) {
            ::close(ready[0]);
            ::close(stop[1]);
            work([&](const std::vector<std::string>& paths) {
                std::string text;
                for (const std::string& path : paths) {
                    text += path + "\n";
                }
                if (::write(ready[1], text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
                    ::_exit(1);
                }
                if (ending == Ending::killed) {
                    ::kill(::getpid(), SIGKILL);
                }
                char byte = 0;
                (void)::read(stop[0], &byte, 1);
            });
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(stop[0]);
        stop_ = stop[1];
        std::string text;
        std::string chunk(4096, '\0');
        for (ssize_t got = 0; (got = ::read(ready[0], chunk.data(), chunk.size())) > 0;) {
            text.append(chunk.data(), static_cast<std::size_t>(got));
            if (text.ends_with('\n') && ending == Ending::heldUntilDropped) {
                break; // the child holds on and keeps the channel open
            }
        }
        ::close(ready[0]);
        for (std::size_t start = 0; start < text.size();) {
            const std::size_t end = text.find('\n', start);
            if (end == std::string::npos) {
                break;
            }
            paths_.emplace_back(text.substr(start, end - start));
            start = end + 1;
        }
        if (ending == Ending::killed) {
            int status = 0;
            ::waitpid(child_, &status, 0);
            child_ = -1;
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the process at work was not killed";
        }
        if (paths_.empty()) {
            ADD_FAILURE() << "the process at work made nothing";
        }
    }
    ProcessAtWork(const ProcessAtWork&) = delete;
    ProcessAtWork& operator=(const ProcessAtWork&) = delete;
    ~ProcessAtWork() {
        ::close(stop_);
        if (child_ > 0) {
            int status = 0;
            ::waitpid(child_, &status, 0);
        }
    }

    // What the child answered; empty when it answered nothing.
    const std::vector<std::filesystem::path>& paths() const { return paths_; }
    std::filesystem::path path(std::size_t index) const {
        return index < paths_.size() ? paths_[index] : std::filesystem::path();
    }

private:
    pid_t child_ = -1;
    int stop_ = -1;
    std::vector<std::filesystem::path> paths_;
};

// A temporary's own name: `prefix`, a new UUID and `suffix` (".zav-wav-" and none for a Studio export).
struct PartialName {
    std::string prefix;
    std::string suffix;
};

// What a copy killed in the middle leaves: a child process writes half of `bytes` under a locked partial
// name in `folder` (a partial-copy name, or `named`), as the program's writers do, and is killed with
// SIGKILL before it finishes. The path of the leftover (empty when the child could not make it). Its writer
// is gone, so its lock is gone too.
inline std::filesystem::path killedPartialCopy(const std::filesystem::path& folder, std::string_view bytes,
                                               const std::optional<PartialName>& named = std::nullopt) {
    const ProcessAtWork copying(
        [&](const ProcessAtWork::Answer& answer) {
            std::optional<LockedPartialFile> partial;
            if (named) {
                partial.emplace(folder, named->prefix, named->suffix);
            } else {
                partial.emplace(folder);
            }
            const int fd = ::open(partial->path().c_str(), O_WRONLY | O_CLOEXEC);
            if (fd >= 0 && ::write(fd, bytes.data(), bytes.size() / 2) >= 0) {
                answer({partial->path().string()});
            }
        },
        ProcessAtWork::Ending::killed);
    return copying.path(0);
}

// The files (and bytes) below `folder`, links not followed.
struct Contents {
    std::size_t files = 0;
    std::uintmax_t bytes = 0;
    std::vector<std::filesystem::path> paths;
};

inline Contents contentsOf(const std::filesystem::path& folder) {
    Contents contents;
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        if (it->is_regular_file(error) && !it->is_symlink(error)) {
            ++contents.files;
            contents.bytes += it->file_size(error);
            contents.paths.push_back(it->path());
        }
    }
    return contents;
}

// Runs `writer` over and over in a child process and kills it with SIGKILL once `inTheMiddle` holds (or,
// with `randomDelay`, that many microseconds after the child started). Whether the child was killed.
inline bool killWriter(const std::function<void()>& writer, const std::function<bool()>& inTheMiddle,
                       std::chrono::microseconds randomDelay = std::chrono::microseconds(-1)) {
    int started[2];
    if (::pipe(started) != 0) {
        return false;
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(started[0]);
        if (::write(started[1], "s", 1) != 1) {
            ::_exit(1);
        }
        for (;;) {
            writer();
        }
    }
    ::close(started[1]);
    char byte = 0;
    const bool running = ::read(started[0], &byte, 1) == 1;
    ::close(started[0]);
    if (running && randomDelay.count() >= 0) {
        std::this_thread::sleep_for(randomDelay);
    } else if (running) {
        // Bounded so that a writer that never gets going fails the test instead of hanging it.
        for (int look = 0; look < 600000 && !inTheMiddle(); ++look) {
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
    }
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

// Another copy of the program writing a package into `folder` meanwhile: a child process that holds a
// staging folder there (locked and noted in the journal, as an export makes it) with a partial copy in
// it, and a partial package beside it, until this ends. path(0) is the staging folder, path(1) the package.
class PackageBeingWritten : public ProcessAtWork {
public:
    explicit PackageBeingWritten(const std::filesystem::path& folder)
        : ProcessAtWork(
              [&folder](const Answer& answer) {
                  const LockedFolder staging(folder, ".zavproj-", FolderNote::journal);
                  std::filesystem::create_directories(staging.path() / "audio");
                  const LockedPartialFile copying(staging.path() / "audio");
                  const LockedPartialFile packing(folder, ".Other-", ".zavproj-partial");
                  answer({staging.path().string(), packing.path().string()});
              },
              Ending::heldUntilDropped) {}

    std::filesystem::path staging() const { return path(0); }
    std::filesystem::path partial() const { return path(1); }
};

// What a killed package export can leave at the top of `folder`: staging folders (".zavproj-" and a UUID)
// and partial packages (a full stop, the stem, a hyphen, a UUID and ".zavproj-partial"), and the files and
// bytes in them all; the paths in `except` (what another copy is writing, the person's look-alikes) are not
// counted.
struct PackageLeftovers {
    std::size_t folders = 0;
    std::size_t partials = 0;
    std::size_t files = 0;
    std::uintmax_t bytes = 0;
};

inline PackageLeftovers packageLeftoversIn(const std::filesystem::path& folder,
                                           const std::vector<std::filesystem::path>& except = {}) {
    PackageLeftovers leftovers;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        if (std::find(except.begin(), except.end(), entry.path()) != except.end()) {
            continue;
        }
        if (entry.is_directory(error) && !entry.is_symlink(error) && name.starts_with(".zavproj-") &&
            isUpperCaseUuidText(std::string_view(name).substr(9))) {
            const Contents inside = contentsOf(entry.path());
            ++leftovers.folders;
            leftovers.files += inside.files;
            leftovers.bytes += inside.bytes;
        } else if (entry.is_regular_file(error) && isPartialPackage(name)) {
            ++leftovers.partials;
            ++leftovers.files;
            leftovers.bytes += entry.file_size(error);
        }
    }
    return leftovers;
}

inline std::ostream& operator<<(std::ostream& out, const PackageLeftovers& leftovers) {
    return out << leftovers.folders << " staging folders and " << leftovers.partials << " partial packages, "
               << leftovers.files << " files (" << leftovers.bytes << " bytes)";
}

// A folder of the person's that only looks like a staging folder (an unzipped package, say): made in
// `folder` without any writer of ours, so nothing notes it. Its path.
inline std::filesystem::path plantLookAlikeStagingFolder(const std::filesystem::path& folder) {
    const std::filesystem::path planted = folder / (".zavproj-" + newUuidText());
    std::filesystem::create_directories(planted / "audio");
    std::ofstream(planted / "project.zavproj") << "{}";
    std::ofstream(planted / "audio" / "Door.wav") << "RIFF";
    return planted;
}

// Where a package writer puts its package (none: Downloads); its path.
using PackageWrite = std::function<std::filesystem::path(const std::optional<std::filesystem::path>& destination)>;

// The count behind the claim for a package writer: `write` is timed once (its package removed), then
// killed `rounds` times at random moments spread over 1.25 times that whole write, into `downloads` (no
// destination) and `chosen` by turns. Two folders of the person's named like staging folders and another
// running copy's package are put in place, and one start (`start`) runs. What the kills left is printed,
// labelled `what`, before and after; afterwards nothing the writer made is left, the finished packages and
// the look-alikes are all still there, whole, and only the other copy's notes are in `journal`.
inline void checkKilledPackageWrites(const std::string& what, const PackageWrite& write,
                                     const std::filesystem::path& downloads, const std::filesystem::path& chosen,
                                     const std::function<bool()>& start, const std::filesystem::path& journal,
                                     unsigned seed, int rounds = 100) {
    namespace fs = std::filesystem;
    const auto started = std::chrono::steady_clock::now();
    const fs::path first = write(chosen);
    const auto whole = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started);
    ASSERT_TRUE(fs::exists(first));
    fs::remove(first);

    std::mt19937 random(seed);
    std::uniform_int_distribution<long long> moment(0, whole.count() * 5 / 4);
    for (int round = 0; round < rounds; ++round) {
        const std::optional<fs::path> destination = round % 2 == 0 ? std::nullopt : std::optional<fs::path>(chosen);
        ASSERT_TRUE(killWriter([&] { write(destination); }, {}, std::chrono::microseconds(moment(random))));
    }
    const PackageLeftovers inDownloads = packageLeftoversIn(downloads);
    const PackageLeftovers inChosen = packageLeftoversIn(chosen);
    std::cout << what << ", before the start: in Downloads " << inDownloads << "; in the chosen folder " << inChosen
              << "\n";
    EXPECT_GT(inDownloads.folders + inDownloads.partials + inChosen.folders + inChosen.partials, 0u)
        << "the kills left nothing to clean up: they all missed the writer";

    const auto entries = [](const fs::path& folder) {
        std::vector<fs::path> found;
        for (const auto& entry : fs::directory_iterator(folder)) {
            found.push_back(entry.path());
        }
        std::sort(found.begin(), found.end());
        return found;
    };
    const auto finishedIn = [&entries](const fs::path& folder) {
        std::vector<fs::path> packages;
        for (const fs::path& entry : entries(folder)) {
            if (entry.extension() == ".zavproj") {
                packages.push_back(entry); // finished by a round the kill came after
            }
        }
        return packages;
    };
    std::vector<fs::path> keptDownloads = finishedIn(downloads);
    std::vector<fs::path> keptChosen = finishedIn(chosen);
    const std::size_t finished = keptDownloads.size() + keptChosen.size();
    const fs::path unzippedHere = plantLookAlikeStagingFolder(downloads);
    const fs::path unzippedThere = plantLookAlikeStagingFolder(chosen);
    const PackageBeingWritten other(chosen);
    ASSERT_FALSE(other.partial().empty());
    keptDownloads.push_back(unzippedHere);
    keptChosen.insert(keptChosen.end(), {unzippedThere, other.staging(), other.partial()});
    std::sort(keptDownloads.begin(), keptDownloads.end());
    std::sort(keptChosen.begin(), keptChosen.end());

    ASSERT_TRUE(start());
    const PackageLeftovers afterDownloads = packageLeftoversIn(downloads, keptDownloads);
    const PackageLeftovers afterChosen = packageLeftoversIn(chosen, keptChosen);
    std::cout << what << ", after the start: in Downloads " << afterDownloads << "; in the chosen folder "
              << afterChosen << "; " << finished
              << " finished packages and 4 look-alikes kept (the person's two, another copy's folder and package)\n";
    EXPECT_EQ(entries(downloads), keptDownloads);
    EXPECT_EQ(entries(chosen), keptChosen);
    EXPECT_EQ(afterDownloads.files + afterChosen.files, 0u);
    for (const fs::path& folder : {unzippedHere, unzippedThere}) {
        EXPECT_EQ(contentsOf(folder).files, 2u) << "the person's folder is left whole: " << folder;
    }
    EXPECT_EQ(contentsOf(other.staging()).files, 1u) << "the other copy's staging folder is left whole";
    EXPECT_EQ(entries(journal).size(), 3u) << "only the other copy's notes are left";
}

// Dates `file` five minutes back: a sweep takes only leftovers older than a minute.
inline void ageLeftover(const std::filesystem::path& file) {
    std::filesystem::last_write_time(file,
                                     std::filesystem::file_time_type::clock::now() - std::chrono::minutes(5));
}

} // namespace zav::test
