/*
 * Covers the preview self-check, the preview audit, and the log files both kinds of report end up
 * in. The self-check and audit run as jobs on the fixture's queue, so the tests advance that queue
 * by hand and then read the diagnostic lines or the returned result. Sounds are written into a
 * temporary library folder, and the library is pointed at it through rootURLOverride. The last two
 * tests check when the report file is rewritten, which lines it keeps, and when a growing log is
 * moved aside.
 */
#include "platform/Diagnostics.h"
#include "ShellLifeFixture.h"
#include "TestSounds.h"
#include "model/PlayerServices.h"
#include "platform/SystemLog.h"
#include "shell/Diagnostics.h"

#include <fstream>
#include <sstream>

namespace zav {
namespace {

using testing::ShellLifeFixture;

// A preview engine whose player can be told to stand still or to refuse.
class FakePreviewEngine final : public AudioPreviewEngine {
public:
    bool advances = true;
    bool plays = true;
    // When set, load throws a Failure with this text and loaded is not set by that call.
    std::optional<std::string> loadFailure;
    bool loaded = false;
    bool playing = false;
    // Starts at full volume, so a later 0 shows that the self-check muted the engine itself.
    float volume = 1;

    void load(const std::filesystem::path&) override {
        if (loadFailure) {
            throw Failure(*loadFailure);
        }
        loaded = true;
    }
    void stop() override { playing = false; }
    bool hasPlayer() const override { return loaded; }
    std::int64_t generation() const override { return 1; }
    // With plays false the call returns normally but isPlaying stays false, as with a player that
    // starts without an output.
    void play() override { playing = plays; }
    void pause() override { playing = false; }
    bool isPlaying() const override { return playing; }
    // The position is 0.4 at once while playing, or 0 when advances is false, so the outcome does
    // not depend on real time.
    double currentTime() const override { return playing && advances ? 0.4 : 0; }
    void setCurrentTime(double) override {}
    double duration() const override { return 1.25; }
    void setVolume(float value) override { volume = value; }
};

std::string readText(const std::filesystem::path& file) {
    std::ifstream input(file, std::ios::binary);
    std::ostringstream text;
    text << input.rdbuf();
    return text.str();
}

class DiagnosticsTest : public ShellLifeFixture {
protected:
    std::vector<std::string> runSelfCheck(FakePreviewEngine& engine) {
        Job<void> job = spawn(queue, runPreviewSelfCheck(model->library(), engine, false, queue));
        // The self-check waits 0.4 s on the queue's clock.
        for (int step = 0; step < 100 && !job.isDone(); ++step) {
            queue.runPending();
            queue.advance(0.1);
        }
        EXPECT_TRUE(job.isDone());
        return diagnosticLines();
    }
    void writeSoundAt(const std::filesystem::path& file) {
        std::filesystem::create_directories(file.parent_path());
        test_sounds::writeSound(file, test_sounds::sine(1, 8000, 8000, 440, 0.5f), 8000,
                                SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    }
};

// Each stage sets up a source that passes the previous stage's failure, so the failing step moves
// further along. No step after the failure may leave a line, which is why whole lists are
// compared.
TEST_F(DiagnosticsTest, theSelfCheckEndsAtTheFirstFailingStep) {
    openLife();
    FakePreviewEngine engine;
    EXPECT_EQ(runSelfCheck(engine),
              std::vector<std::string>{"FAIL source folder: no bookmark in user defaults"});
    const std::string report = readText(selfCheckLogFile());
    EXPECT_TRUE(report.starts_with("ZAV Vorlek self-check — "));
    // The newline in front shows that the failure is a line of its own, and the one behind that
    // nothing follows it.
    EXPECT_TRUE(report.ends_with("\nFAIL source folder: no bookmark in user defaults\n"));

    const std::vector<std::string> missing = {"OK   voice table: AI voice is not part of this build",
                                              "FAIL source folder: path is missing (drive not mounted?)"};
    model->library().rootURLOverride = folder / "unmounted";
    auto lines = runSelfCheck(engine);
    // The first line is left out of the comparison; the remaining lines must match exactly, so
    // nothing from the earlier run may linger.
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 1, lines.end()), missing);
    // A source path naming a file ends the same way.
    test_sounds::writeBytes(folder / "a file", "x");
    model->library().rootURLOverride = folder / "a file";
    lines = runSelfCheck(engine);
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 1, lines.end()), missing);
    // Only hidden audio.
    std::filesystem::create_directories(folder / "library" / ".hidden");
    // One file is hidden by its own name, the other by its folder's name; neither may count as a
    // sound.
    writeSoundAt(folder / "library" / ".secret.wav");
    writeSoundAt(folder / "library" / ".hidden" / "inside.wav");
    model->library().rootURLOverride = folder / "library";
    lines = runSelfCheck(engine);
    EXPECT_EQ(lines.back(), "FAIL library: no audio files found under the source folder");
}

TEST_F(DiagnosticsTest, aHealthyPathDecodesPlaysQuietlyAndEnds) {
    openLife();
    // The capital extension shows that audio files are recognised whatever the case of their
    // ending.
    writeSoundAt(folder / "library" / "Pack" / "Door.WAV");
    model->library().rootURLOverride = folder / "library";
    FakePreviewEngine engine;
    auto lines = runSelfCheck(engine);
    // Stops the test here if lines are missing, because the indexes below reach 8.
    ASSERT_GE(lines.size(), 9u);
    EXPECT_EQ(lines[3], "OK   security scope acquired");
    EXPECT_EQ(lines[4], "OK   first sound: Door.WAV");
    EXPECT_EQ(lines[5], "OK   file resolved: Door.WAV");
    // The unused index is a warning, not a failure, so the run goes on to decoding. The reason
    // after the colon is left open.
    EXPECT_TRUE(lines[6].starts_with("WARN index not used: ")) << lines[6];
    EXPECT_EQ(lines[7], "OK   decoded: duration 1.250s");
    EXPECT_EQ(lines[8], "OK   playing: position advanced to 0.400s");
    EXPECT_EQ(lines.back(), "=== self-check complete: preview path is healthy ===");
    EXPECT_EQ(engine.volume, 0);
    // The access to the source folder taken during the check must have been given back by its end.
    EXPECT_FALSE(model->library().audioRoot());

    // The engine's settings add up from here on. Each new fault strikes earlier than the one
    // before: a still position is only a warning, a player that does not play stops the run, and a
    // failed load stops it before playing is tried.
    engine.advances = false;
    lines = runSelfCheck(engine);
    EXPECT_EQ(lines[lines.size() - 2], "WARN playing: isPlaying was true but position never advanced");
    EXPECT_EQ(lines.back(), "=== self-check complete: preview path is healthy ===");
    engine.plays = false;
    lines = runSelfCheck(engine);
    EXPECT_EQ(lines.back(), "FAIL output: player started but isPlaying is false — no usable output device");
    engine.loadFailure = "This sound cannot be played.";
    lines = runSelfCheck(engine);
    EXPECT_EQ(lines.back(), "FAIL decode: This sound cannot be played.");
    EXPECT_FALSE(model->library().audioRoot());
}

TEST_F(DiagnosticsTest, theAuditListsAtMostTwentyOfEachKind) {
    PreviewAuditResult result;
    // The numbers agree with the lists: 25 unresolvable and 2 resolved make 27, and the 2 resolved
    // are one undecodable and one decoded.
    result.total = 27;
    result.resolved = 2;
    for (int i = 0; i < 25; ++i) {
        result.unresolvable.push_back("gone/" + std::to_string(i) + ".wav");
    }
    result.undecodable = {"Pack/empty.wav (zero duration)"};
    result.decoded = {"Pack/ok.wav"};
    const std::string summary = previewAuditSummary(result);
    std::vector<std::string> lines;
    std::istringstream text(summary);
    for (std::string line; std::getline(text, line);) {
        lines.push_back(line);
    }
    // Four opening lines, 20 of the 25 unresolvable paths, the undecodable heading, its one entry
    // and four closing lines make 30. The paths start at index 4, so the twentieth, gone/19.wav,
    // is at index 23.
    ASSERT_EQ(lines.size(), 4u + 20 + 1 + 1 + 4);
    EXPECT_EQ(lines[0], "=== preview audit: 27 items ===");
    EXPECT_EQ(lines[3], "UNRESOLVABLE (bridge could not find the file): 25");
    EXPECT_EQ(lines[23], "  - gone/19.wav");
    EXPECT_EQ(lines[24], "UNDECODABLE (found but the player's decoder refused it): 1");
    EXPECT_EQ(lines[26], "");
    EXPECT_EQ(lines[27], "first unresolved: gone/0.wav");
    EXPECT_EQ(lines[29], "first undecodable: Pack/empty.wav (zero duration)");
    // Nothing failing: the report ends with the UNDECODABLE count.
    EXPECT_TRUE(previewAuditSummary({3, 3, {}, {}, {"a", "b", "c"}}).ends_with("refused it): 0"));
}

TEST_F(DiagnosticsTest, theAuditResolvesAndDecodesEverySound) {
    openLife();
    const auto library = folder / "library";
    writeSoundAt(library / "Pack" / "good.wav");
    // Has a sound's extension but no readable sound inside, so it can be found and yet not
    // decoded.
    test_sounds::writeBytes(library / "Pack" / "broken.wav", "RIFF not really");
    model->library().rootURLOverride = library;
    Job<PreviewAuditResult> job = spawn(queue, auditPreviewPlayback(model->library()));
    ASSERT_TRUE(queue.runUntil([&job] { return job.isDone(); }));
    const PreviewAuditResult result = job.result();
    EXPECT_GE(result.total, 1);
    EXPECT_EQ(result.resolved, result.total);
    EXPECT_EQ(result.decoded, std::vector<std::string>{"Pack/good.wav"});
    // The scan may leave out the broken file; when it lists it, the audit names it with its reason.
    EXPECT_EQ(static_cast<std::int64_t>(result.decoded.size() + result.undecodable.size()), result.total);
    for (const std::string& entry : result.undecodable) {
        EXPECT_TRUE(entry.starts_with("Pack/broken.wav (")) << entry;
    }
}

TEST_F(DiagnosticsTest, theReportIsRewrittenOncePerTurnAndKeepsTheNewestLines) {
    openLife();
    // Let the opening's own background work end, so the turns counted below hold only the report.
    do {
        ThreadPool::shared().waitUntilIdle();
    } while (queue.runPending() > 0);
    // A write still under way could bring the file back after it is removed below.
    waitForSelfCheckLogWrites();
    installSelfCheckLogWriter(queue);
    clearDiagnosticLines();
    std::error_code ignored;
    std::filesystem::remove(selfCheckLogFile(), ignored);
    for (std::size_t i = 0; i < kDiagnosticLineLimit + 5; ++i) {
        logDiagnostic("line " + std::to_string(i), true);
    }
    // Logging alone writes nothing; the rewrite waits for the queue's next turn.
    EXPECT_FALSE(std::filesystem::exists(selfCheckLogFile()));
    EXPECT_GE(queue.runPending(), 1u);
    waitForSelfCheckLogWrites();
    const auto lines = diagnosticLines();
    ASSERT_EQ(lines.size(), kDiagnosticLineLimit);
    EXPECT_EQ(lines.front(), "line 5");
    const std::string report = readText(selfCheckLogFile());
    EXPECT_NE(report.find("\nline 5\n"), std::string::npos);
    EXPECT_EQ(report.find("\nline 4\n"), std::string::npos);
    // It lists the user's sounds and problems: for the user alone.
    EXPECT_EQ(std::filesystem::status(selfCheckLogFile()).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    // The whole burst asked for one rewrite: none is left for the next turn.
    std::filesystem::remove(selfCheckLogFile());
    queue.runPending();
    waitForSelfCheckLogWrites();
    EXPECT_FALSE(std::filesystem::exists(selfCheckLogFile()));
    logDiagnostic("later", false);
    EXPECT_GE(queue.runPending(), 1u);
    waitForSelfCheckLogWrites();
    EXPECT_TRUE(readText(selfCheckLogFile()).ends_with("\nlater\n"));
    // The writer was installed with this fixture's queue, so it is taken out before the queue goes
    // away.
    removeSelfCheckLogWriter();
}

TEST_F(DiagnosticsTest, growingLogsMoveAsidePastOneMegabyte) {
    const auto log = logsFolder() / "quick-search.log";
    std::error_code ignored;
    std::filesystem::remove(log, ignored);
    std::filesystem::remove(logsFolder() / "quick-search.log.1", ignored);
    // 999 characters and the line break make 1000 bytes, so 1000 lines give exactly 1,000,000.
    const std::string line(999, 'x');
    for (int i = 0; i < 1000; ++i) {
        appendLogLine("quick-search.log", line);
    }
    // Exactly one million bytes is still left in place. The next append moves the full file to
    // ".1" and starts a new one, so "next" stands alone.
    EXPECT_EQ(std::filesystem::file_size(log), 1'000'000u);
    appendLogLine("quick-search.log", "next");
    EXPECT_EQ(std::filesystem::file_size(logsFolder() / "quick-search.log.1"), 1'000'000u);
    EXPECT_EQ(readText(log), "next\n");
    // Other logs are left whole.
    for (int i = 0; i < 1001; ++i) {
        appendLogLine("frames.log", line);
    }
    EXPECT_FALSE(std::filesystem::exists(logsFolder() / "frames.log.1"));
}

} // namespace
} // namespace zav
