#include "delivery/SpotTarget.h"
#include "FakeOsascript.h"
#include "delivery/SpotScript.h"
#include "platform/BundleInfo.h"

#include <gtest/gtest.h>
#include <regex>
#include <string>
#include <vector>

namespace zav {
namespace {

using namespace std::chrono_literals;
using testing::application;
using testing::FakeEditor;
using testing::writeText;

// The same text as the After Effects fallbackAppName, so runs that pass a name and runs that fall
// back to one address the same application.
const std::string kAE = "Adobe After Effects 2026";

TEST(SpotTarget, theTwoTargetsCarryTheirTextsExactly) {
    const SpotTarget& ae = SpotTarget::afterEffects();
    EXPECT_EQ(ae.id, "after-effects");
    EXPECT_EQ(ae.label, "After Effects");
    EXPECT_EQ(ae.badge, "Ae");
    EXPECT_EQ(ae.script, "Spot");
    EXPECT_EQ(ae.fallbackAppName, "Adobe After Effects 2026");
    EXPECT_EQ(
        ae.notRunning,
        "Open After Effects and a project, then send again. You can also drag sounds into After Effects.");
    // Reported when a run ends without an error but leaves no result, as job c does in the batch
    // test below.
    EXPECT_EQ(ae.ranNothing,
              "After Effects ran nothing \u2014 open a project and a composition, then try again");
    EXPECT_EQ(ae.refused,
              "To send automatically, enable Allow Scripts to Write Files in After Effects preferences. "
              "You can also drag sounds into the project.");
    // Begins in lower case because it is joined onto "After Effects did not respond in 40s" and a
    // dash when a run times out.
    EXPECT_EQ(ae.stuckAdvice,
              "it may be showing a dialog, or its scripting is switched off (Preferences \u25B8 "
              "General \u25B8 Allow Scripts to Write Files)");
    // With no text here, send goes on to look for a running editor.
    EXPECT_EQ(ae.unavailable, std::nullopt);

    const SpotTarget& pr = SpotTarget::premiere();
    EXPECT_EQ(pr.id, "premiere");
    EXPECT_EQ(pr.label, "Premiere Pro");
    EXPECT_EQ(pr.badge, "Pr");
    EXPECT_EQ(pr.script, "Premiere");
    EXPECT_EQ(pr.fallbackAppName, "Adobe Premiere Pro 2026");
    EXPECT_EQ(pr.notRunning, "Premiere Pro is not running \u2014 open it, and a sequence, first");
    EXPECT_EQ(pr.ranNothing,
              "Premiere Pro ran nothing \u2014 open a sequence with the playhead where you want the "
              "sound, then try again");
    EXPECT_EQ(pr.refused, "Premiere Pro refused the script \u2014 check that it is allowing scripts");
    EXPECT_EQ(pr.stuckAdvice, "it may be showing a dialog, or it may be busy importing");
    // A text here makes send refuse every job with it, even while Premiere Pro is running; place
    // does not consult it.
    EXPECT_EQ(pr.unavailable,
              "Premiere Pro doesn't take sounds sent from another app yet. Drag the sound into your "
              "Premiere timeline instead");

    // Ids match exactly, so a capital letter, a trailing space or an empty id finds nothing
    // instead of falling back to a default target.
    EXPECT_EQ(SpotTarget::lookup("after-effects"), ae);
    EXPECT_EQ(SpotTarget::lookup("premiere")->label, "Premiere Pro");
    EXPECT_EQ(SpotTarget::lookup("Premiere"), std::nullopt);
    EXPECT_EQ(SpotTarget::lookup("after-effects "), std::nullopt);
    EXPECT_EQ(SpotTarget::lookup(""), std::nullopt);
}

TEST(SpotTarget, recognisesTheEditorsProcesses) {
    using Text = std::optional<std::string>;
    // Each row is tried against both targets, so it also shows that neither editor claims the
    // other's process.
    struct Case {
        Text name;
        Text bundle;
        bool afterEffects;
        bool premiere;
    };
    // Names match in any letter case and with any of these endings, but Rush is excluded from the
    // Premiere names. A Premiere Pro identifier overrides that exclusion.
    // "com.adobe.after.effects" has an extra dot and does not match, and a missing name or
    // identifier counts the same as an empty one.
    const std::vector<Case> cases{
        {"Adobe After Effects 2026", std::nullopt, true, false},
        {"adobe after effects (beta)", std::nullopt, true, false},
        {std::nullopt, "com.adobe.AfterEffects.application", true, false},
        {"Adobe Premiere Pro 2026", std::nullopt, false, true},
        {"ADOBE PREMIERE ELEMENTS", std::nullopt, false, true},
        {"Adobe Premiere Rush", std::nullopt, false, false},
        {"Adobe Premiere rush", "com.adobe.PremierePro.26", false, true}, // the identifier decides first
        {std::nullopt, "com.adobe.premierepro", false, true},
        {"Effects", "com.adobe.after.effects", false, false},
        {std::nullopt, std::nullopt, false, false},
        {"", "", false, false},
        {"DaVinci Resolve", "com.blackmagic-design.DaVinciResolve", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SpotTarget::afterEffects().isProcess(c.name, c.bundle), c.afterEffects)
            << c.name.value_or("-") << " " << c.bundle.value_or("-");
        EXPECT_EQ(SpotTarget::premiere().isProcess(c.name, c.bundle), c.premiere)
            << c.name.value_or("-") << " " << c.bundle.value_or("-");
    }
}

TEST(SpotTarget, findsTheFirstRunningEditorInTheWorkspacesOrder) {
    FakeWorkspace workspace;
    workspace.applications = {
        application("Files", std::string("org.gnome.Nautilus"), 10),
        application("Adobe Premiere Rush", std::string("com.adobe.rush"), 11),
        application("Adobe Premiere Pro 2025", std::nullopt, 12),
        application("Adobe Premiere Pro 2026", std::string("com.adobe.PremierePro.26"), 13),
    };
    // Pid 11 comes earlier in the list, but it is Rush and is passed over, so 12 is the first
    // match even though 13 is the newer release.
    EXPECT_EQ(SpotTarget::premiere().runningApplication(workspace)->pid, 12);
    EXPECT_EQ(SpotTarget::premiere().runningApplication(workspace, 13)->pid, 13);
    // A requested pid narrows the search without bypassing recognition: 11 is running but is not
    // Premiere Pro, and 99 is not running. Neither request falls back to pid 12, so sounds never
    // go to an editor other than the one asked for.
    EXPECT_EQ(SpotTarget::premiere().runningApplication(workspace, 11), std::nullopt);
    EXPECT_EQ(SpotTarget::premiere().runningApplication(workspace, 99), std::nullopt);
    EXPECT_EQ(SpotTarget::afterEffects().runningApplication(workspace), std::nullopt);
}

TEST(SpotTarget, theShippedTemplatesCarryEveryMarkerAndResultKey) {
    for (const std::string name : {"Spot", "Premiere", "CompInfo"}) {
        const std::string text = FakeEditor::read(resourcesFolder() / (name + ".jsx"));
        for (const std::string marker : {"/*###UPDATE###*/false", "/*###KEEP###*/false", "/*###EDIT###*/null",
                                         "\"###OUT###\"", "/*###AT###*/null", "\"###PATH###\""}) {
            EXPECT_NE(text.find(marker), std::string::npos) << name << " lacks " << marker;
        }
        // CompInfo reads a composition and places nothing, so it reports other keys and opens no
        // undo group.
        const bool places = name != "CompInfo";
        const std::vector<std::string> keys =
            places ? std::vector<std::string>{"ok",   "updated", "hitAt", "fps",        "matched",
                                              "comp", "error",   "late",  "unsupported"}
                   : std::vector<std::string>{"ok",       "error",     "comp",         "fps",    "duration",
                                              "time",     "workStart", "workDuration", "compId", "markers",
                                              "keyframe", "keyframes", "layerFile"};
        // The quotes are part of the search, so a variable that merely shares the key's name does
        // not count.
        for (const std::string& key : keys) {
            EXPECT_NE(text.find("\"" + key + "\""), std::string::npos) << name << " never writes " << key;
        }
        // Both statements must read exactly like this, because a batch takes them out of each copy
        // of the script and opens one group around the whole run.
        if (places) {
            EXPECT_NE(text.find("app.beginUndoGroup(\"ZAV Spot\");"), std::string::npos) << name;
            EXPECT_NE(text.find("undoOpen = true;"), std::string::npos) << name;
        }
        // The optional fields are all set, so real values are filled in as well as the defaults.
        SpotJob job;
        job.fileURL = "/s/a.wav";
        job.keepAs = "A";
        job.edit = NativeAdobeEdit{};
        job.anchor = SpotAnchor{};
        const std::string filled = fillSpotTemplate(text, job, true, "/r/a.json");
        // Neither the path nor the name used here contains "###", so any that remains belongs to a
        // marker that was not filled.
        EXPECT_EQ(filled.find("###"), std::string::npos) << name;
    }
}

TEST(SpotTarget, placingRunsTheFilledTemplateAndReadsItsSentence) {
    FakeEditor editor;
    // This body holds four of the six markers. The sound's path and the result file go into the
    // //FAKE line that heads the script, as the comparison below shows.
    editor.writeTemplate("Spot", "var update = /*###UPDATE###*/false; var keep = /*###KEEP###*/false;\n"
                                 "var edit = /*###EDIT###*/null; var at = /*###AT###*/null;\n");
    const auto sound =
        editor.job("hit", "write {\"ok\": true, \"comp\": \"Main\", \"hitAt\": 1.5, \"fps\": 24}");
    const SpotAnchor anchor{"Main", 1.5, 0.25, 3, 0};
    const NativeAdobeEdit edit{0, std::nullopt, 1, false, -3, 0.01};
    const SpotResult result = editor.drive(SpotTarget::afterEffects().place(
        editor.context(), sound, edit, true, anchor, std::string("Hit \"1\""), kAE));
    // The hit at 1.5 seconds is written as whole seconds and frames: 1 second, then 0.5 × 24 = 12
    // frames, giving 1:12f.
    EXPECT_EQ(result, (SpotResult{true, "placed in \u201CMain\u201D with its hit on 1:12f", false}));
    // The script and its result file are both gone once the result has been read.
    EXPECT_EQ(editor.runFiles(), std::vector<std::string>{});

    // The run folder is empty by now, so the script is read from the copy the fake recorded.
    const std::string seen = FakeEditor::read(editor.seenScript());
    const std::string command = FakeEditor::read(editor.commandFile());
    std::smatch match;
    // The command ends with the quoted script path. The captured 36 characters are needed to work
    // out the result file's name, so the test stops here if they are missing.
    ASSERT_TRUE(std::regex_search(command, match, std::regex("zavlib-spot-([0-9A-F-]{36})\\.jsx\"$")))
        << command;
    const std::string uuid = match[1];
    // The first pattern would accept hyphens anywhere, so this one checks the grouping of 8, 4, 4,
    // 4 and 12 digits.
    EXPECT_TRUE(
        std::regex_match(uuid, std::regex("[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}")));
    // Script and result share one identifier and differ in their extension, which keeps the files
    // of separate runs apart.
    const std::string resultFile = (editor.runFolder() / ("zavlib-spot-" + uuid + ".json")).string();
    // The quotes in the kept name are escaped, so Hit "1" stays a single string literal in the
    // script. Apart from the markers, the template text passes through unchanged.
    EXPECT_EQ(seen, "//FAKE " + sound.string() + " " + resultFile +
                        "\nvar update = true; var keep = \"Hit \\\"1\\\"\";\n" +
                        "var edit = " + edit.editJSON() + "; var at = " + anchor.scriptLiteral() + ";\n");
}

TEST(SpotTarget, placingWithoutAUsableTemplateRunsNothing) {
    // The empty string stands for no template file at all. The other text holds the bytes FF and
    // FE, which cannot occur in UTF-8, so the file exists but cannot be read as text; both cases
    // give the same message.
    for (const std::string& templateText : {std::string(), std::string("//FAKE \xff\xfe ###OUT###\n")}) {
        FakeEditor editor;
        if (!templateText.empty()) {
            writeText(editor.resources() / "Premiere.jsx", templateText);
        }
        const SpotResult result = editor.drive(SpotTarget::premiere().place(
            editor.context(), editor.job("a", "write {\"ok\": true}"), std::nullopt, false, std::nullopt,
            std::nullopt, "Adobe Premiere Pro 2026"));
        // The missing script is reported here, not Premiere's unavailable text, because that check
        // is made by send and not by place.
        EXPECT_EQ(result, SpotResult::failure("Premiere Pro script is missing"));
        EXPECT_FALSE(editor.fakeRan());
    }
    // A template in a folder under the resources is not a top-level resource.
    FakeEditor editor;
    writeText(editor.resources() / "Scripts" / "Spot.jsx", "//FAKE ###PATH### ###OUT###\n");
    const SpotResult nested = editor.drive(
        SpotTarget::afterEffects().place(editor.context(), editor.job("a", "write {\"ok\": true}"),
                                         std::nullopt, false, std::nullopt, std::nullopt, kAE));
    EXPECT_EQ(nested.message, "After Effects script is missing");
}

TEST(SpotTarget, sendingChecksTheEditorBeforeRunningAnything) {
    struct Case {
        const SpotTarget* target;
        std::vector<RunningApplication> applications;
        std::optional<std::int32_t> pid;
        std::string message;
    };
    const std::optional<std::string> aeBundle = std::string("com.adobe.AfterEffects.application");
    // The first row shows that the unavailable text wins even when the editor is running. In the
    // third, pid 7 is running but 8 was asked for, which counts as not running. The last two find
    // the right process but cannot use it, because of its activation policy or the final flag, and
    // so get a different message.
    const std::vector<Case> cases{
        {&SpotTarget::premiere(),
         {application("Adobe Premiere Pro 2026", std::nullopt, 7)},
         std::nullopt,
         "Premiere Pro doesn't take sounds sent from another app yet. Drag the sound into your Premiere "
         "timeline "
         "instead"},
        {&SpotTarget::afterEffects(), {}, std::nullopt, SpotTarget::afterEffects().notRunning},
        {&SpotTarget::afterEffects(),
         {application(kAE, aeBundle, 7)},
         8,
         SpotTarget::afterEffects().notRunning},
        {&SpotTarget::afterEffects(),
         {application(kAE, aeBundle, 7, ActivationPolicy::prohibited)},
         std::nullopt,
         "After Effects is not available"},
        {&SpotTarget::afterEffects(),
         {application(kAE, aeBundle, 7, ActivationPolicy::regular, true)},
         7,
         "After Effects is not available"},
    };
    for (const Case& c : cases) {
        FakeEditor editor;
        editor.writeTemplate(c.target->script);
        editor.workspace.applications = c.applications;
        // Two sounds show that a refusal is repeated for each job, so callers can match results to
        // jobs by position.
        const std::vector<SpotJob> jobs{{editor.job("a", "write {\"ok\": true}"), {}, {}, {}},
                                        {editor.job("b", "write {\"ok\": true}"), {}, {}, {}}};
        const auto results = editor.drive(c.target->send(editor.context(), jobs, c.pid));
        EXPECT_EQ(results, std::vector<SpotResult>(2, SpotResult::failure(c.message)));
        EXPECT_FALSE(editor.fakeRan());
    }
    FakeEditor editor;
    editor.writeTemplate("Spot");
    // With no jobs there is nothing to attach a message to, so the result list is empty and no
    // script is started.
    EXPECT_EQ(editor.drive(SpotTarget::afterEffects().send(editor.context(), {})), std::vector<SpotResult>{});
    EXPECT_FALSE(editor.fakeRan());
}

TEST(SpotTarget, aBatchIsOneUndoStepWithOneResultPerSound) {
    FakeEditor editor;
    // Contains the two undo statements in the form the shipped templates must have, so that their
    // removal can be seen in the script that ran.
    editor.writeTemplate("Spot", "try {\n  app.beginUndoGroup(\"ZAV Spot\");\n  undoOpen = true;\n"
                                 "  var update = /*###UPDATE###*/false;\n} catch (e) {}\n");
    // The name is empty, so this process is recognised by its identifier alone.
    editor.workspace.applications = {application("", std::string("com.adobe.AfterEffects.application"), 31)};
    // The four jobs end differently: placed, refused by the script with its own error, no result
    // written, and updated in place.
    const std::vector<SpotJob> jobs{
        {editor.job("a", "write {\"ok\": true, \"comp\": \"Main\"}"), {}, {}, {}},
        {editor.job("b", "write {\"ok\": false, \"error\": \"Locked layer\"}"), {}, {}, {}},
        {editor.job("c", ""), {}, {}, {}}, // leaves nothing
        {editor.job("d", "write {\"ok\": true, \"updated\": true}"), {}, SpotAnchor{}, std::string("D")},
    };
    const auto results = editor.drive(SpotTarget::afterEffects().send(editor.context(), jobs, 31));
    const SpotTarget& ae = SpotTarget::afterEffects();
    // Results keep the order of the jobs. Job c left no file and gets the ranNothing text, without
    // affecting d, which ran after it in the same script.
    EXPECT_EQ(results, (std::vector<SpotResult>{{true, "placed in \u201CMain\u201D at the playhead", false},
                                                {false, "Locked layer", false},
                                                SpotResult::failure(ae.ranNothing),
                                                {true, "updated where it was", false}}));
    EXPECT_EQ(editor.runFiles(), std::vector<std::string>{});

    // The application without a name of its own is addressed by the fallback name.
    EXPECT_NE(FakeEditor::read(editor.commandFile()).find("tell application \"Adobe After Effects 2026\""),
              std::string::npos);
    const std::string seen = FakeEditor::read(editor.seenScript());
    std::smatch match;
    // Takes the batch's identifier from the first job's result file; the rest of the expected
    // names are built from it.
    ASSERT_TRUE(std::regex_search(seen, match, std::regex("zavlib-batch-([0-9A-F-]{36})-0\\.json")));
    const std::string stem = (editor.runFolder() / ("zavlib-batch-" + std::string(match[1]))).string();
    // Removing the undo statements leaves their indentation and line breaks behind, hence the two
    // lines of two spaces. Update is filled with false in all four blocks, including the one for
    // d, whose reply says it updated.
    const std::string block = "try {\n  \n  \n  var update = false;\n} catch (e) {}\n";
    // One group opens before the first block and closes after the last, so a single undo takes
    // back the whole batch.
    std::string expected = "app.beginUndoGroup(\"ZAV Spot\");\n";
    // Result files are numbered from 0 by job position, here -0 to -3, which is how a reply is
    // traced to its sound.
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        if (i > 0) {
            expected += "\n";
        }
        expected +=
            "//FAKE " + jobs[i].fileURL.string() + " " + stem + "-" + std::to_string(i) + ".json\n" + block;
    }
    // The closing call stands outside the blocks and in its own try, so an error caught inside a
    // block does not skip it.
    expected += "\ntry { app.endUndoGroup(); } catch (e) {}\n";
    EXPECT_EQ(seen, expected);
    // The whole batch is one script, so its file name has no job number.
    EXPECT_NE(FakeEditor::read(editor.commandFile()).find(stem + ".jsx"), std::string::npos);
}

TEST(SpotTarget, aBatchThatFailsKeepsWhatLandedAndWarnsAboutTheRest) {
    // Begins with a full stop because it is appended to an error that ends without one.
    const std::string landing = ". Some sounds may still be landing: check the comp before sending again";
    const std::string timedOut =
        "After Effects did not respond in 40s \u2014 " + SpotTarget::afterEffects().stuckAdvice;
    {
        FakeEditor editor;
        editor.writeTemplate("Spot");
        // The first two jobs write their results before the third sleeps past the time limit.
        const std::vector<SpotJob> jobs{
            {editor.job("a", "write {\"ok\": true}"), {}, {}, {}},
            {editor.job("b", "write {\"ok\": true, \"comp\": \"B\"}"), {}, {}, {}},
            {editor.job("c", "sleep 60"), {}, {}, {}}};
        const auto results = editor.drive(SpotTarget::afterEffects().send(editor.context(), jobs), 3ms);
        // Results written before the timeout are still read and kept. Only c gets the error, with
        // the warning that it may yet land, since sending again too soon could place it twice.
        EXPECT_EQ(results, (std::vector<SpotResult>{{true, "placed at the playhead", false},
                                                    {true, "placed in \u201CB\u201D at the playhead", false},
                                                    SpotResult::failure(timedOut + landing)}));
        EXPECT_EQ(editor.runFiles(), std::vector<std::string>{});
    }
    {
        FakeEditor editor;
        editor.writeTemplate("Spot");
        // Job a prints text but writes no result, b succeeds, and c prints an error and ends the
        // run with status 1.
        const std::vector<SpotJob> jobs{{editor.job("a", "say nothing yet"), {}, {}, {}},
                                        {editor.job("b", "write {\"ok\": true}"), {}, {}, {}},
                                        {editor.job("c", "say Script error\nexit 1"), {}, {}, {}}};
        const auto results = editor.drive(SpotTarget::afterEffects().send(editor.context(), jobs));
        // The jobs share one run, so its output is joined into one message and given to both jobs
        // without a result. Job a does not get the ranNothing text, because the run itself failed.
        EXPECT_EQ(results,
                  (std::vector<SpotResult>{SpotResult::failure("nothing yet\nScript error" + landing),
                                           {true, "placed at the playhead", false},
                                           SpotResult::failure("nothing yet\nScript error" + landing)}));
        EXPECT_EQ(editor.runFiles(), std::vector<std::string>{});
    }
    {
        FakeEditor editor; // no template: nothing runs
        const std::vector<SpotJob> jobs{{editor.job("a", "write {\"ok\": true}"), {}, {}, {}}};
        // Nothing was started, so the message comes without the warning about sounds still
        // landing.
        EXPECT_EQ(editor.drive(SpotTarget::afterEffects().send(editor.context(), jobs)),
                  std::vector<SpotResult>{SpotResult::failure("After Effects script is missing")});
        EXPECT_FALSE(editor.fakeRan());
    }
}

TEST(SpotTarget, readingTheCompFillsTheTemplateWithFixedValues) {
    FakeEditor editor;
    const auto comp = editor.job(
        "comp",
        "write {\"ok\": true, \"comp\": \"Main\", \"fps\": 30, \"duration\": 12, \"keyframes\": [2, 1]}");
    // Reading a composition involves no sound and ###PATH### is filled with nothing, so the //FAKE
    // line has to name the file of actions itself.
    writeText(
        editor.resources() / "CompInfo.jsx",
        "//FAKE " + comp.string() +
            " ###OUT###\nvar u = /*###UPDATE###*/false, k = /*###KEEP###*/false, e = /*###EDIT###*/null, "
            "a = /*###AT###*/null, p = \"###PATH###\";\n");
    const SpotCompReading reading = editor.drive(SpotTarget::afterEffects().fetchComp(editor.context(), kAE));
    // The reading holds either a composition or a failure, and std::get throws on the wrong one,
    // so the test stops here if it failed.
    ASSERT_TRUE(std::holds_alternative<SpotComp>(reading));
    SpotComp expected;
    expected.name = "Main";
    expected.fps = 30;
    expected.duration = 12;
    // The reply has no workDuration, so the full duration of 12 is used.
    expected.workDuration = 12;
    // The reply lists keyframes 2 and 1 without naming a main one; 1 becomes the keyframe and 2
    // goes to the others.
    expected.keyframe = 1;
    expected.otherKeyframes = {2};
    EXPECT_EQ(std::get<SpotComp>(reading), expected);
    const std::string seen = FakeEditor::read(editor.seenScript());
    EXPECT_NE(seen.find("var u = false, k = false, e = null, a = null, p = \"\";"), std::string::npos)
        << seen;
    EXPECT_NE(FakeEditor::read(editor.commandFile()).find("/zavlib-comp-"), std::string::npos);
    EXPECT_EQ(editor.runFiles(), std::vector<std::string>{});
}

TEST(SpotTarget, aCompReadingThatFailsSaysWhy) {
    struct Case {
        std::string actions;
        std::string message;
    };
    // The script's own error is passed on when there is one. Success needs a JSON true: the string
    // "true" and a missing ok both count as failure. The last row exits normally without writing a
    // result.
    const std::vector<Case> cases{
        {"write {\"ok\": false, \"error\": \"Open a composition first\"}", "Open a composition first"},
        {"write {\"ok\": \"true\", \"comp\": \"Main\"}", "After Effects failed"},
        {"write {\"comp\": \"Main\"}", "After Effects failed"},
        {"exit 0", SpotTarget::afterEffects().ranNothing},
    };
    for (const Case& c : cases) {
        FakeEditor editor;
        const auto comp = editor.job("comp", c.actions);
        writeText(editor.resources() / "CompInfo.jsx", "//FAKE " + comp.string() + " ###OUT###\n");
        const SpotCompReading reading =
            editor.drive(SpotTarget::afterEffects().fetchComp(editor.context(), kAE));
        ASSERT_TRUE(std::holds_alternative<SpotResult>(reading)) << c.actions;
        EXPECT_EQ(std::get<SpotResult>(reading), SpotResult::failure(c.message));
    }
    FakeEditor editor;
    const SpotCompReading missing = editor.drive(SpotTarget::afterEffects().fetchComp(editor.context(), kAE));
    EXPECT_EQ(std::get<SpotResult>(missing), SpotResult::failure("After Effects script is missing"));
}

} // namespace
} // namespace zav
