/*
 * Checks how editor destinations are read from stored texts and bundle identifiers, how running
 * editors are listed and put in order, and where an installed editor is found. The tests that ask
 * about the system fill a FakeWorkspace with applications, folders or installed identifiers first,
 * and the pure functions are checked against tables of inputs. The last test swaps in
 * LinuxWorkspace over a temporary folder laid out like a process directory and passes the
 * identifier found by runningEditors on to orderedRunningEditors.
 */
#include "model/NativeEditorDestination.h"

#include "DeliveryTestSupport.h"
#include "platform/Workspace.h"

#include <gtest/gtest.h>

namespace zav {
namespace {

using Destination = NativeEditorDestination;

// The display name is fixed because the tests tell entries apart by identifier, pid, policy and
// the ended flag. The identifier is a plain string here, so an entry without one has to be built
// with braces, as one test below does.
RunningApplication app(std::string identifier, std::int32_t pid,
                       ActivationPolicy policy = ActivationPolicy::regular, bool terminated = false) {
    return {"app", std::move(identifier), pid, policy, terminated, std::nullopt};
}

TEST(EditorDestinationTest, storedTextsAreReadExactlyAndTitlesCarryTheirVerb) {
    EXPECT_EQ(editorDestinationFromString("final-cut"), Destination::finalCut);
    // Near misses must give nothing: the lookup neither folds case nor trims, so a trailing space
    // or an underscore is enough to miss.
    for (const char* text : {"Final-cut", "final_cut", "final-cut ", "", "CapCut", "after effects"}) {
        EXPECT_EQ(editorDestinationFromString(text), std::nullopt) << text;
    }
    // The verb differs by editor and cannot be derived from the stored text, so each title is
    // pinned in full.
    const std::vector<std::pair<Destination, std::string>> titles = {
        {Destination::afterEffects, "Drop to After Effects"}, {Destination::premiere, "Drop to Premiere Pro"},
        {Destination::finalCut, "Drag into Final Cut Pro"},   {Destination::capCut, "Send to CapCut"},
        {Destination::resolve, "Drag into DaVinci Resolve"},
    };
    for (const auto& [destination, title] : titles) {
        EXPECT_EQ(actionTitle(destination), title);
    }
}

TEST(EditorDestinationTest, bundleIdentifiersMapInLowerCaseWithAdobeSuffixesOnlyAfterADot) {
    // Case is ignored throughout. An Adobe identifier may go on after a dot, even with nothing
    // behind it, so "com.adobe.premierepro." maps while "com.adobe.PremiereProX" does not. The
    // Final Cut and Resolve identifiers must match as a whole, which is why ".helper" and ".panel"
    // give nothing.
    const std::vector<std::pair<std::string, std::optional<Destination>>> cases = {
        {"com.adobe.AfterEffects", Destination::afterEffects},
        {"com.adobe.aftereffects.application", Destination::afterEffects},
        {"COM.ADOBE.PREMIEREPRO.24", Destination::premiere},
        {"com.adobe.PremierePro", Destination::premiere},
        {"com.adobe.PremiereProX", std::nullopt},
        {"com.adobe.premierepro.", Destination::premiere},
        {"com.apple.FinalCutApp", Destination::finalCut},
        {"com.apple.FinalCut", Destination::finalCut},
        {"com.apple.FinalCutTrial", Destination::finalCut},
        {"com.apple.FinalCutApp.helper", std::nullopt},
        {"com.blackmagic-design.DaVinciResolve", Destination::resolve},
        {"com.blackmagic-design.DaVinciResolveLite", Destination::resolve},
        {"com.blackmagic-design.DaVinciResolveStudio", Destination::resolve},
        {"com.blackmagic-design.DaVinciResolve.panel", std::nullopt},
        {"com.lveditor.draft", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [identifier, destination] : cases) {
        EXPECT_EQ(editorDestinationFromBundleIdentifier(identifier), destination) << identifier;
    }
    // An application may report no identifier at all; that is treated like an unknown one.
    EXPECT_EQ(editorDestinationFromBundleIdentifier(std::nullopt), std::nullopt);
}

TEST(EditorDestinationTest, runningEditorsSkipOthersAndKeepIdentifiersAsReportedByProcessOrder) {
    FakeWorkspace workspace;
    // The pids are deliberately out of order. Of the eight entries only 900, 300 and 400 pass the
    // filters, and they come back as 300, 400, 900. Both Premiere processes stay, since duplicates
    // are only merged later by orderedRunningEditors, and the ".24" suffix and the letter case
    // survive.
    workspace.applications = {
        app("com.adobe.PremierePro.24", 900),
        app("com.lveditor.draft", 100),                                 // CapCut is never offered
        app("com.adobe.AfterEffects", 50, ActivationPolicy::accessory), // not a regular application
        app("com.apple.FinalCut", 60, ActivationPolicy::prohibited),
        app("com.blackmagic-design.DaVinciResolve", 70, ActivationPolicy::regular, true), // ended
        app("com.adobe.PremierePro.24", 300),
        {"no identifier", std::nullopt, 10, ActivationPolicy::regular, false, std::nullopt},
        app("com.apple.FinalCutApp", 400),
    };
    EXPECT_EQ(runningEditors(workspace), (std::vector<RunningEditor>{{"com.adobe.PremierePro.24", 300},
                                                                     {"com.apple.FinalCutApp", 400},
                                                                     {"com.adobe.PremierePro.24", 900}}));
}

TEST(EditorDestinationTest, offeredOrderPutsAGivenFrontmostEditorFirstThenTheFixedOrder) {
    // The running order is Final Cut, Resolve, After Effects, which matches none of the expected
    // results, so the order of the input cannot be what decides. A frontmost editor moves to the
    // front and is not repeated further down.
    const std::vector<std::string> running = {"com.apple.FinalCutApp", "com.blackmagic-design.DaVinciResolve",
                                              "com.adobe.AfterEffects"};
    EXPECT_EQ(
        orderedRunningEditors(running, "com.apple.FinalCutApp"),
        (std::vector<Destination>{Destination::finalCut, Destination::afterEffects, Destination::resolve}));
    // A frontmost editor that is not among the running ones is not added.
    EXPECT_EQ(
        orderedRunningEditors(running, "com.adobe.PremierePro"),
        (std::vector<Destination>{Destination::afterEffects, Destination::resolve, Destination::finalCut}));
    EXPECT_EQ(
        orderedRunningEditors(running, std::nullopt),
        (std::vector<Destination>{Destination::afterEffects, Destination::resolve, Destination::finalCut}));
    // Two Premiere Pro instances and CapCut give Premiere Pro once and no CapCut.
    EXPECT_EQ(
        orderedRunningEditors({"com.adobe.PremierePro", "com.adobe.premierepro.beta", "com.lveditor.draft"},
                              "com.lveditor.draft"),
        (std::vector<Destination>{Destination::premiere}));
    // A known frontmost editor adds nothing when no editor is running.
    EXPECT_TRUE(orderedRunningEditors({}, "com.adobe.AfterEffects").empty());
}

TEST(EditorDestinationTest, installedEditorsAreFoundByIdentifierThenByBundleInTheApplicationFolders) {
    testing::TemporaryFolder root;
    // Neither folder exists yet, so the first round of lookups also shows that missing application
    // folders are tolerated.
    const std::filesystem::path system = root / "Applications";
    const std::filesystem::path home = root / "home" / "Applications";
    FakeWorkspace workspace;
    workspace.folders = {system, home};

    for (const Destination destination : kEditorDestinations) {
        EXPECT_EQ(installedApplicationURL(destination, workspace), std::nullopt);
    }
    // A Resolve folder without its information list is no application; the one in the home folder is.
    std::filesystem::create_directories(system / "DaVinci Resolve.app");
    // This bundle lies one folder deeper than the one above. The earlier folder comes first in the
    // search but holds a bare directory, so the search must go on to the home folder instead of
    // stopping at a matching name.
    testing::writeText(home / "DaVinci Resolve" / "DaVinci Resolve.app" / "Contents" / "Info.plist",
                       "<plist/>");
    EXPECT_EQ(installedApplicationURL(Destination::resolve, workspace),
              home / "DaVinci Resolve" / "DaVinci Resolve.app");
    // CapCut can be found as installed although its identifier is never offered among the running
    // editors.
    testing::writeText(system / "CapCut.app" / "Contents" / "Info.plist", "<plist/>");
    EXPECT_EQ(installedApplicationURL(Destination::capCut, workspace), system / "CapCut.app");

    // The workspace's answer comes first, in the table's order of identifiers.
    workspace.installed = {{"com.blackmagic-design.DaVinciResolveLite", "/opt/lite"},
                           {"com.blackmagic-design.DaVinciResolveStudio", "/opt/studio"},
                           {"com.apple.FinalCutTrial", "/opt/trial"},
                           {"com.adobe.PremierePro", "/opt/premiere"},
                           {"com.adobe.AfterEffects", "/opt/ae"}};
    // Lite is listed before Studio in the workspace, yet Studio wins, so the order of the
    // installed entries does not matter. The Resolve bundle in the home folder still exists and is
    // passed over.
    EXPECT_EQ(installedApplicationURL(Destination::resolve, workspace), "/opt/studio");
    EXPECT_EQ(installedApplicationURL(Destination::finalCut, workspace), "/opt/trial");
    EXPECT_EQ(installedApplicationURL(Destination::premiere, workspace), std::nullopt);
    EXPECT_EQ(installedApplicationURL(Destination::afterEffects, workspace), std::nullopt);
}

TEST(EditorDestinationTest, aRunningResolveOnLinuxIsOfferedThroughTheRealWorkspace) {
    testing::TemporaryFolder root;
    const std::filesystem::path executable = root / "resolve" / "bin" / "resolve";
    testing::writeText(executable, "#!/bin/sh\n");
    const std::filesystem::path entry = root / "proc" / "31337";
    // A process directory has one folder per pid. Its "exe" link leads to the program file, and in
    // "stat" the letter after the bracketed name is the state, here S for a sleeping and therefore
    // living process.
    std::filesystem::create_directories(entry);
    std::filesystem::create_symlink(executable, entry / "exe");
    testing::writeText(entry / "stat", "31337 (resolve) S 1");
    LinuxWorkspace workspace(
        {root / "proc",
         {{executable, root / "resolve", "com.blackmagic-design.DaVinciResolve", "DaVinci Resolve"}},
         {root / "Applications"}});
    const std::vector<RunningEditor> editors = runningEditors(workspace);
    // This must be an ASSERT, because the next check reads the first element.
    ASSERT_EQ(editors, (std::vector<RunningEditor>{{"com.blackmagic-design.DaVinciResolve", 31337}}));
    EXPECT_EQ(orderedRunningEditors({editors[0].bundleID}, std::nullopt),
              (std::vector<Destination>{Destination::resolve}));
    std::filesystem::permissions(executable, std::filesystem::perms::owner_exec,
                                 std::filesystem::perm_options::add);
    // The answer is the application's folder, not its executable. The "Applications" folder was
    // never created, so the path can only come from the application entry given to the workspace.
    EXPECT_EQ(installedApplicationURL(Destination::resolve, workspace), root / "resolve");
}

} // namespace
} // namespace zav
