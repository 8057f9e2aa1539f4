#include "platform/Workspace.h"

#include "platform/TestRun.h"

#include <gtest/gtest.h>

#include <fstream>
#include <stdexcept>
#include <unistd.h>

namespace zav {
namespace {

std::filesystem::path makeFolder(const std::string& prefix) {
    // mkdtemp overwrites the six X in this buffer with the characters it chose, so the string must
    // be writable and afterwards holds the path of the created folder.
    std::string pattern = (testRunFolder() / (prefix + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    return pattern;
}

void writeText(const std::filesystem::path& file, const std::string& text) {
    std::filesystem::create_directories(file.parent_path());
    // The stream is a temporary, so it is flushed and closed at the end of this statement and the
    // next reader sees the whole text. An existing file is replaced.
    std::ofstream(file) << text;
}

// A process table of our own: one folder per process with its "exe" link and "stat" line.
struct FakeProcesses {
    std::filesystem::path root = makeFolder("proc");

    void add(int pid, const std::filesystem::path& executable, char state = 'S') {
        const std::filesystem::path entry = root / std::to_string(pid);
        std::filesystem::create_directories(entry);
        // A symbolic link may point at nothing, which is what lets a test add a target such as
        // "resolve (deleted)".
        std::filesystem::create_symlink(executable, entry / "exe");
        // The process name contains spaces and parentheses, as real names may. The state letter is
        // found only by looking after the last ")"; splitting at spaces or at the first ")" would
        // read part of the name instead.
        writeText(entry / "stat", std::to_string(pid) + " (some (odd) name) " + state + " 1 2 3");
    }
};

TEST(LinuxWorkspaceTest, runningProgramsAreTheUsersProcessesOfKnownExecutables) {
    const std::filesystem::path install = makeFolder("opt");
    const std::filesystem::path resolve = install / "resolve" / "bin" / "resolve";
    writeText(resolve, "#!/bin/sh\n");
    FakeProcesses processes;
    processes.add(4200, resolve);
    processes.add(4300, "/usr/bin/true");                         // not a known program
    // Linux appends " (deleted)" to the link's target once the running executable's file is gone.
    // The process must still be matched to its table entry.
    processes.add(4400, resolve.string() + " (deleted)");         // replaced while running
    processes.add(4500, resolve, 'Z');                            // ended, not yet reaped
    std::filesystem::create_directories(processes.root / "self"); // not a process number
    std::filesystem::create_directories(processes.root / "4600"); // no executable to read

    LinuxWorkspace workspace(
        {processes.root,
         {{resolve, install / "resolve", "com.blackmagic-design.DaVinciResolve", "DaVinci Resolve"}},
         {}});
    std::vector<RunningApplication> running = workspace.runningApplications();
    // A folder is listed in no particular order, so the result is sorted before it is compared by
    // index.
    std::sort(running.begin(), running.end(),
              [](const RunningApplication& a, const RunningApplication& b) { return a.pid < b.pid; });
    // Only 4200, 4400 and 4500 remain. The zombie 4500 is still listed, but marked as terminated.
    ASSERT_EQ(running.size(), 3u);
    EXPECT_EQ(running[0], (RunningApplication{"DaVinci Resolve", "com.blackmagic-design.DaVinciResolve", 4200,
                                              ActivationPolicy::regular, false, install / "resolve"}));
    EXPECT_EQ(running[1].pid, 4400);
    EXPECT_FALSE(running[1].terminated);
    EXPECT_EQ(running[2].pid, 4500);
    EXPECT_TRUE(running[2].terminated);
}

TEST(LinuxWorkspaceTest, theRealProcessTableListsNoUnknownProgram) {
    // This test process is no editor; whatever runs on the machine, only table programs come back.
    for (const RunningApplication& application : LinuxWorkspace().runningApplications()) {
        EXPECT_EQ(application.bundleIdentifier, "com.blackmagic-design.DaVinciResolve");
    }
    ASSERT_EQ(knownEditorPrograms().size(), 1u);
    EXPECT_EQ(knownEditorPrograms()[0].executable, "/opt/resolve/bin/resolve");
}

TEST(LinuxWorkspaceTest, anInstalledProgramIsFoundByItsExactIdentifierWhenItsExecutableExists) {
    const std::filesystem::path install = makeFolder("opt");
    const std::filesystem::path executable = install / "bin" / "resolve";
    LinuxWorkspace workspace(
        {"/nonexistent", {{executable, install, "com.blackmagic-design.DaVinciResolve", "R"}}, {}});
    // The table entry alone is not enough: the same question is answered differently once the
    // executable exists.
    EXPECT_EQ(workspace.applicationForBundleIdentifier("com.blackmagic-design.DaVinciResolve"), std::nullopt);
    writeText(executable, "#!/bin/sh\n");
    // writeText does not make the file executable, so the owner's execute bit is added while the
    // other permissions stay.
    std::filesystem::permissions(executable, std::filesystem::perms::owner_exec,
                                 std::filesystem::perm_options::add);
    // The answer is the install folder of the table entry, not the path of the executable.
    EXPECT_EQ(workspace.applicationForBundleIdentifier("com.blackmagic-design.DaVinciResolve"), install);
    EXPECT_EQ(workspace.applicationForBundleIdentifier("com.blackmagic-design.davinciresolve"), std::nullopt);
    // This folder belongs to no table entry, so there is nothing to start.
    EXPECT_FALSE(workspace.openApplication(install / "elsewhere"));
}

TEST(LinuxWorkspaceTest, applicationFoldersAreTheGivenRootsOrTheTwoApplicationsFolders) {
    // The given roots come back in their order and replace the defaults instead of being added to
    // them.
    EXPECT_EQ(LinuxWorkspace({"/proc", {}, {"/a", "/b"}}).applicationFolders(),
              (std::vector<std::filesystem::path>{"/a", "/b"}));
    const std::vector<std::filesystem::path> folders = LinuxWorkspace().applicationFolders();
    ASSERT_EQ(folders.size(), 2u);
    EXPECT_EQ(folders[0], "/Applications");
    EXPECT_EQ(folders[1].filename(), "Applications");
}

TEST(LinuxWorkspaceTest, theShortVersionComesFromTheBundlesInformationList) {
    const std::filesystem::path bundle = makeFolder("bundle") / "Final Cut Pro.app";
    // One instance answers all three questions, so a version found earlier must not be remembered:
    // after the list is overwritten below, the answer has to go back to none.
    LinuxWorkspace workspace;
    EXPECT_EQ(workspace.bundleShortVersion(bundle), std::nullopt);
    writeText(bundle / "Contents" / "Info.plist",
              R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0"><dict>
<key>CFBundleIdentifier</key><string>com.apple.FinalCut</string>
<key>CFBundleShortVersionString</key><string>10.8.1</string>
</dict></plist>)");
    EXPECT_EQ(workspace.bundleShortVersion(bundle), "10.8.1");
    // This list is cut off in the middle and its version is an integer instead of a string.
    // Neither may throw.
    writeText(bundle / "Contents" / "Info.plist",
              "<plist><dict><key>CFBundleShortVersionString</key><integer>3");
    EXPECT_EQ(workspace.bundleShortVersion(bundle), std::nullopt);
}

TEST(FakeWorkspaceTest, answersWhatItWasGivenAndRecordsRequests) {
    FakeWorkspace workspace;
    workspace.installed = {{"com.lveditor.draft", "/Apps/CapCut.app"}};
    workspace.versions = {{"/Apps/CapCut.app", "3.1"}};
    EXPECT_EQ(workspace.applicationForBundleIdentifier("com.lveditor.draft"), "/Apps/CapCut.app");
    EXPECT_EQ(workspace.applicationForBundleIdentifier("com.lveditor.Draft"), std::nullopt);
    EXPECT_EQ(workspace.bundleShortVersion("/Apps/CapCut.app"), "3.1");
    EXPECT_TRUE(workspace.openFile("/x.wav"));
    // An empty list is refused although `accepts` is still true, yet the call is recorded, which
    // is why `revealed` has one entry at the end.
    EXPECT_FALSE(workspace.revealFiles({}));
    workspace.accepts = false;
    // A refused request is recorded too, so a test can check what was asked for even when the
    // answer is no.
    EXPECT_FALSE(workspace.openApplication("/Apps/CapCut.app"));
    EXPECT_EQ(workspace.openedFiles, (std::vector<std::filesystem::path>{"/x.wav"}));
    EXPECT_EQ(workspace.openedApplications, (std::vector<std::filesystem::path>{"/Apps/CapCut.app"}));
    EXPECT_EQ(workspace.revealed.size(), 1u);
}

} // namespace
} // namespace zav
