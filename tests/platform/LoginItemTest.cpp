/*
 * Checks opening at login through the desktop entry file that the item writes, reads back and
 * removes in the test run's folder. The tests compare the text of the entry, feed hand-written
 * entries to the reader, and block the autostart folder in several ways to see the failures.
 * setEnabled gives back a failure or nothing, so a false result there means success. The last test
 * changes the folder that all items share and must put it back.
 */
#include "platform/LoginItem.h"
#include "platform/AtomicFile.h"
#include "platform/Places.h"
#include "platform/TestRun.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zav {
namespace {

namespace fs = std::filesystem;

// Each test uses an application id of its own, so their entries never meet in the test run's folder.
AutostartLoginItem itemFor(const std::string& name, fs::path executable = "/opt/zav/bin/zav-library") {
    return AutostartLoginItem("com.zavlib.test-" + name, std::move(executable), "ZAV Vorlek");
}

TEST(AutostartLoginItem, turningOnWritesAnEntryThatStartsTheProgramAsALoginItem) {
    AutostartLoginItem item = itemFor("on");
    EXPECT_EQ(item.entryFile(), testRunFolder() / "Config" / "autostart" / "com.zavlib.test-on.desktop");
    EXPECT_FALSE(item.isEnabled());
    EXPECT_EQ(item.status(), LoginItem::Status::notRegistered);
    ASSERT_FALSE(item.setEnabled(true));
    EXPECT_TRUE(item.isEnabled());
    EXPECT_EQ(item.status(), LoginItem::Status::enabled);
    const std::string text = readFile(item.entryFile());
    // The header and the first two keys are looked for as one run of text, so their order counts
    // too.
    EXPECT_NE(text.find("[Desktop Entry]\nType=Application\nName=ZAV Vorlek\n"), std::string::npos) << text;
    // The quotes enclose only the path, which keeps --login-item an argument of its own.
    EXPECT_NE(text.find("\nExec=\"/opt/zav/bin/zav-library\" --login-item\n"), std::string::npos) << text;
    // Turning on again rewrites the same entry; off removes it, and off again is no failure.
    ASSERT_FALSE(item.setEnabled(true));
    ASSERT_FALSE(item.setEnabled(false));
    EXPECT_FALSE(fs::exists(item.entryFile()));
    EXPECT_FALSE(item.isEnabled());
    EXPECT_FALSE(item.setEnabled(false));
}

TEST(AutostartLoginItem, anEntryHiddenByTheDesktopCountsAsNotRegistered) {
    AutostartLoginItem item = itemFor("hidden");
    fs::create_directories(item.entryFile().parent_path());
    struct Case {
        const char* text;
        bool enabled;
    };
    // Hidden counts only inside the main group, with spaces around the key and value ignored. The
    // same key in an action's group or behind a # leaves the entry enabled.
    for (const Case& c : {
             Case{"[Desktop Entry]\nType=Application\nHidden=true\n", false},
             Case{"[Desktop Entry]\nHidden = true \nType=Application\n", false},
             Case{"[Desktop Entry]\nHidden=false\n", true},
             Case{"[Desktop Entry]\nType=Application\n[Desktop Action hide]\nHidden=true\n", true},
             Case{"# Hidden=true\n[Desktop Entry]\nName=x\n", true},
             Case{"", true},
         }) {
        // Every case overwrites the same file under one item, so the answer has to come from the
        // file's present text and not from an earlier look.
        writeFileAtomically(item.entryFile(), c.text);
        EXPECT_EQ(item.isEnabled(), c.enabled) << c.text;
    }
}

TEST(AutostartLoginItem, aProgramPathWithQuotesAndDollarsIsQuotedForTheDesktop) {
    AutostartLoginItem item = itemFor("quoted", "/home/a \"b\"/$HOME/100%/back\\slash/zav-library");
    ASSERT_FALSE(item.setEnabled(true));
    const std::string text = readFile(item.entryFile());
    EXPECT_NE(text.find(R"(Exec="/home/a \\"b\\"/\\$HOME/100%%/back\\\\slash/zav-library" --login-item)"),
              std::string::npos)
        << text;
    ASSERT_FALSE(item.setEnabled(false));
}

TEST(AutostartLoginItem, anAutostartPathThatIsAFileOrReadOnlyFailsWithItsSentence) {
    const fs::path folder = testRunFolder() / "Config" / "autostart";
    fs::create_directories(folder);
    // The entry's own path is a folder: it can be neither written nor removed as a file.
    AutostartLoginItem blocked = itemFor("blocked");
    // The folder inside keeps the entry's path from being an empty folder, which a plain remove
    // could delete, so turning off has to fail as well.
    fs::create_directories(blocked.entryFile() / "inside");
    const auto onFailure = blocked.setEnabled(true);
    ASSERT_TRUE(onFailure);
    EXPECT_EQ(onFailure->message(),
              "Could not turn on opening at login. Check your autostart folder: " + folder.string());
    EXPECT_FALSE(blocked.isEnabled());
    const auto offFailure = blocked.setEnabled(false);
    ASSERT_TRUE(offFailure);
    EXPECT_EQ(offFailure->message(),
              "Could not turn off opening at login. Check your autostart folder: " + folder.string());
    fs::remove_all(blocked.entryFile());

    // The autostart folder itself is a file.
    const fs::path aside = folder.string() + ".aside";
    // Moving the folder aside keeps the entries of other tests; it is moved back below.
    fs::rename(folder, aside);
    writeFileAtomically(folder, "not a folder");
    AutostartLoginItem overFile = itemFor("over-file");
    EXPECT_TRUE(overFile.setEnabled(true));
    EXPECT_FALSE(overFile.isEnabled());
    // No entry can exist below a plain file, so turning off has nothing to do and reports no
    // failure.
    EXPECT_FALSE(overFile.setEnabled(false));
    fs::remove(folder);
    fs::rename(aside, folder);

    if (::geteuid() == 0) {
        GTEST_SKIP() << "root writes into read-only folders";
    }
    AutostartLoginItem readOnly = itemFor("read-only");
    // This entry has to exist before the folder becomes read-only, as it could not be made
    // afterwards.
    ASSERT_FALSE(readOnly.setEnabled(true));
    ::chmod(folder.c_str(), 0500);
    // Creating or removing a name needs write permission on the folder, which 0500 takes away.
    // Reading still works, so the entry that could not be removed goes on counting as enabled.
    EXPECT_TRUE(readOnly.setEnabled(false));
    EXPECT_TRUE(readOnly.isEnabled());
    AutostartLoginItem another = itemFor("another");
    EXPECT_TRUE(another.setEnabled(true));
    EXPECT_FALSE(another.isEnabled());
    ::chmod(folder.c_str(), 0700);
    // With the permission back, the same item can be turned off, which also clears its entry away.
    EXPECT_FALSE(readOnly.setEnabled(false));
}

} // namespace
} // namespace zav
