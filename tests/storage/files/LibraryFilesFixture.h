/*
 * Gives the file tests a folder tree of their own, a LibraryStore set up on it and the means to
 * run its tasks to their end on the test's thread. Each test works in a new numbered folder, so
 * files from one test do not reach the next.
 */
#pragma once

#include "platform/AtomicFile.h"
#include "platform/ManualMainQueue.h"
#include "platform/TestRun.h"
#include "platform/ThreadPool.h"
#include "platform/Trash.h"
#include "platform/UserDefaults.h"
#include "storage/library/LibraryStore.h"

#include <atomic>
#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/resource.h>

namespace zav::testing_files {

namespace fs = std::filesystem;

// Makes every write past `limit` bytes fail (EFBIG), which holds for root as well.
class FileSizeLimit {
public:
    // SIGXFSZ is ignored before the limit drops, because its default action would end the process
    // instead of letting the write fail.
    explicit FileSizeLimit(rlim_t limit) {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lowered = saved_;
        // Only the soft limit is lowered; the hard limit stays, so the destructor may raise the
        // soft one again without privileges.
        lowered.rlim_cur = limit;
        ::setrlimit(RLIMIT_FSIZE, &lowered);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previous_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit saved_{};
    void (*previous_)(int) = nullptr;
};

// A library folder with a store on it, a folder outside it and a manual main queue.
class LibraryFilesTest : public ::testing::Test {
protected:
    LibraryFilesTest()
        : base(makeBase())
        , defaults(base / "defaults.json")
        , store(LibraryStore::Services{&defaults, &access, &pool, [](const fs::path&) { return true; }}) {
        library = base / "Library";
        outside = base / "Outside";
        fs::create_directories(library);
        fs::create_directories(outside);
        store.rootURLOverride = library;
        store.indexFileURLOverride = base / "index.json";
    }

    void TearDown() override { EXPECT_EQ(access.openCount(), 0) << "every access was ended"; }

    static fs::path makeBase() {
        static std::atomic<int> counter{0};
        const fs::path folder = testRunFolder() / ("library-files-" + std::to_string(counter++));
        fs::create_directories(folder);
        // Links in the folder's own path are resolved here, so the only links a test meets are
        // those it creates.
        return fs::canonical(folder);
    }

    static void write(const fs::path& file, const std::string& bytes) {
        fs::create_directories(file.parent_path());
        writeFileAtomically(file, bytes);
    }

    template <class T>
    T run(Task<T> task) {
        // An exception from the task leaves through result(), which the tests for thrown errors
        // rely on.
        Job<T> job = spawn(main, std::move(task));
        EXPECT_TRUE(main.runUntil([&job] { return job.isDone(); }));
        return job.result();
    }

    // The .trashinfo of a trashed item, found by its original path.
    static std::optional<std::string> trashInfoFor(const fs::path& original) {
        // With an error code, a missing info folder gives an empty loop and so no record, instead
        // of an exception.
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(homeTrashFolder() / "info", error)) {
            const std::string text = readFile(entry.path());
            // The newline ends the match, so a path does not match a longer one that starts with
            // it.
            if (text.find("Path=" + encodeTrashInfoPath(original.string()) + "\n") != std::string::npos) {
                return text;
            }
        }
        return std::nullopt;
    }

    // The order of these members matters: defaults needs base, and store comes last so that it is
    // destroyed before the objects whose addresses it was given.
    fs::path base;
    fs::path library;
    fs::path outside;
    UserDefaults defaults;
    FolderAccess access;
    ThreadPool pool{2};
    ManualMainQueue main;
    LibraryStore store;
};

} // namespace zav::testing_files
