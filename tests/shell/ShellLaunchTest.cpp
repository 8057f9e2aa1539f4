/*
 * Checks the decisions taken at launch, each a plain function over the arguments, the stored state
 * as JSON, or a folder. They cover the relay, the project files to open, the title, first-run
 * setup, background mode and a hidden start, where the hidden start depends on both the background
 * and the setup state. No window or model is made, and the tests that need files write them into a
 * temporary folder of their own.
 */
#include "shell/ShellLaunch.h"
#include "model/ModelTestSupport.h"
#include "platform/AtomicFile.h"
#include "shell/AppDelegate.h"

#include <gtest/gtest.h>

#include <fstream>

namespace zav {
namespace {

namespace fs = std::filesystem;

TEST(ShellLaunch, onlyAnExactRelayArgumentSelectsTheRelay) {
    EXPECT_TRUE(argumentsAskForRelay({"zav-library", "--mcp"}));
    EXPECT_TRUE(argumentsAskForRelay({"--mcp"})); // also as the program path
    EXPECT_FALSE(argumentsAskForRelay({"zav-library"}));
    EXPECT_FALSE(argumentsAskForRelay({"zav-library", "--mcp=1", "-mcp", "--MCP"}));
    EXPECT_TRUE(launchedAsLoginItem({"zav-library", "--login-item"}));
    EXPECT_FALSE(launchedAsLoginItem({"zav-library", "login-item"}));
}

TEST(ShellLaunch, forwardedPathsCountOnlyAsExistingProjectPackages) {
    const fs::path folder = testing::makeTemporaryFolder("packages");
    for (const char* name : {"Trailer.zavproj", "Big.ZAVPROJ", "notes.txt", "fake.zavproj.txt"}) {
        writeFileAtomically(folder / name, "x");
    }
    // A folder with the right extension has to be turned down, so the extension alone does not
    // make a package.
    fs::create_directory(folder / "Folder.zavproj");
    const std::vector<std::string> given = {
        (folder / "notes.txt").string(),        (folder / "Big.ZAVPROJ").string(),
        (folder / "missing.zavproj").string(),  (folder / "Folder.zavproj").string(),
        (folder / "fake.zavproj.txt").string(), "",
        (folder / "Trailer.zavproj").string(),
    };
    // Seven paths go in and two come out, in the order given. The extension is compared without
    // regard to case, so Big.ZAVPROJ counts, while fake.zavproj.txt ends in .txt. The missing
    // file, the folder and the empty string drop out without an error.
    EXPECT_EQ(projectPackages(given),
              (std::vector<fs::path>{folder / "Big.ZAVPROJ", folder / "Trailer.zavproj"}));
}

TEST(ShellLaunch, theTitleNamesTheComparisonBuildWhateverItsNumber) {
    EXPECT_EQ(applicationName(nlohmann::json::object()), "ZAV Vorlek");
    EXPECT_EQ(applicationName({{"ZAVComparisonBuild", "A-251"}}), "ZAV Vorlek A-251");
    // The stored value decides only whether the build is named: A-300 still gives the fixed A-251.
    // The number 251 is not text, so it leaves the plain name.
    EXPECT_EQ(applicationName({{"ZAVComparisonBuild", "A-300"}}), "ZAV Vorlek A-251");
    EXPECT_EQ(applicationName({{"ZAVComparisonBuild", "A-250"}}), "ZAV Vorlek");
    EXPECT_EQ(applicationName({{"ZAVComparisonBuild", 251}}), "ZAV Vorlek");
}

TEST(ShellLaunch, setupIsDueUntilAnIntegerVersionOfTwo) {
    // The text "2" and the fraction 2.5 do not count as versions. The two large values are 2^63
    // and 2^64-1, which the JSON library keeps as unsigned; read as a signed 64-bit number, the
    // second would turn into -1 and setup would be due again.
    const std::vector<std::pair<nlohmann::json, bool>> cases = {
        {nlohmann::json::object(), true},        {{{"native:other", 1}}, true},
        {{{"native:setup-version", 1}}, true},   {{{"native:setup-version", "2"}}, true},
        {{{"native:setup-version", 2.5}}, true}, {{{"native:setup-version", 2}}, false},
        {{{"native:setup-version", 3}}, false},
        {{{"native:setup-version", -1}}, true},
        {{{"native:setup-version", nlohmann::json::parse("9223372036854775808")}}, false},
        {{{"native:setup-version", nlohmann::json::parse("18446744073709551615")}}, false},
        {{{"native:setup-version", nullptr}}, true},
    };
    for (const auto& [state, due] : cases) {
        EXPECT_EQ(needsFirstRunSetup(state), due) << state.dump();
    }
}

TEST(ShellLaunch, backgroundModeNeedsConsentAndKeepRunning) {
    // Both values must have the right type, a number for consent and a boolean for keep-running,
    // so the texts "1" and "true" count as a no. A missing consent does too.
    const std::vector<std::pair<nlohmann::json, bool>> cases = {
        {{{"native:background-consent", 1}, {"native:keep-running", true}}, true},
        {{{"native:background-consent", 0}, {"native:keep-running", true}}, false},
        {{{"native:background-consent", "1"}, {"native:keep-running", true}}, false},
        {{{"native:background-consent", 2}, {"native:keep-running", "true"}}, false},
        {{{"native:background-consent", 2}, {"native:keep-running", false}}, false},
        {{{"native:keep-running", true}}, false},
    };
    for (const auto& [state, keeps] : cases) {
        EXPECT_EQ(keepsRunningInBackground(state), keeps) << state.dump();
    }
}

TEST(ShellLaunch, onlyALoginLaunchInBackgroundModeWithSetupDoneStartsHidden) {
    const nlohmann::json ready = {
        {"native:background-consent", 1}, {"native:keep-running", true}, {"native:setup-version", 2}};
    EXPECT_TRUE(startsHidden(true, ready));
    EXPECT_FALSE(startsHidden(false, ready));
    // Each changed copy of the ready state breaks a single condition, so a failure points at the
    // condition that was ignored.
    nlohmann::json setupPending = ready;
    setupPending["native:setup-version"] = 1;
    EXPECT_FALSE(startsHidden(true, setupPending)); // setup needs the window
    nlohmann::json foreground = ready;
    foreground["native:keep-running"] = false;
    EXPECT_FALSE(startsHidden(true, foreground));
}

TEST(ShellLaunch, theAIFramePurgeRemovesOnlyOldEntries) {
    const fs::path folder = testing::makeTemporaryFolder("frames");
    writeFileAtomically(folder / "old.png", "x");
    fs::create_directory(folder / "old-mix");
    writeFileAtomically(folder / "old-mix" / "frame.png", "x");
    writeFileAtomically(folder / "new.png", "x");
    const auto longAgo = fs::file_time_type::clock::now() - std::chrono::seconds(601);
    fs::last_write_time(folder / "old.png", longAgo);
    // Set after frame.png was written, because adding a file to a folder renews the folder's own
    // time. The frame inside stays new, so the folder is judged by its own age and goes with its
    // contents.
    fs::last_write_time(folder / "old-mix", longAgo);
    pruneOldEntries(folder, 600);
    EXPECT_FALSE(fs::exists(folder / "old.png"));
    EXPECT_FALSE(fs::exists(folder / "old-mix"));
    EXPECT_TRUE(fs::exists(folder / "new.png"));
    pruneOldEntries(folder / "missing", 600); // nothing to purge is no failure
}

} // namespace
} // namespace zav
