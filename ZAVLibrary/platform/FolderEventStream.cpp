/*
 * Watches a folder tree through inotify and turns the raw kernel events into batched calls. The
 * constructor places the watches and then starts a thread, which sleeps in poll until events
 * arrive, a held batch falls due or the destructor wakes it. Each pass drains the events, keeps
 * the map from watch descriptors to paths in step with folders that come and go, and then asks the
 * batcher whether to call back. The batcher and, once the thread runs, the map belong to that
 * thread; other threads see only the atomic folder count.
 */
#include "platform/FolderEventStream.h"

#include "platform/SystemLog.h"

#include <array>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <dirent.h>
#include <poll.h>
#include <string>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace zav {

// With a latency of 2 s, an event at 0 s goes at once, one at 0.5 s is held until 2 s, and one at
// 3 s is held again until 4 s, because the hand-over at 2 s restarts the span.
bool EventBatcher::eventArrived(Clock::time_point now) {
    if (holding_) {
        return false;
    }
    if (!lastHandOver_ || now - *lastHandOver_ >= latency_) {
        lastHandOver_ = now;
        return true;
    }
    holding_ = true;
    return false;
}

std::optional<EventBatcher::Clock::time_point> EventBatcher::dueTime() const {
    if (!holding_) {
        return std::nullopt;
    }
    // `holding_` is set only after a hand-over has been recorded, so `lastHandOver_` has a value
    // whenever a batch is held.
    return *lastHandOver_ + latency_;
}

bool EventBatcher::takeDue(Clock::time_point now) {
    if (!holding_ || now < *lastHandOver_ + latency_) {
        return false;
    }
    holding_ = false;
    lastHandOver_ = now;
    return true;
}

namespace {

namespace fs = std::filesystem;

// Everything that changes what a folder holds or what it is; IN_ONLYDIR makes sure only folders are watched.
constexpr std::uint32_t kEventMask = IN_CREATE | IN_DELETE | IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_FROM |
                                     IN_MOVED_TO | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR |
                                     IN_EXCL_UNLINK;

// The '/' check keeps siblings with a common prefix apart: "/a/bc" starts with "/a/b" but is not
// inside it, while "/a/b/c" is.
bool isInsideOrSame(const std::string& path, const std::string& folder) {
    return path == folder || (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
                              path[folder.size()] == '/');
}

} // namespace

// The watch descriptors and the folders they stand for. Only the stream's thread touches it once running.
struct FolderEventStream::Watches {
    int fd = -1;
    std::unordered_map<int, std::string> folders;
    // Keeps the log to one message per stream, however many folders fail at the limit.
    bool reportedLimit = false;

    // Watches `top` and every folder below it; existing watches keep their descriptor and learn the new path.
    void addTree(const std::string& top, bool followLink) {
        std::vector<std::pair<std::string, bool>> pending = {{top, followLink}};
        while (!pending.empty()) {
            auto [folder, follow] = std::move(pending.back());
            pending.pop_back();
            // The watch is placed before the folder is listed. A subfolder created in between then
            // appears in the listing, as an event or in both, and adding it twice is harmless
            // because inotify returns the same descriptor.
            const int wd =
                ::inotify_add_watch(fd, folder.c_str(), kEventMask | (follow ? 0 : IN_DONT_FOLLOW));
            if (wd < 0) {
                if (errno == ENOSPC && !reportedLimit) {
                    reportedLimit = true;
                    systemLog(LogCategory::diagnostics, LogLevel::error,
                              "folder watch limit reached; changes in some folders will not be noticed");
                }
                continue;
            }
            folders[wd] = folder;
            DIR* listing = ::opendir(folder.c_str());
            if (listing == nullptr) {
                continue;
            }
            while (const dirent* entry = ::readdir(listing)) {
                const std::string_view name = entry->d_name;
                if (name == "." || name == "..") {
                    continue;
                }
                std::string child = folder + "/" + std::string(name);
                bool isFolder = entry->d_type == DT_DIR;
                // Some file systems do not report the entry type. lstat is used rather than stat
                // so that a link to a folder does not count as one.
                if (entry->d_type == DT_UNKNOWN) {
                    struct stat info {};
                    isFolder = ::lstat(child.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
                }
                if (isFolder) {
                    pending.emplace_back(std::move(child), false);
                }
            }
            ::closedir(listing);
        }
    }

    // Lets go of `top` and every folder below it (it was moved out of the tree, or is about to be re-added).
    void removeTree(const std::string& top) {
        for (auto it = folders.begin(); it != folders.end();) {
            if (isInsideOrSame(it->second, top)) {
                ::inotify_rm_watch(fd, it->first);
                it = folders.erase(it);
            } else {
                ++it;
            }
        }
    }
};

FolderEventStream::FolderEventStream(fs::path root, Seconds latency, std::function<void()> onBatch)
    : root_(std::move(root))
    , batcher_(std::chrono::duration_cast<EventBatcher::Clock::duration>(latency))
    , onBatch_(std::move(onBatch))
    , watches_(std::make_unique<Watches>()) {
    inotifyFd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (inotifyFd_ < 0) {
        throw std::system_error(errno, std::generic_category(), "cannot watch " + root_.string());
    }
    wakeFd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (wakeFd_ < 0) {
        // close may overwrite errno, so it is saved first. The destructor does not run when a
        // constructor throws, so the descriptors are closed by hand here.
        const int error = errno;
        ::close(inotifyFd_);
        throw std::system_error(error, std::generic_category(), "cannot watch " + root_.string());
    }
    watches_->fd = inotifyFd_;
    // The root is watched before the constructor returns, so every change from now on is seen.
    const int rootWatch = ::inotify_add_watch(inotifyFd_, root_.c_str(), kEventMask);
    // `addTree` skips folders it cannot watch without an error, so the root's own watch is made
    // and checked here. `addTree` then gets the same descriptor again and records its path.
    if (rootWatch < 0) {
        const int error = errno;
        ::close(inotifyFd_);
        ::close(wakeFd_);
        throw std::system_error(error, std::generic_category(), "cannot watch " + root_.string());
    }
    watches_->addTree(root_.string(), true);
    watchedCount_ = watches_->folders.size();
    // Started last, when the descriptors, the map and the count are ready for the thread to use.
    thread_ = std::thread([this] { run(); });
}

FolderEventStream::~FolderEventStream() {
    const std::uint64_t one = 1;
    // Makes the eventfd readable, which ends a poll that may have no time-out. The descriptors are
    // closed only after the join, since the thread uses them until then.
    [[maybe_unused]] const auto ignored = ::write(wakeFd_, &one, sizeof one);
    if (thread_.joinable()) {
        thread_.join();
    }
    ::close(inotifyFd_);
    ::close(wakeFd_);
}

void FolderEventStream::run() {
    alignas(inotify_event) std::array<char, 64 * 1024> buffer{};
    for (;;) {
        int timeout = -1;
        if (const auto due = batcher_.dueTime()) {
            const auto left =
                std::chrono::duration<double, std::milli>(*due - EventBatcher::Clock::now()).count();
            // Rounded up to whole milliseconds: 0.3 ms left becomes 1. Rounding down would give 0
            // and make the loop spin until the batch is due.
            timeout = left <= 0 ? 0 : static_cast<int>(std::ceil(left));
        }
        std::array<pollfd, 2> fds = {pollfd{inotifyFd_, POLLIN, 0}, pollfd{wakeFd_, POLLIN, 0}};
        if (::poll(fds.data(), fds.size(), timeout) < 0 && errno != EINTR) {
            return;
        }
        // Stopping comes before reading, so a batch still held at that moment is not handed on.
        if ((fds[1].revents & POLLIN) != 0) {
            return;
        }

        bool changed = false;
        for (;;) {
            // The descriptor is non-blocking, so once the queue is empty the read fails and ends
            // the loop instead of waiting.
            const ssize_t got = ::read(inotifyFd_, buffer.data(), buffer.size());
            if (got <= 0) {
                break;
            }
            for (ssize_t offset = 0; offset < got;) {
                inotify_event event{};
                std::memcpy(&event, buffer.data() + offset, sizeof event);
                const char* name = buffer.data() + offset + sizeof(inotify_event);
                // Records vary in size: `len` counts the name with its zero padding and is 0 when
                // there is no name.
                offset += static_cast<ssize_t>(sizeof(inotify_event) + event.len);

                if ((event.mask & IN_Q_OVERFLOW) != 0) {
                    // Events were lost, and with them perhaps new folders: walk the tree again.
                    watches_->addTree(root_.string(), true);
                    changed = true;
                    continue;
                }
                if ((event.mask & IN_IGNORED) != 0) {
                    // The kernel has dropped this watch, because the folder is gone or
                    // `removeTree` let go of it. In the second case the entry is already erased
                    // and this does nothing.
                    watches_->folders.erase(event.wd);
                    continue;
                }
                changed = true;
                const auto folder = watches_->folders.find(event.wd);
                // Events about a file or about the watched folder itself count as a change but
                // leave the set of watches alone.
                if (folder == watches_->folders.end() || event.len == 0 || (event.mask & IN_ISDIR) == 0) {
                    continue;
                }
                const std::string child = folder->second + "/" + std::string(name);
                // A rename inside the tree arrives as a move out followed by a move in, so the
                // subtree is dropped under its old path and added under the new one.
                if ((event.mask & IN_MOVED_FROM) != 0) {
                    watches_->removeTree(child);
                } else if ((event.mask & (IN_CREATE | IN_MOVED_TO)) != 0) {
                    watches_->addTree(child, false);
                }
            }
        }
        watchedCount_ = watches_->folders.size();

        const auto now = EventBatcher::Clock::now();
        // `takeDue` is also asked when `eventArrived` says no, so a steady flow of events cannot
        // keep a held batch waiting past its due time.
        const bool handOver = (changed && batcher_.eventArrived(now)) || batcher_.takeDue(now);
        if (handOver && onBatch_) {
            onBatch_();
        }
    }
}

} // namespace zav
