/*
 * Runs runEditorScript against a fake script program and checks its outcome, its messages and the
 * files it leaves. ScriptRun writes a script whose first line names an actions file and a result
 * file, and the fake editor's drive call carries the returned task through to a ScriptOutcome.
 * Tests then look at the run folder and, where it matters, at the command, script copy and pid
 * that the fake kept. The quoting functions and readScriptResult are also tested directly, without
 * a process.
 */
#include "delivery/EditorScriptRunner.h"
#include "FakeOsascript.h"

#include <csignal>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace zav {
namespace {

using namespace std::chrono_literals;
using testing::application;
using testing::FakeEditor;
using testing::writeText;

// Taken from the target so that the time-out texts below follow its wording.
const std::string kAdvice = SpotTarget::afterEffects().stuckAdvice;

// Keeps a reference, so the FakeEditor must outlive it, and the editor must stay the first member
// because the two path initialisers read it. The file names are fixed, so the loops below make a
// new editor and run for each case.
struct ScriptRun {
    FakeEditor& editor;
    std::filesystem::path scriptFile = editor.runFolder() / "zavlib-spot-TEST.jsx";
    std::filesystem::path resultFile = editor.runFolder() / "zavlib-spot-TEST.json";

    // Runs the actions as the one job of a script, for `target`.
    ScriptOutcome operator()(const std::string& actions,
                             const SpotTarget& target = SpotTarget::afterEffects(), double timeout = 25,
                             std::optional<std::int32_t> pid = std::nullopt,
                             std::string appName = "Adobe After Effects 2026",
                             std::chrono::milliseconds pause = 40ms) {
        // The marker line holds the path of the actions file and the path for the result,
        // separated by spaces. Script languages that use // read it as a comment.
        const std::string script =
            "//FAKE " + editor.job("job", actions).string() + " " + resultFile.string() + "\n";
        return editor.drive(runEditorScript(editor.context(), script, scriptFile, resultFile, target,
                                            std::move(appName), pid, timeout),
                            pause);
    }
};

// Signal 0 delivers nothing and only asks whether the process exists. A child that has died but
// was not yet waited for still counts as existing, so true also means that it was reaped. The loop
// gives up after 300 rounds of 10 ms, about three seconds.
bool processHasEnded(pid_t pid) {
    for (int round = 0; round < 300; ++round) {
        if (::kill(pid, 0) != 0) {
            return true;
        }
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

TEST(EditorScriptRunner, commandTextQuotesTheNameAndThePath) {
    EXPECT_EQ(appleScriptQuoted("After Effects"), "\"After Effects\"");
    EXPECT_EQ(appleScriptQuoted("a\"b\\c"), "\"a\\\"b\\\\c\"");
    // The input is one backslash and one quote, and each gains a backslash, which makes four
    // characters between the outer quotes. With the quotes done first, the backslash added for the
    // quote would itself be doubled and the quote would end the string early.
    EXPECT_EQ(appleScriptQuoted("\\\""), "\"\\\\\\\"\""); // backslashes first, then the quotes
    EXPECT_EQ(editorScriptCommand("Adobe \"AE\"", "/run/my\\script.jsx"),
              "tell application \"Adobe \\\"AE\\\"\" to DoScriptFile POSIX file \"/run/my\\\\script.jsx\"");
}

TEST(EditorScriptRunner, aScriptThatWritesItsObjectGivesItBackAndLeavesNoFiles) {
    FakeEditor editor;
    ScriptRun run{editor};
    const ScriptOutcome outcome = run("write {\"ok\": true, \"comp\": \"Main\", \"n\": [1, 2]}");
    ASSERT_TRUE(outcome.hasOutput()) << outcome.failure().message;
    // Parsed values are compared, so spacing and the order of keys play no part.
    EXPECT_EQ(outcome.outputObject(), nlohmann::json::parse(R"({"ok": true, "comp": "Main", "n": [1, 2]})"));
    // Both the script and the result file must be gone after a successful run. The checks below
    // therefore read the copies that the fake kept elsewhere.
    EXPECT_EQ(editor.runFiles(), std::vector<std::string>{});
    // The editor got the script as written, through the command the runner built.
    EXPECT_EQ(FakeEditor::read(editor.seenScript()),
              "//FAKE " + (editor.folder() / "job.actions").string() + " " + run.resultFile.string() + "\n");
    EXPECT_EQ(FakeEditor::read(editor.commandFile()),
              editorScriptCommand("Adobe After Effects 2026", run.scriptFile));
}

TEST(EditorScriptRunner, anApplicationNameWithQuotesAndBackslashesStillMakesOneCommand) {
    FakeEditor editor;
    ScriptRun run{editor};
    const std::string name = "Adobe \"After\" Effects \\ 2026";
    const ScriptOutcome outcome =
        run("write {\"ok\": true}", SpotTarget::afterEffects(), 25, std::nullopt, name);
    ASSERT_TRUE(outcome.hasOutput()) << outcome.failure().message;
    // The expected command is spelled out instead of being built with editorScriptCommand, so a
    // mistake in the quoting cannot cancel itself out.
    EXPECT_EQ(FakeEditor::read(editor.commandFile()),
              "tell application \"Adobe \\\"After\\\" Effects \\\\ 2026\" to DoScriptFile POSIX file \"" +
                  run.scriptFile.string() + "\"");
}

TEST(EditorScriptRunner, failedRunsGiveOneSentence) {
    const std::string longText(500, 'x');
    const std::string permission =
        "execution error: Not authorized to send Apple events to After Effects. (-1743)";
    struct Case {
        std::string actions;
        const SpotTarget* target;
        std::string message;
    };
    const SpotTarget& ae = SpotTarget::afterEffects();
    const SpotTarget& pr = SpotTarget::premiere();
    // A run that exits with 0 but leaves no readable object gives ranNothing: no file, an array,
    // cut-off JSON or a byte that is not UTF-8. A non-zero exit gives the trimmed error text, at
    // most 180 characters of it, or the target's refused text if there is none to use. Only After
    // Effects replaces the permission error with its own advice; for Premiere it passes unchanged.
    // The last row shows that a non-zero exit outweighs a valid result file.
    const std::vector<Case> cases{
        {"exit 0", &ae, ae.ranNothing},
        {"write [1, 2]\nexit 0", &ae, ae.ranNothing},
        {"write {\"ok\": tru", &pr, pr.ranNothing},
        {"write {\"a\": \"\xff\"}", &ae, ae.ranNothing},
        {"say " + permission + "\nexit 1", &ae,
         "Allow ZAV Vorlek to control After Effects in the system's privacy settings, or drag sounds into "
         "After Effects."},
        {"say " + permission + "\nexit 1", &pr, permission},
        {"say " + longText + "\nexit 1", &ae, std::string(180, 'x')},
        {"say   spaced out  \nexit 2", &ae, "spaced out"},
        {"blank\nexit 1", &ae, ae.refused},
        {"bytes\nexit 1", &pr, pr.refused},
        {"exit 1", &pr, pr.refused},
        {"write {\"ok\": true}\nsay late trouble\nexit 3", &ae, "late trouble"},
    };
    for (const Case& c : cases) {
        FakeEditor editor;
        ScriptRun run{editor};
        const ScriptOutcome outcome = run(c.actions, *c.target);
        ASSERT_FALSE(outcome.hasOutput()) << c.actions;
        // The whole result is compared, so the other fields of a failure are checked along with
        // its message.
        EXPECT_EQ(outcome.failure(), SpotResult::failure(c.message)) << c.actions;
        EXPECT_EQ(editor.runFiles(), std::vector<std::string>{}) << c.actions;
    }
}

TEST(EditorScriptRunner, errorTextIsCutAfter180UserPerceivedCharacters) {
    FakeEditor editor;
    ScriptRun run{editor};
    std::string text;
    for (int i = 0; i < 200; ++i) {
        text += "e\xCC\x81"; // e and a combining acute: one character, three bytes
    }
    const ScriptOutcome outcome = run("say " + text + "\nexit 1");
    ASSERT_FALSE(outcome.hasOutput());
    // The text is 200 characters of three bytes each, and 180 of them make 540 bytes. Counting
    // bytes would keep only 60 characters and counting code points only 90, and either could also
    // cut an accent from its letter.
    EXPECT_EQ(outcome.failure().message, text.substr(0, 180 * 3));
}

TEST(EditorScriptRunner, aRunThatDoesNotEndInTimeIsStoppedAndReportedInWholeSeconds) {
    struct Case {
        std::string actions;
        double timeout;
        std::string seconds;
    };
    // The seconds in the message are cut off, not rounded, so 25.9 reads as 25. In the last row
    // the child ignores the polite signal, so it has to be ended by force for the checks below to
    // hold.
    const std::vector<Case> cases{
        {"sleep 60", 25, "25"},
        {"sleep 60", 25.9, "25"},
        {"ignore-term\nsleep 60", 40, "40"}, // ignoring the request to end does not keep the runner waiting
    };
    for (const Case& c : cases) {
        FakeEditor editor;
        ScriptRun run{editor};
        const ScriptOutcome outcome = run(c.actions, SpotTarget::afterEffects(), c.timeout, std::nullopt,
                                          "Adobe After Effects 2026", 3ms);
        ASSERT_FALSE(outcome.hasOutput());
        EXPECT_EQ(outcome.failure().message,
                  "After Effects did not respond in " + c.seconds + "s \u2014 " + kAdvice);
        EXPECT_EQ(editor.runFiles(), std::vector<std::string>{});
        // The time-out message alone would not prove that the child is gone, so its pid is checked
        // as well.
        const pid_t pid = std::stoi(FakeEditor::read(editor.pidFile()));
        EXPECT_TRUE(processHasEnded(pid));
    }
    FakeEditor editor;
    ScriptRun run{editor};
    // The same time-out with another target changes both the editor's name and the advice. The
    // text is written out here, so it also pins Premiere's wording.
    const ScriptOutcome premiere =
        run("sleep 60", SpotTarget::premiere(), 25, std::nullopt, "Adobe Premiere Pro 2026", 3ms);
    EXPECT_EQ(premiere.failure().message,
              "Premiere Pro did not respond in 25s \u2014 it may be showing a dialog, or "
              "it may be busy importing");
}

TEST(EditorScriptRunner, withAProcessIdTheRunStartsOnlyWhileThatProcessIsStillTheEditor) {
    struct Case {
        RunningApplication application;
        std::string appName;
        bool runs;
    };
    const std::string ae = "Adobe After Effects 2026";
    const std::optional<std::string> bundle = std::string("com.adobe.AfterEffects.application");
    // The run asks for pid 4242. Each refused row breaks one condition while the others hold or
    // matter less: another pid, an ended process, an application that is not the target editor
    // although its name matches, and a name that differs from the one asked for. An empty name
    // passes because there is nothing to contradict.
    const std::vector<Case> cases{
        {application(ae, bundle, 4242), ae, true},
        {application(ae, bundle, 5151), ae, false}, // restarted under another process id
        {application(ae, bundle, 4242, ActivationPolicy::regular, true), ae, false},
        {application("Preview", std::string("org.gnome.Preview"), 4242), "Preview", false},
        {application(ae, bundle, 4242), "Adobe After Effects 2025", false},
        {application("", bundle, 4242), ae, true}, // no name of its own: the fallback name is its name
    };
    for (const Case& c : cases) {
        FakeEditor editor;
        editor.workspace.applications = {c.application};
        ScriptRun run{editor};
        const ScriptOutcome outcome =
            run("write {\"ok\": true}", SpotTarget::afterEffects(), 25, 4242, c.appName);
        EXPECT_EQ(outcome.hasOutput(), c.runs) << c.application.localizedName << " " << c.application.pid;
        // A refusal must come before the launch. The outcome alone could not show that, so the
        // fake is asked whether it ran.
        EXPECT_EQ(editor.fakeRan(), c.runs);
        if (!c.runs) {
            EXPECT_EQ(outcome.failure().message, "The editor closed. Open it and try Direct Drop again.");
        }
        EXPECT_EQ(editor.runFiles(), std::vector<std::string>{});
    }
}

TEST(EditorScriptRunner, aRunnerThatCannotStartSaysSoAndLeavesNoFiles) {
    FakeEditor editor;
    // Only this local context is changed, so just the program path is wrong. Its folder does not
    // exist, and the system's own error text ends up in the message.
    SpotContext context = editor.context();
    context.osascript = editor.folder() / "missing" / "osascript";
    const ScriptOutcome outcome = editor.drive(
        runEditorScript(context, "script", editor.runFolder() / "s.jsx", editor.runFolder() / "s.json",
                        SpotTarget::afterEffects(), "Adobe After Effects 2026", std::nullopt, 25));
    ASSERT_FALSE(outcome.hasOutput());
    EXPECT_EQ(outcome.failure().message, "The script could not be started: No such file or directory.");
    EXPECT_EQ(editor.runFiles(), std::vector<std::string>{});
}

TEST(EditorScriptRunner, theScriptIsNeverWrittenOverAnExistingFileOrIntoAMissingFolder) {
    FakeEditor editor;
    writeText(editor.runFolder() / "taken.jsx", "someone else's");
    const ScriptOutcome taken = editor.drive(runEditorScript(
        editor.context(), "script", editor.runFolder() / "taken.jsx", editor.runFolder() / "taken.json",
        SpotTarget::afterEffects(), "Adobe After Effects 2026", std::nullopt, 25));
    ASSERT_FALSE(taken.hasOutput());
    EXPECT_EQ(taken.failure().message, "The script taken.jsx could not be written: File exists.");
    // The file must be created only if it is absent, and the clean-up must not touch what the run
    // did not create. Checking the content as well as the name covers both.
    EXPECT_EQ(FakeEditor::read(editor.runFolder() / "taken.jsx"), "someone else's");
    EXPECT_EQ(editor.runFiles(), std::vector<std::string>{"taken.jsx"});

    // A missing folder is reported and not created. The message gives only the file name, without
    // its path.
    const ScriptOutcome missing =
        editor.drive(runEditorScript(editor.context(), "script", editor.folder() / "nowhere" / "s.jsx",
                                     editor.folder() / "nowhere" / "s.json", SpotTarget::afterEffects(),
                                     "Adobe After Effects 2026", std::nullopt, 25));
    EXPECT_EQ(missing.failure().message, "The script s.jsx could not be written: No such file or directory.");
    // Both attempts used this editor, so the one check shows that neither reached the launch.
    EXPECT_FALSE(editor.fakeRan());
}

TEST(EditorScriptRunner, cancellingTheRunEndsTheChildAndRemovesItsFiles) {
    FakeEditor editor;
    ScriptRun run{editor};
    // The script is put together by hand because ScriptRun has no way to pass a callback on to
    // drive.
    const std::string script =
        "//FAKE " + editor.job("job", "sleep 60").string() + " " + run.resultFile.string() + "\n";
    const ScriptOutcome outcome = editor.drive(runEditorScript(editor.context(), script, run.scriptFile,
                                                               run.resultFile, SpotTarget::afterEffects(),
                                                               "Adobe After Effects 2026", std::nullopt, 25),
                                               20ms, [&editor](Job<ScriptOutcome>& job) {
                                                   // Cancelling waits for the pid file, which shows
                                                   // that the child is running. An earlier cancel could
                                                   // end the task before the launch, and the test would
                                                   // then say nothing about ending a child.
                                                   if (std::filesystem::exists(editor.pidFile())) {
                                                       job.cancel();
                                                   }
                                               });
    ASSERT_FALSE(outcome.hasOutput());
    EXPECT_EQ(outcome.failure(), SpotResult::failure("The task was cancelled."));
    EXPECT_EQ(editor.runFiles(), std::vector<std::string>{});
    EXPECT_TRUE(processHasEnded(std::stoi(FakeEditor::read(editor.pidFile()))));
}

TEST(EditorScriptRunner, resultFilesThatAreNoPlainSmallObjectReadAsNothing) {
    testing::TemporaryFolder folder("results");
    writeText(folder / "object.json", R"({"ok": true})");
    EXPECT_EQ(readScriptResult(folder / "object.json"), nlohmann::json::parse(R"({"ok": true})"));

    // The link leads to the object that was just read successfully, so only its being a link can
    // cause the refusal.
    std::filesystem::create_symlink(folder / "object.json", folder / "link.json");
    EXPECT_EQ(readScriptResult(folder / "link.json"), std::nullopt);
    std::filesystem::create_directory(folder / "folder.json");
    EXPECT_EQ(readScriptResult(folder / "folder.json"), std::nullopt);
    EXPECT_EQ(readScriptResult(folder / "missing.json"), std::nullopt);

    const std::size_t mebibyte = std::size_t{1} << 20;
    const std::string opening = R"({"pad": ")";
    const std::string closing = "\"}";
    // The opening has 9 characters and the closing 2, so the padding of 1,048,565 brings the file
    // to exactly one mebibyte, 1,048,576 bytes. That is still accepted, and the one extra byte in
    // the next file is not.
    writeText(folder / "full.json",
              opening + std::string(mebibyte - opening.size() - closing.size(), 'p') + closing);
    EXPECT_TRUE(readScriptResult(folder / "full.json").has_value());
    writeText(folder / "over.json",
              opening + std::string(mebibyte - opening.size() - closing.size() + 1, 'p') + closing);
    EXPECT_EQ(readScriptResult(folder / "over.json"), std::nullopt);

    writeText(folder / "array.json", "[{\"ok\": true}]");
    EXPECT_EQ(readScriptResult(folder / "array.json"), std::nullopt);
    // The byte e9 is an accented letter in Latin-1 but is not valid UTF-8 in front of a quote.
    writeText(folder / "latin1.json", "{\"comp\": \"Caf\xe9\"}");
    EXPECT_EQ(readScriptResult(folder / "latin1.json"), std::nullopt);
    // Each half is a valid object, but text after the first one makes the whole file unreadable.
    writeText(folder / "two.json", "{} {}");
    EXPECT_EQ(readScriptResult(folder / "two.json"), std::nullopt);

    // Deep nesting is read without recursion: it neither overflows the stack nor is refused.
    const std::size_t depth = 200000;
    // The file holds about 400,000 bytes, well below the size limit, so only the nesting is put to
    // the test.
    writeText(folder / "deep.json", "{\"a\": " + std::string(depth, '[') + std::string(depth, ']') + "}");
    const auto deep = readScriptResult(folder / "deep.json");
    ASSERT_TRUE(deep.has_value());
    EXPECT_TRUE(deep->at("a").is_array());
}

} // namespace
} // namespace zav
