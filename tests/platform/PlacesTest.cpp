/*
 * Checks which folders come out of HOME, the XDG variables, user-dirs.dirs and the password entry,
 * and when a folder counts as private. The fixture clears those variables, points HOME into a
 * scratch folder and puts the saved values back at the end, so a test can set them freely. Two
 * tests reach outside the scratch folder, to the real /run/user or /tmp. They first note whether
 * that folder exists, compare the answer with privateFolderFallback, and afterwards try to remove
 * the folder if it was not there before.
 */
#include "platform/Places.h"
#include "platform/AtomicFile.h"
#include "platform/TestRun.h"

#include <cstdlib>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace zav {
namespace {

namespace fs = std::filesystem;

// Gives each test its own home and XDG variables, and puts the environment back afterwards.
class PlacesTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME",
                                 "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR"}) {
            const char* value = std::getenv(name);
            // An unset variable is kept as nullopt, apart from an empty string, so that TearDown
            // can unset it again instead of leaving it set to nothing.
            saved_[name] = value ? std::optional<std::string>(value) : std::nullopt;
            ::unsetenv(name);
        }
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        scratch_ = testRunFolder() / "places" / info->name();
        // A run that was cut off before TearDown can leave this folder behind; its files and modes
        // would otherwise leak into the new run.
        fs::remove_all(scratch_);
        fs::create_directories(scratch_);
        home_ = scratch_ / "home";
        fs::create_directories(home_);
        ::setenv("HOME", home_.c_str(), 1);
    }

    void TearDown() override {
        for (const auto& [name, value] : saved_) {
            if (value) {
                ::setenv(name.c_str(), value->c_str(), 1);
            } else {
                ::unsetenv(name.c_str());
            }
        }
        // The overload with an error code does not throw, so a failed cleanup does not fail the
        // test.
        std::error_code ignored;
        fs::remove_all(scratch_, ignored);
    }

    // Uses lstat, so a symbolic link is described itself and not what it points to. The mask drops
    // the file type bits: a private folder's st_mode of 040700 comes out as 0700. If lstat fails,
    // the expectation is reported and the mode is 0 from the zeroed struct.
    static void modeOf(const fs::path& path, mode_t* mode, uid_t* owner = nullptr) {
        struct stat info {};
        EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
        *mode = info.st_mode & 07777;
        if (owner) {
            *owner = info.st_uid;
        }
    }

    std::map<std::string, std::optional<std::string>> saved_;
    fs::path scratch_;
    fs::path home_;
};

// The entry lies in storage that a later getpwuid call may overwrite; the path copies the string
// before returning. A user without an entry gets "/".
fs::path passwdHome() {
    const passwd* entry = ::getpwuid(::getuid());
    return entry ? fs::path(entry->pw_dir) : fs::path("/");
}

TEST_F(PlacesTest, homeComesFromHomeElseFromThePasswordEntry) {
    EXPECT_EQ(homeFolder(), home_);
    ::setenv("HOME", "relative/home", 1);
    EXPECT_EQ(homeFolder(), passwdHome()) << "a relative HOME is not a home";
    ::setenv("HOME", "", 1);
    EXPECT_EQ(homeFolder(), passwdHome());
    ::unsetenv("HOME");
    EXPECT_EQ(homeFolder(), passwdHome());
}

TEST_F(PlacesTest, xdgFoldersTakeAbsoluteValuesAndOtherwiseTheirDefaults) {
    struct Case {
        const char* variable;
        std::function<fs::path()> folder;
        const char* defaultUnderHome;
    };
    const Case cases[] = {
        {"XDG_DATA_HOME", xdgDataHome, ".local/share"},
        {"XDG_CACHE_HOME", xdgCacheHome, ".cache"},
        {"XDG_STATE_HOME", xdgStateHome, ".local/state"},
        {"XDG_CONFIG_HOME", xdgConfigHome, ".config"},
    };
    // The folder is asked for again after each change of its variable, so a value remembered from
    // an earlier call would fail here.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.variable);
        ::unsetenv(c.variable);
        EXPECT_EQ(c.folder(), home_ / c.defaultUnderHome) << "unset";
        ::setenv(c.variable, "", 1);
        EXPECT_EQ(c.folder(), home_ / c.defaultUnderHome) << "empty";
        ::setenv(c.variable, "not/absolute", 1);
        EXPECT_EQ(c.folder(), home_ / c.defaultUnderHome) << "relative values are ignored";
        ::setenv(c.variable, "/elsewhere/xdg", 1);
        EXPECT_EQ(c.folder(), fs::path("/elsewhere/xdg"));
        ::unsetenv(c.variable);
    }
}

TEST_F(PlacesTest, downloadsFolderFollowsUserDirsWhenItNamesOne) {
    struct Case {
        const char* name;
        std::optional<std::string> userDirs; // none: no file at all
        fs::path expected;                   // relative: under the test's home
    };
    const Case cases[] = {
        {"no file", std::nullopt, "Downloads"},
        {"home-relative", "XDG_DOWNLOAD_DIR=\"$HOME/Incoming\"\n", "Incoming"},
        {"absolute", "XDG_DOWNLOAD_DIR=\"/srv/incoming\"\n", "/srv/incoming"},
        {"blanks around the equals sign", "  XDG_DOWNLOAD_DIR = \"$HOME/Spaced\"\n", "Spaced"},
        {"last assignment wins", "XDG_DOWNLOAD_DIR=\"$HOME/First\"\nXDG_DOWNLOAD_DIR=\"$HOME/Second\"\n",
         "Second"},
        {"comments and other folders are ignored",
         "# "
         "XDG_DOWNLOAD_DIR=\"$HOME/Commented\"\nXDG_MUSIC_DIR=\"$HOME/Music\"\nXDG_DOWNLOAD_DIR=\"$HOME/"
         "Real\"\n",
         "Real"},
        {"a longer key is another key", "XDG_DOWNLOAD_DIRS=\"$HOME/Wrong\"\n", "Downloads"},
        {"relative values are ignored", "XDG_DOWNLOAD_DIR=\"Incoming\"\n", "Downloads"},
        {"$HOME must be the whole word", "XDG_DOWNLOAD_DIR=\"$HOMEWARD/x\"\n", "Downloads"},
        {"an unclosed quote is ignored", "XDG_DOWNLOAD_DIR=\"$HOME/Open\n", "Downloads"},
        {"unquoted values are ignored", "XDG_DOWNLOAD_DIR=$HOME/Bare\n", "Downloads"},
        {"escaped quote", "XDG_DOWNLOAD_DIR=\"$HOME/Say \\\"hi\\\"\"\n", "Say \"hi\""},
        {"$HOME alone is the home folder", "XDG_DOWNLOAD_DIR=\"$HOME\"\n", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path config = scratch_ / "config";
        // Removes the file of the case before, which would otherwise answer for a case that has
        // none. The config folder goes with it, so the write below relies on writeFileAtomically
        // to make it again.
        fs::remove_all(config);
        ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        if (c.userDirs) {
            writeFileAtomically(config / "user-dirs.dirs", *c.userDirs);
        }
        // The empty path needs a branch of its own: home_ / "" ends in a separator and does not
        // compare equal to home_.
        const fs::path expected = c.expected.is_absolute() ? c.expected
                                  : c.expected.empty()     ? home_
                                                           : home_ / c.expected;
        EXPECT_EQ(xdgDownloadFolder(), expected);
        // The home folder itself was made by SetUp, so it cannot show whether the call created
        // something.
        if (expected != home_) {
            EXPECT_FALSE(fs::exists(expected)) << "nothing is created";
        }
    }
}

// Where the private folder falls back to without a usable $XDG_RUNTIME_DIR: the login session's runtime
// folder when it is ours and private (not on every machine), else the per-user folder in /tmp.
fs::path privateFolderFallback() {
    const fs::path session = fs::path("/run/user") / std::to_string(::getuid());
    // Asks the function under test, so this expectation follows its rule; the rule itself is
    // checked in onlyARealFolderOfOurOwnWithMode0700CountsAsPrivate.
    return isPrivateFolder(session) ? session : fs::path("/tmp") / ("zav-library-" + std::to_string(::getuid()));
}

TEST_F(PlacesTest, privateTemporaryFolderIsTheRuntimeFolderOnlyWhenItIsOursAndPrivate) {
    const fs::path fallback = privateFolderFallback();
    // The status of the path itself is taken, so that even a link leading nowhere counts as
    // existing and is not taken for something this test made.
    const bool existed = fs::exists(fs::symlink_status(fallback));
    const fs::path runtime = scratch_ / "runtime";
    const fs::path link = scratch_ / "runtime-link";
    fs::create_directories(runtime);
    fs::create_directory_symlink(runtime, link);
    struct Case {
        fs::path folder;
        mode_t mode;
        fs::path expected;
    };
    // One bit for others is enough to be refused, as 0701 shows. The last case sets the real
    // folder back to 0700, so being reached through a link is the one reason left to refuse it.
    for (const Case& c : {Case{runtime, 0700, runtime}, Case{runtime, 0755, fallback}, Case{runtime, 0770, fallback},
                          Case{runtime, 0701, fallback}, Case{link, 0700, fallback}}) {
        // The mode is shown in decimal here: 0700 reads as 448 and 0755 as 493.
        SCOPED_TRACE(c.folder.string() + " " + std::to_string(c.mode));
        ::chmod(runtime.c_str(), c.mode);
        ::setenv("XDG_RUNTIME_DIR", c.folder.c_str(), 1);
        EXPECT_EQ(privateTemporaryFolder(), c.expected);
    }
    if (!existed) {
        ::rmdir(fallback.c_str());
    }
}

TEST_F(PlacesTest, privateTemporaryFolderFallsBackToTheSessionFolderThenAPrivatePerUserFolderInTmp) {
    const fs::path expected = privateFolderFallback();
    const bool existed = fs::exists(fs::symlink_status(expected));
    // The cast gives the braced list one element type; a bare nullptr beside string literals would
    // not let it be deduced.
    for (const char* runtime :
         {static_cast<const char*>(nullptr), "", "relative/run", "/nonexistent/zav/run"}) {
        SCOPED_TRACE(runtime ? runtime : "(unset)");
        if (runtime) {
            ::setenv("XDG_RUNTIME_DIR", runtime, 1);
        } else {
            ::unsetenv("XDG_RUNTIME_DIR");
        }
        // The first round may have to create the folder, while the later ones find it there and
        // must accept it with the same mode and owner.
        EXPECT_EQ(privateTemporaryFolder(), expected);
        mode_t mode = 0;
        uid_t owner = 0;
        modeOf(expected, &mode, &owner);
        EXPECT_TRUE(fs::is_directory(fs::symlink_status(expected)));
        EXPECT_EQ(mode, 0700u);
        // A new folder belongs to the effective user, hence geteuid here, although the folder's
        // name is built from getuid.
        EXPECT_EQ(owner, ::geteuid());
    }
    if (!existed) {
        ::rmdir(expected.c_str()); // only when empty: a running application may have put its socket there
    }
}

TEST_F(PlacesTest, onlyARealFolderOfOurOwnWithMode0700CountsAsPrivate) {
    const fs::path folder = scratch_ / "session";
    fs::create_directories(folder);
    struct Case {
        mode_t mode;
        bool isPrivate;
    };
    // 0711 gives others no listing, only passage to names they already know, and still does not
    // count as private.
    for (const Case c : {Case{0700, true}, Case{0750, false}, Case{0711, false}, Case{0777, false}}) {
        ::chmod(folder.c_str(), c.mode);
        EXPECT_EQ(isPrivateFolder(folder), c.isPrivate) << std::oct << c.mode;
    }
    ::chmod(folder.c_str(), 0700);
    // The folder is back at 0700 after the loop left it at 0777, so the link is refused for being
    // a link and not for its target's mode.
    const fs::path link = scratch_ / "link-to-session";
    fs::create_directory_symlink(folder, link);
    EXPECT_FALSE(isPrivateFolder(link)) << "a link to a private folder is not one";
    EXPECT_FALSE(isPrivateFolder(scratch_ / "missing"));
    const fs::path file = scratch_ / "file";
    // The temporary stream is closed at the end of this statement. With mode 0700 set next, only
    // the file's type speaks against it.
    std::ofstream(file) << "x";
    ::chmod(file.c_str(), 0700);
    EXPECT_FALSE(isPrivateFolder(file));
}

TEST_F(PlacesTest, makePrivateFolderCreatesOrTightensOnlyARealFolderOfOurOwn) {
    mode_t mode = 0;

    const fs::path fresh = scratch_ / "fresh";
    makePrivateFolder(fresh);
    modeOf(fresh, &mode);
    EXPECT_EQ(mode, 0700u);

    const fs::path loose = scratch_ / "loose";
    fs::create_directories(loose);
    ::chmod(loose.c_str(), 0777);
    makePrivateFolder(loose);
    modeOf(loose, &mode);
    EXPECT_EQ(mode, 0700u) << "an existing folder of ours is closed to others";

    // A link planted where the folder should be is refused, and what it points to is left alone.
    const fs::path victim = scratch_ / "victim";
    fs::create_directories(victim);
    ::chmod(victim.c_str(), 0755);
    const fs::path planted = scratch_ / "planted";
    fs::create_directory_symlink(victim, planted);
    // Written out instead of EXPECT_THROW to look into the error as well: it must name the link,
    // not the folder behind it.
    try {
        makePrivateFolder(planted);
        ADD_FAILURE() << "a symbolic link was accepted";
    } catch (const fs::filesystem_error& error) {
        EXPECT_EQ(error.path1(), planted);
    }
    // A chmod that followed the link would have turned 0755 into 0700 here.
    modeOf(victim, &mode);
    EXPECT_EQ(mode, 0755u);

    const fs::path file = scratch_ / "file";
    writeFileAtomically(file, "x");
    EXPECT_THROW(makePrivateFolder(file), fs::filesystem_error);

    // Only the last folder of the path is made; a missing parent is an error and not created on
    // the way.
    EXPECT_THROW(makePrivateFolder(scratch_ / "missing-parent" / "folder"), fs::filesystem_error);
}

TEST_F(PlacesTest, makePrivateFolderRefusesAFolderSomeoneElseOwns) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only root can give a folder to another user";
    }
    const fs::path foreign = scratch_ / "foreign";
    fs::create_directories(foreign);
    ::chmod(foreign.c_str(), 0700);
    // Must succeed before going on: if the folder were still ours, the call below would rightly
    // accept it. The mode is already 0700, so the owner is the one reason to refuse, even for
    // root, who could change the folder.
    ASSERT_EQ(::chown(foreign.c_str(), 65534, 65534), 0);
    EXPECT_THROW(makePrivateFolder(foreign), fs::filesystem_error);
}

} // namespace
} // namespace zav
