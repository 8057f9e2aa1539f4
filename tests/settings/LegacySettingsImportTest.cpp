/*
 * Checks which old settings are kept, how their values are read, and how the import ends when the
 * page answers, fails, stays silent or is absent. The fake page stores the importer's callbacks in
 * a shared log, so a test plays the page by calling them. A manual queue supplies both the running
 * of jobs and the passing of time, so a test calls runPending or advance after a callback before
 * it looks at the result.
 */
#include "TemporaryFolder.h"
#include "platform/ManualMainQueue.h"
#include "settings/LegacySettingsImport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>

namespace zav {
namespace {

// A page the test drives: it records what the importer asked and answers when told.
struct FakePageLog {
    int loads = 0;
    int evaluations = 0;
    int stops = 0;
    int pagesGone = 0;
    // Handed over by the importer and kept until a test calls them; they are empty as long as
    // nothing was asked.
    std::function<void()> loaded;
    std::function<void()> failed;
    std::function<void(std::optional<std::string>)> answer;
};

class FakeLegacyPage final : public LegacySettingsPage {
public:
    // The log is shared because the importer owns the page and destroys it, while the test goes on
    // reading the counts.
    explicit FakeLegacyPage(std::shared_ptr<FakePageLog> log)
        : log_(std::move(log)) {}
    // Lets a test see when the importer lets go of its page.
    ~FakeLegacyPage() override { ++log_->pagesGone; }
    void load(const std::filesystem::path&, std::function<void()> loaded, std::function<void()> failed) override {
        ++log_->loads;
        log_->loaded = std::move(loaded);
        log_->failed = std::move(failed);
    }
    void evaluate(std::function<void(std::optional<std::string>)> done) override {
        ++log_->evaluations;
        log_->answer = std::move(done);
    }
    void stopLoading() override { ++log_->stops; }

private:
    std::shared_ptr<FakePageLog> log_;
};

class LegacySettingsImport : public ::testing::Test {
protected:
    // The file's presence is what matters; the fake page does not read it.
    void placePage() {
        const auto page = legacySettingsPage(home.path());
        std::filesystem::create_directories(page.parent_path());
        std::ofstream(page) << "<html></html>";
    }
    Job<std::string> start() {
        // The factory holds its own pointer to the log, so a test can put a new log in the fixture
        // without disturbing a page already made.
        auto job = spawn(queue, importLegacySettings(queue, home.path(), [log = log] {
            return std::make_unique<FakeLegacyPage>(log);
        }));
        // Runs the job up to its first wait: with the page in place, load has been called by now.
        queue.runPending();
        return job;
    }

    testing::TemporaryFolder home;
    ManualMainQueue queue;
    std::shared_ptr<FakePageLog> log = std::make_shared<FakePageLog>();
};

TEST(LegacySettingsRules, keepsOnlyPrefixedKeysWithoutKeyOrToken) {
    struct Case {
        const char* key;
        bool kept;
    };
    // The prefix must match in case, while "key" and "token" are found in any case and anywhere in
    // the name: "monkey" contains "key" and is dropped. A bare prefix is kept.
    for (const Case c : {Case{"zavlib:volume", true}, Case{"zavlib:apiKey", false}, Case{"zavlib:KEYS", false},
                         Case{"zavlib:sessionToKen", false}, Case{"volume", false}, Case{"ZAVLIB:volume", false},
                         Case{"zavlib:monkey", false}, Case{"zavlib:", true}}) {
        EXPECT_EQ(legacySettingKept(c.key), c.kept) << c.key;
    }
}

TEST(LegacySettingsRules, valuesThatParseAsJSONAreTakenAsJSON) {
    const std::string text = legacySettingsJSON({{"zavlib:word", "bare"},
                                                 {"zavlib:on", "true"},
                                                 {"zavlib:n", "1.5"},
                                                 {"zavlib:list", "[1,2]"},
                                                 {"zavlib:object", "{\"a\":1}"},
                                                 {"zavlib:quoted", "\"hi\""},
                                                 {"zavlib:token", "secret"},
                                                 {"other", "1"}});
    const auto object = nlohmann::json::parse(text);
    // Of eight entries the token and the one without the prefix are dropped. "bare" does not parse
    // as JSON and stays text.
    EXPECT_EQ(object.size(), 6u);
    EXPECT_EQ(object["zavlib:word"], "bare");
    EXPECT_EQ(object["zavlib:on"], true);
    EXPECT_EQ(object["zavlib:n"], 1.5);
    EXPECT_EQ(object["zavlib:list"], nlohmann::json::array({1, 2}));
    EXPECT_EQ(object["zavlib:object"]["a"], 1);
    EXPECT_EQ(object["zavlib:quoted"], "hi");
    EXPECT_EQ(legacySettingsJSON({}), "{}");
}

TEST_F(LegacySettingsImport, withoutThePageItAnswersAtOnceAndMakesNoPage) {
    auto job = start();
    ASSERT_TRUE(job.isDone());
    EXPECT_EQ(job.result(), "{}");
    // The file is looked for first, so the factory is not needed.
    EXPECT_EQ(log->loads, 0);
}

TEST_F(LegacySettingsImport, withoutAPageEngineAPresentPageReadsAsNothing) {
    placePage();
    // The null factory stands for a system that cannot show the page; the import still ends with
    // an empty object.
    auto job = spawn(queue, importLegacySettings(queue, home.path(), nullptr));
    queue.runPending();
    ASSERT_TRUE(job.isDone());
    EXPECT_EQ(job.result(), "{}");
}

TEST_F(LegacySettingsImport, theScriptsAnswerIsDeliveredAndTheLaterTimeoutDoesNothing) {
    placePage();
    auto job = start();
    ASSERT_EQ(log->loads, 1);
    EXPECT_FALSE(job.isDone());
    log->loaded();
    ASSERT_EQ(log->evaluations, 1);
    log->answer(std::string(R"({"zavlib:volume":0.5})"));
    // Delivery goes through the queue, so the job is finished only after this.
    queue.runPending();
    ASSERT_TRUE(job.isDone());
    EXPECT_EQ(job.result(), R"({"zavlib:volume":0.5})");
    EXPECT_EQ(log->stops, 1);
    EXPECT_EQ(log->pagesGone, 1) << "the page goes once the read has delivered";
    queue.advance(NativeLegacyImporter::kTimeoutSeconds + 1);
    EXPECT_EQ(log->stops, 1) << "the timeout finds nothing left to deliver";
}

TEST_F(LegacySettingsImport, aPageThatNeverLoadsGivesNothingAfterEightSecondsAndALateAnswerIsDropped) {
    placePage();
    auto job = start();
    // Adds up to 8.1 seconds in two steps, one on each side of the eight-second limit.
    queue.advance(7.9);
    EXPECT_FALSE(job.isDone());
    queue.advance(0.2);
    ASSERT_TRUE(job.isDone());
    EXPECT_EQ(job.result(), "{}");
    // The load reports after all: the importer has gone, nothing is evaluated or delivered again.
    if (log->loaded) {
        log->loaded();
    }
    EXPECT_EQ(log->evaluations, 0);
}

TEST_F(LegacySettingsImport, aFailedLoadOrAnAnswerThatIsNoTextGivesNothing) {
    placePage();
    auto failing = start();
    log->failed();
    queue.runPending();
    ASSERT_TRUE(failing.isDone());
    EXPECT_EQ(failing.result(), "{}");

    // A fresh log keeps the callbacks and counts of the first import out of the second.
    log = std::make_shared<FakePageLog>();
    auto silent = start();
    log->loaded();
    // No value stands for a script result that was not text.
    log->answer(std::nullopt);
    queue.runPending();
    ASSERT_TRUE(silent.isDone());
    EXPECT_EQ(silent.result(), "{}");
}

} // namespace
} // namespace zav
