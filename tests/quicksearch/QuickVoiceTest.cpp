// Quick Voice on a fake panel and model with a manual main queue: the generated takes of the library,
// starting the bar, stepping and menus, and the generation (empty and long lines, the activity and log,
// the failure shown, success with preview or Direct Drop, cancellation by a new line).
#include "quicksearch/QuickVoice.h"

#include "platform/ManualMainQueue.h"
#include "quicksearch/QuickSearchFocus.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <atomic>

#include <cstdlib>
#include <fstream>
#include <map>
#include <regex>

namespace zav {
namespace {

namespace fs = std::filesystem;

// Fills only the fields these tests read, all derived from the path: "Hits/Low Boom.wav" gives the
// file "Low Boom.wav" and the name "Low Boom". Nothing is created on disk, so an item has a date
// only if a test also writes its file.
LibrarySnapshot::Item soundAt(const std::string& id, const std::string& rel) {
    LibrarySnapshot::Item item;
    item.id = id;
    item.rel = rel;
    item.file = fs::path(rel).filename().string();
    item.name = fs::path(rel).stem().string();
    return item;
}

// A private folder of the test's own, removed at the end.
class TemporaryFolder {
public:
    TemporaryFolder() {
        // mkdtemp replaces the six X characters in the string itself, so the pattern needs a
        // writable buffer and becomes the real folder name that is kept below.
        std::string pattern = (fs::temp_directory_path() / "quick-voice-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("no temporary folder");
        }
        path_ = pattern;
    }
    ~TemporaryFolder() {
        // The overload with an error code keeps a failed removal from throwing out of the
        // destructor, which would end the whole test program.
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    const fs::path& path() const { return path_; }
    // Writes a small file at `rel` dated `minutes` after a fixed moment.
    void write(const std::string& rel, int minutes) const {
        const fs::path file = path_ / rel;
        fs::create_directories(file.parent_path());
        // The stream is a temporary, so it is flushed and closed at the end of this statement. The
        // date must be set after that, since a later write would replace it with the current time.
        std::ofstream(file) << "RIFF";
        fs::last_write_time(file, base_ + std::chrono::minutes(minutes));
    }

private:
    fs::path path_;
    // Read once per folder, so two files written with the same minutes get exactly equal dates,
    // which the tie cases need. Starting two hours back keeps even the offset of 99 minutes in the
    // past.
    fs::file_time_type base_ = fs::file_time_type::clock::now() - std::chrono::hours(2);
};

// The panel as the controller sees it. Some fields are inputs that a test sets (state, catalog,
// library, names, folder, voiceScope, field, sendProblem); the others record what the controller
// called, in call order where they are vectors, so that tests can check the last entry or the
// count.
struct FakeHost final : QuickVoiceHost {
    std::map<std::string, nlohmann::json> state;
    std::optional<nlohmann::json> catalog;
    std::vector<LibrarySnapshot::Item> library;
    std::map<std::string, std::string> names;
    std::optional<fs::path> folder;
    bool voiceScope = true;
    std::string field;

    struct Activity {
        std::string id;
        std::string title;
        int total = 0;
        // Message and success flag, empty until the activity is finished. It is independent of
        // `cancelled`: a failed generation ends with both set, an abandoned one only with
        // `cancelled`.
        std::optional<std::pair<std::string, bool>> finished;
        bool cancelled = false;
    };
    std::vector<Activity> activities;
    std::vector<std::string> logLines;
    std::vector<std::string> played;
    std::vector<std::vector<std::string>> dropped;
    std::vector<bool> halo;
    std::vector<VoiceBarState> bars;
    // Empty until the first call, so a bar that was hidden differs from one that was never
    // mentioned.
    std::optional<bool> barShown;
    std::vector<std::string> listed;
    std::optional<std::string> selected;
    std::string emptyText;
    int notices = 0;
    // What the notice bar shows, worked out as the panel does from the voice problem and a send problem.
    const QuickVoice* voice = nullptr;
    std::optional<std::string> sendProblem;
    std::optional<std::string> notice;
    int heights = 0;
    int focused = 0;
    int openedFolders = 0;

    // The pointer leads into the map itself. Map entries do not move when other keys are added,
    // but setting the same key changes the value behind the pointer.
    const nlohmann::json* stateValue(const std::string& key) const override {
        const auto found = state.find(key);
        return found == state.end() ? nullptr : &found->second;
    }
    void setStateValue(const std::string& key, const nlohmann::json& value) override { state[key] = value; }
    const nlohmann::json* catalogPresets() const override { return catalog ? &*catalog : nullptr; }
    const std::vector<LibrarySnapshot::Item>& items() const override { return library; }
    std::string displayName(const LibrarySnapshot::Item& item) const override {
        const auto found = names.find(item.id);
        return found == names.end() ? item.name : found->second;
    }
    // With no folder set there is nothing to read dates from, and lists fall back to the order of
    // the ids.
    std::optional<SourceFolder> openSourceFolder() override {
        if (!folder) {
            return std::nullopt;
        }
        ++openedFolders;
        return SourceFolder{*folder, nullptr};
    }
    void beginActivity(const std::string& id, const std::string& title, int total) override {
        activities.push_back({id, title, total, std::nullopt, false});
    }
    // Gives the first entry with this id, or null. The pointer is good only until the next
    // beginActivity, because the vector may then move its entries.
    Activity* activity(const std::string& id) {
        for (auto& entry : activities) {
            if (entry.id == id) {
                return &entry;
            }
        }
        return nullptr;
    }
    void finishActivity(const std::string& id, const std::string& message, bool succeeded) override {
        Activity* entry = activity(id);
        // A fatal assertion only returns from this function, and so needs one that returns void.
        // It prevents the null access below, while the calling test runs on and is marked as
        // failed.
        ASSERT_NE(entry, nullptr);
        entry->finished = std::make_pair(message, succeeded);
    }
    void cancelActivity(const std::string& id) override {
        Activity* entry = activity(id);
        ASSERT_NE(entry, nullptr);
        entry->cancelled = true;
    }
    void playSound(const LibrarySnapshot::Item& take) override { played.push_back(take.id); }
    void log(const std::string& text) override { logLines.push_back(text); }
    void startDirectDrop(const std::vector<LibrarySnapshot::Item>& sounds) override {
        std::vector<std::string> ids;
        for (const auto& item : sounds) {
            ids.push_back(item.id);
        }
        // One inner list per call, so a test can tell a single drop of two sounds from two drops
        // of one.
        dropped.push_back(ids);
    }
    void setHaloActive(bool active) override { halo.push_back(active); }
    void voiceBarChanged(const VoiceBarState& bar) override { bars.push_back(bar); }
    void setVoiceBarShown(bool shown) override { barShown = shown; }
    void showTakes(const std::vector<LibrarySnapshot::Item>& takes, const std::optional<std::string>& chosen,
                   const std::string& empty) override {
        // Each call replaces the previous list, so `listed` is what the panel shows now and not a
        // history.
        listed.clear();
        for (const auto& item : takes) {
            listed.push_back(item.id);
        }
        selected = chosen;
        emptyText = empty;
    }
    // The notice is computed only when this is called. A test that changes sendProblem directly
    // must call it itself, while a change of the voice problem shows up here only if the
    // controller asks for the update.
    void updateNotice() override {
        ++notices;
        notice = QuickSearchFocus::noticeText(sendProblem, voice ? voice->voiceProblem() : std::nullopt,
                                              voiceScope, false);
    }
    void updateHeight() override { ++heights; }
    void focusField() override { ++focused; }
    bool inVoiceScope() const override { return voiceScope; }
    std::string fieldText() const override { return field; }
};

// The take is passed by value because the coroutine is suspended during the sleep: its own copy
// lives in the coroutine frame, where a reference to a caller's temporary would be left dangling.
// The time is that of the manual queue, so it passes only when a test advances it.
Task<LibrarySnapshot::Item> takeAfter(MainQueue* queue, LibrarySnapshot::Item take, double seconds) {
    co_await sleepFor(*queue, MainQueue::Seconds(seconds));
    co_return take;
}

// The failing counterpart of takeAfter: the error is thrown after the wait, so it reaches the
// controller in the middle of a generation and not while the task is being created.
Task<LibrarySnapshot::Item> failingAfter(MainQueue* queue, std::string message, double seconds) {
    co_await sleepFor(*queue, MainQueue::Seconds(seconds));
    throw Failure(std::move(message));
}

// Has no wait of its own, so running the pending work of the queue is enough to complete a
// preparation that uses it.
Task<VoicePreparation> preparedVoices(std::vector<SpeechVoice> voices) {
    co_return VoicePreparation{std::move(voices)};
}

// A preparation built from a string carries a problem in place of voices. The failure arrives as a
// value here, not as an exception as in failingAfter.
Task<VoicePreparation> voicesProblem(std::string message) {
    co_return VoicePreparation{std::move(message)};
}

struct QuickVoiceFixture : ::testing::Test {
    ManualMainQueue queue;
    FakeHost host;
    // Declared after the queue and the host it is built on, so it is destroyed before them. The
    // optional lets a test, and TearDown, end the controller at a chosen moment while both are
    // still alive.
    std::optional<QuickVoice> quick{std::in_place, host, queue};
    std::vector<NativeVoiceRecipe> recipes;
    const LibrarySnapshot::Item take = soundAt("take-1", "Imports/Voice Designer/Hello there.wav");

    // An engine that knows one voice and saves `take` one second after it was asked.
    void SetUp() override { host.voice = &*quick; }

    // Call it before the first showVoiceLine, which starts a preparation with whatever function is
    // set by then. The voice list is also filled directly, so the name Nova is known even before
    // the preparation has run.
    void speakingEngine() {
        quick->voices = {{5, "Nova", "English", "en-US", std::nullopt}};
        quick->prepareVoices = [] { return preparedVoices({{5, "Nova", "English", "en-US", std::nullopt}}); };
        quick->generateVoice = [this](NativeVoiceRecipe recipe) {
            // Recorded at the moment of asking, before the second of waiting, so `recipes` also
            // counts generations that are abandoned later.
            recipes.push_back(recipe);
            return takeAfter(&queue, take, 1.0);
        };
    }
    void TearDown() override {
        // The controller goes first, so that late answers find it gone. Resetting an optional that
        // a test has already emptied does nothing.
        quick.reset();
        // Requests still on the shared speech queue answer onto this fixture's main queue.
        std::atomic<bool> drained{false};
        // This marker job is queued behind the earlier requests, so the wait below relies on the
        // jobs running in order. The flag is captured by reference, which is why the function must
        // not return before it is set.
        SpeechEngine::shared().queue().submit([&drained] { drained = true; });
        queue.runUntil([&drained] { return drained.load(); });
        // Runs what the last answers posted, while the queue they were posted to still exists.
        queue.runPending();
    }
};

// Covers the three decisions behind a list: what counts as a voice take (its folder, or a stored
// mark that is exactly true), which names match the typed words, and in what order they are cut to
// the limit.
TEST(GeneratedVoiceLines, keepsVoiceTakesMatchingEveryWordNewestFirst) {
    TemporaryFolder folder;
    std::vector<LibrarySnapshot::Item> items = {
        soundAt("a1", "Imports/Voice Designer/Thunder Low Rumble.wav"),
        soundAt("a2", "Imports/Voice Designer/Below.wav"),
        soundAt("a3", "Hits/Low Boom.wav"),                      // not a voice take, unless marked
        soundAt("a4", "Recorded/Low voice.wav"),                 // marked in the stored map
        soundAt("a5", "Imports/Voice Designer/Low missing.wav"), // no file: the oldest
        soundAt("a6", "Imports/Voice Designer/Low tie.wav"),
        soundAt("a7", "Imports/Voice Designer/low Tie b.wav"),
        soundAt("a8", "Recorded/Other Low.wav"), // marked with a value that is not true
    };
    folder.write("Imports/Voice Designer/Thunder Low Rumble.wav", 10);
    folder.write("Imports/Voice Designer/Below.wav", 50);
    folder.write("Hits/Low Boom.wav", 99);
    folder.write("Recorded/Low voice.wav", 30);
    folder.write("Imports/Voice Designer/Low tie.wav", 20);
    folder.write("Imports/Voice Designer/low Tie b.wav", 20);
    folder.write("Recorded/Other Low.wav", 60);
    // Only the boolean true marks a sound: "yes" for a8 and false for a3 leave both out. Their
    // files have late dates, 60 and 99 minutes, so either would come first if it were let in by
    // mistake.
    const nlohmann::json marks = {{"a4", true}, {"a8", "yes"}, {"a3", false}};
    const auto name = [](const LibrarySnapshot::Item& item) { return item.name; };
    auto ids = [](const std::vector<LibrarySnapshot::Item>& lines) {
        std::vector<std::string> out;
        for (const auto& line : lines) {
            out.push_back(line.id);
        }
        return out;
    };

    // In minutes the matches are a4 at 30, a7 and a6 at 20, a1 at 10 and a5 with no file. A word
    // may match anywhere in the name, as in "Thunder Low Rumble", but only from its start.
    EXPECT_EQ(ids(generatedVoiceLines(items, &marks, name, folder.path(), "low", 40)),
              (std::vector<std::string>{"a4", "a7", "a6", "a1", "a5"}))
        << "newest first, equal dates by the greater id, no date last; Below does not begin with low";
    // An empty query matches each voice take, so a2 at 50 minutes now leads.
    EXPECT_EQ(ids(generatedVoiceLines(items, &marks, name, folder.path(), "", 40)),
              (std::vector<std::string>{"a2", "a4", "a7", "a6", "a1", "a5"}));
    // Both typed words must begin some word of the name, in either case: only "Thunder Low Rumble"
    // has a word for "rum" as well.
    EXPECT_EQ(ids(generatedVoiceLines(items, &marks, name, folder.path(), "LOW rum", 40)),
              (std::vector<std::string>{"a1"}));
    // The limit applies after sorting. Cutting first would keep a1 and a2, the first two of the
    // library, instead of the newest two.
    EXPECT_EQ(ids(generatedVoiceLines(items, &marks, name, folder.path(), "", 2)),
              (std::vector<std::string>{"a2", "a4"}));
    // Without the folder no date is known: the greatest id first.
    EXPECT_EQ(ids(generatedVoiceLines(items, &marks, name, std::nullopt, "low", 40)),
              (std::vector<std::string>{"a7", "a6", "a5", "a4", "a1"}));
    // A stored map of another shape marks nothing.
    const nlohmann::json wrong = nlohmann::json::array({"a4"});
    // The word "voice" is in the name of a4, which counts as a take only through its mark, so the
    // unreadable map leaves nothing. The other takes lie in "Voice Designer", and the empty result
    // also shows that folder names are not searched.
    EXPECT_EQ(ids(generatedVoiceLines(items, &wrong, name, folder.path(), "voice", 40)),
              std::vector<std::string>{});
    // The display name decides, not the file name.
    const auto renamed = [](const LibrarySnapshot::Item& item) {
        return item.id == "a2" ? std::string("Low Whisper") : item.name;
    };
    // With no stored map the folder alone decides. The file of a2 is called "Below", so only the
    // name given by the callback can match.
    EXPECT_EQ(ids(generatedVoiceLines(items, nullptr, renamed, folder.path(), "whisp", 40)),
              (std::vector<std::string>{"a2"}));
}

TEST_F(QuickVoiceFixture, theVoiceScopeStartsTheBarFromTheStoredForm) {
    // Voice 7 is in no known list and "nowhere" is no known place. The tiles must still show
    // something for both: the bare number, and "No room".
    host.state["native:voice-form"] = {{"voice", 7}, {"speed", 1.05}, {"pitch", 2}, {"place", "nowhere"}};
    // The folder is opened but holds none of the files, so no take has a date and the greater id
    // comes first: v2 before v1. The sound in "Hits" is no voice take and is left out.
    host.folder = fs::path("/nonexistent-folder-for-dates");
    host.library = {soundAt("v1", "Imports/Voice Designer/One.wav"),
                    soundAt("v2", "Imports/Voice Designer/Two.wav"), soundAt("x", "Hits/Three.wav")};
    quick->showVoiceLine("   \n ");
    EXPECT_EQ(host.barShown, true);
    ASSERT_FALSE(host.bars.empty());
    const VoiceBarState& bar = host.bars.back();
    EXPECT_EQ(bar.tiles[0].value, "Voice 7");
    EXPECT_EQ(bar.tiles[1].value, "1.05×");
    EXPECT_EQ(bar.tiles[2].value, "+2 semitones");
    EXPECT_EQ(bar.tiles[3].value, "No room");
    EXPECT_TRUE(bar.tiles[0].active);
    EXPECT_EQ(bar.tiles[0].identifier, "quickVoiceTileVoice");
    EXPECT_EQ(bar.tiles[0].accessibilityHelp, "Arrow keys change this setting; click to choose from a menu.");
    EXPECT_EQ(bar.tiles[3].accessibilityHelp,
              "Click to choose from a menu; Tab selects this setting in Quick Voice.");
    EXPECT_EQ(bar.generateTitle, "Generate");
    EXPECT_FALSE(bar.generateEnabled) << "a line of blanks is empty";
    EXPECT_EQ(bar.generateToolTip, "Type a line to enable generation");
    EXPECT_EQ(host.listed, (std::vector<std::string>{"v2", "v1"}));
    EXPECT_EQ(host.emptyText, "Your voice takes appear here.");
    EXPECT_EQ(host.selected, std::nullopt);

    // The voices are prepared in the background: this build has no engine, and says so.
    queue.runUntil([&] { return quick->voiceProblem().has_value() && !quick->hasVoiceTask(); });
    EXPECT_EQ(quick->voiceProblem(), std::string(kNoVoiceEngineMessage));
    EXPECT_FALSE(quick->voicesReady());
    EXPECT_FALSE(quick->hasVoiceTask());

    // A line enables Generate; the voices scope has its own empty texts.
    quick->showVoiceLine(" Hello ");
    // The line is kept without its outer blanks, which is also what makes the blank line above
    // count as empty.
    EXPECT_EQ(quick->voiceLine(), "Hello");
    EXPECT_TRUE(host.bars.back().generateEnabled);
    EXPECT_EQ(host.bars.back().generateToolTip, "Generate this line with the selected voice settings");
    host.library.clear();
    quick->showGeneratedVoices("", ">");
    EXPECT_EQ(host.emptyText, "No generated voices yet. Type > to make one.");
    quick->showGeneratedVoices("rain", ">");
    EXPECT_EQ(host.emptyText, "No generated voice matches “rain”.");
}

TEST_F(QuickVoiceFixture, arrowsTabsAndMenusChangeTheSettings) {
    quick->showVoiceLine("");
    // Taken after the first refresh, so that only a refresh caused by the step would change the
    // count.
    const std::size_t before = host.bars.size();
    quick->stepVoiceSetting(1);
    EXPECT_EQ(host.bars.size(), before) << "no voices: the voice tile neither changes nor refreshes";
    // The active tile wraps around the four tiles: one back from 0 is 3, and one forward from 3 is
    // 0.
    quick->moveActiveTile(-1);
    EXPECT_EQ(quick->activeTile(), 3) << "Shift-Tab from the first tile";
    quick->moveActiveTile(1);
    EXPECT_EQ(quick->activeTile(), 0) << "Tab from the last tile";
    quick->moveActiveTile(2);
    // One step of the pitch is two semitones, so a single step down from 0 shows -2.
    quick->stepVoiceSetting(-1);
    EXPECT_EQ(host.bars.back().tiles[2].value, "-2 semitones");
    EXPECT_TRUE(host.bars.back().tiles[2].active);

    // A click both makes the tile active and returns its menu; the setting changes only when an
    // item is passed to chooseMenuItem.
    const auto menu = quick->tileClicked(1);
    EXPECT_EQ(quick->activeTile(), 1);
    ASSERT_EQ(menu.size(), 5U);
    quick->chooseMenuItem(menu[3]);
    EXPECT_EQ(quick->voiceSettings().speed, 1.15);
    EXPECT_EQ(quick->voiceSettings().pitch, -2) << "the other settings stay";
    EXPECT_EQ(host.focused, 1);
    EXPECT_EQ(host.state.count("native:voice-form"), 0U) << "choosing does not save the form";

    EXPECT_EQ(quick->presetsMenu()[0].title, "No presets yet");
    quick->chooseMenuItem(quick->presetsMenu()[0]);
    EXPECT_EQ(host.focused, 1) << "the empty item does nothing";
    // The preset has no voice and no pitch. Choosing it replaces the settings as a whole, so the
    // pitch of -2 set above goes back to 0 and the voice is 0, unlike a menu item, which changes
    // one setting.
    host.catalog = nlohmann::json::array({{{"name", "Radio host"}, {"place", "radio"}, {"speed", 0.9}}});
    const auto presets = quick->presetsMenu();
    ASSERT_EQ(presets.size(), 1U);
    EXPECT_EQ(presets[0].title, "Radio host — Voice 0 · Slower · Natural · Distant radio");
    quick->chooseMenuItem(presets[0]);
    EXPECT_EQ(quick->voiceSettings(), (VoiceSettings{0, 0.9, 0, "radio"}));
    // An index beyond the four tiles gives an empty menu.
    EXPECT_TRUE(quick->tileClicked(7).empty());
}

TEST_F(QuickVoiceFixture, anEmptyLineAsksForOneAndALongOneIsCut) {
    speakingEngine();
    quick->showVoiceLine("");
    // The call is refused before any work: the request for a line is shown, but no activity begins
    // and the state stays idle.
    quick->generateVoiceLine(" \n\t", false);
    EXPECT_EQ(quick->voiceProblem(), "Type a line to speak.");
    EXPECT_EQ(host.notice, "Type a line to speak.");
    EXPECT_TRUE(host.activities.empty());
    EXPECT_FALSE(quick->makingVoice());
    quick->showVoiceLine("x");
    EXPECT_EQ(quick->voiceProblem(), std::nullopt) << "a line clears the request for one";

    // One character over the limit. The take is still made, from the first 500, and the message is
    // a remark and not a failure, so finishing the generation must not clear it.
    quick->generateVoiceLine(std::string(501, 'w'), false);
    EXPECT_EQ(quick->voiceProblem(), "Only the first 500 characters are spoken.");
    queue.advance(2);
    ASSERT_EQ(recipes.size(), 1U);
    EXPECT_EQ(recipes[0].text, std::string(500, 'w'));
    EXPECT_EQ(quick->voiceProblem(), "Only the first 500 characters are spoken.")
        << "it stays after the take";

    // Exactly 500 characters is still allowed, and starting this generation clears the remark left
    // by the one before.
    quick->generateVoiceLine(std::string(500, 'w'), false);
    EXPECT_EQ(quick->voiceProblem(), std::nullopt);
}

TEST_F(QuickVoiceFixture, withoutAnEngineTheGenerationFailsAndSaysWhy) {
    // The stored form has a text of its own and lacks most settings, to show what a generation
    // writes back into it.
    host.state["native:voice-form"] = {{"text", "Earlier"}, {"voice", 3}};
    host.field = "Hello";
    quick->showVoiceLine("Hello");
    quick->generateVoiceLine("Hello", true);
    // Checked before the queue has run at all: the busy state, the saved form, the activity and
    // the log line are all set within the call itself.
    EXPECT_TRUE(quick->makingVoice());
    EXPECT_EQ(host.halo.back(), true);
    EXPECT_EQ(host.bars.back().generateTitle, "Generating…");
    EXPECT_FALSE(host.bars.back().generateEnabled);
    // The settings are merged into the stored form. The missing speed, pitch and place are filled
    // in, while "Earlier" stays although the spoken line is "Hello".
    EXPECT_EQ(host.state["native:voice-form"],
              (nlohmann::json{
                  {"text", "Earlier"}, {"voice", 3}, {"speed", 1.0}, {"pitch", 0.0}, {"place", "dry"}}));
    ASSERT_EQ(host.activities.size(), 1U);
    // This reference is used only while there is a single activity. The second generation below
    // adds another and may move the entries, so later checks index the vector again.
    const FakeHost::Activity& activity = host.activities[0];
    EXPECT_TRUE(std::regex_match(activity.id,
                                 std::regex("voice-render:[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-"
                                            "[0-9A-F]{12}")))
        << activity.id;
    EXPECT_EQ(activity.title, "Generating voice…");
    EXPECT_EQ(activity.total, 0);
    EXPECT_EQ(host.logLines,
              (std::vector<std::string>{"Generating a voice line (Voice 3), then sending it"}));

    // The answer comes from the real speech engine and not from a timed fake, so the test waits
    // for a condition here; advancing the manual clock by a fixed time could miss it.
    queue.runUntil([&] { return !quick->hasVoiceTask(); });
    EXPECT_EQ(quick->voiceProblem(), std::string(kNoVoiceEngineMessage));
    EXPECT_EQ(host.notice, std::string(kNoVoiceEngineMessage)) << "the failure is shown in the notice bar";
    ASSERT_TRUE(host.activities[0].finished.has_value());
    EXPECT_EQ(*host.activities[0].finished, std::make_pair(std::string(kNoVoiceEngineMessage), false));
    // A failed activity is first finished with its message and then removed as well, so both marks
    // are set.
    EXPECT_TRUE(host.activities[0].cancelled);
    EXPECT_FALSE(quick->makingVoice());
    EXPECT_FALSE(quick->hasVoiceTask());
    EXPECT_EQ(host.halo.back(), false);
    EXPECT_EQ(host.bars.back().generateTitle, "Generate");
    // Sending was requested, but without a take there is nothing to drop or to play.
    EXPECT_TRUE(host.dropped.empty());
    EXPECT_TRUE(host.played.empty());

    // A saving that fails after the voices were prepared shows its own message.
    quick->prepareVoices = [] { return preparedVoices({}); };
    quick->generateVoice = [this](NativeVoiceRecipe) {
        return failingAfter(&queue, "The voice could not be saved.", 1);
    };
    // The failure of the last preparation is not remembered as final: this generation prepares
    // again, now with the replaced function, and gets as far as the saving.
    quick->generateVoiceLine("Hello", false);
    EXPECT_EQ(quick->voiceProblem(), std::nullopt) << "a new generation clears the old problem";
    queue.advance(1.5);
    EXPECT_EQ(quick->voiceProblem(), "The voice could not be saved.");
    EXPECT_EQ(*host.activities[1].finished,
              std::make_pair(std::string("The voice could not be saved."), false));
    // The preparation gave an empty list of voices and still counts as ready: readiness means that
    // it succeeded, and the failed saving does not undo it.
    EXPECT_TRUE(quick->voicesReady());
    EXPECT_EQ(host.notice, "The voice could not be saved.");
    // Set directly on the fake, so the notice has to be refreshed by hand on the next line.
    host.sendProblem = "Open an editor to use Direct Drop";
    host.updateNotice();
    EXPECT_EQ(host.notice, host.sendProblem) << "a Direct Drop problem comes first";
    host.sendProblem.reset();
    quick->dismissProblem();
    EXPECT_EQ(quick->voiceProblem(), std::nullopt);
    // No updateNotice is called by the test after the dismissal, so dismissProblem has to ask for
    // the refresh itself.
    EXPECT_EQ(host.notice, std::nullopt);
}

TEST_F(QuickVoiceFixture, aSavedTakeComesFirstAndPlaysOrIsSent) {
    speakingEngine();
    host.names[take.id] = "Hello there";
    host.library = {soundAt("old", "Imports/Voice Designer/Old.wav")};
    host.field = "Hello there";
    quick->showVoiceLine("Hello there");
    // Lets the preparation started by the line above complete, without moving the clock.
    queue.runPending();
    EXPECT_TRUE(quick->voicesReady());
    quick->generateVoiceLine("Hello there", false);
    EXPECT_EQ(host.logLines.back(), "Generating a voice line (Nova)");
    // The library lists the take once it is saved.
    host.library.push_back(take);
    queue.advance(1);
    ASSERT_EQ(recipes.size(), 1U);
    // No form was stored, so the settings are the defaults, but the voice is 5, the only one
    // known.
    EXPECT_EQ(recipes[0], (NativeVoiceRecipe{"Hello there", 5, 1.0F, 0, "dry"}));
    EXPECT_EQ(quick->lastTakeID(), take.id);
    EXPECT_EQ(*host.activities[0].finished, std::make_pair(std::string("Voice saved · Hello there"), true));
    EXPECT_EQ(host.listed, (std::vector<std::string>{take.id, "old"}));
    EXPECT_EQ(host.selected, take.id);
    // The preview plays the new take once and selects it in the list, without anything being
    // dropped.
    EXPECT_EQ(host.played, std::vector<std::string>{take.id});
    EXPECT_TRUE(quick->startedPlayback());
    EXPECT_TRUE(host.dropped.empty());

    // Sent: only that take goes by Direct Drop, nothing plays.
    quick->generateVoiceLine("Hello there", true);
    queue.advance(1);
    EXPECT_EQ(host.dropped, (std::vector<std::vector<std::string>>{{take.id}}));
    // Still the one preview from before: a take is either played or sent, never both here.
    EXPECT_EQ(host.played.size(), 1U);
    // The last take stays first even when the dates say otherwise.
    host.library = {soundAt("newer", "Imports/Voice Designer/Newer.wav"), take};
    quick->showVoiceLine("Hello there");
    EXPECT_EQ(host.listed, (std::vector<std::string>{take.id, "newer"}));
}

TEST_F(QuickVoiceFixture, aNewLineAbandonsTheGeneration) {
    speakingEngine();
    quick->showVoiceLine("Hello");
    queue.runPending();
    quick->generateVoiceLine("Hello", false);
    const std::string first = host.activities[0].id;
    // Halfway through the second that the fake engine takes, so the generation is truly under way
    // when the line changes.
    queue.advance(0.5);
    quick->showVoiceLine("Hello!");
    EXPECT_FALSE(quick->makingVoice());
    EXPECT_FALSE(quick->hasVoiceTask());
    EXPECT_EQ(host.halo.back(), false);
    // Passes the moment at which the abandoned take would have been ready, to show that its result
    // is ignored.
    queue.advance(2);
    EXPECT_TRUE(host.played.empty()) << "no preview after an abandoned generation";
    EXPECT_EQ(quick->lastTakeID(), std::nullopt);
    EXPECT_FALSE(host.activities[0].finished.has_value());
    EXPECT_TRUE(host.activities[0].cancelled) << "its activity is removed";

    // The same line again cancels nothing; a second generation replaces the first.
    quick->generateVoiceLine("Hello!", false);
    queue.advance(0.5);
    // The line is compared after trimming, so added blanks are no change and the running
    // generation goes on.
    quick->showVoiceLine("  Hello!  ");
    EXPECT_TRUE(quick->makingVoice());
    // The replacement starts its own second from here. Of the two activities only this later one
    // may finish, and only one take is played.
    quick->generateVoiceLine("Hello!", false);
    queue.advance(3);
    EXPECT_EQ(host.played.size(), 1U);
    EXPECT_FALSE(host.activities[1].finished.has_value());
    EXPECT_TRUE(host.activities[2].finished.has_value());

    // Leaving the scope stops the work and clears the line, the problem and the bar.
    quick->generateVoiceLine("Hello!", false);
    // Leaving during a generation cancels it just as a new line does, so the three seconds that
    // follow add no second preview.
    quick->leaveVoiceScope();
    queue.advance(3);
    EXPECT_EQ(host.played.size(), 1U);
    EXPECT_EQ(quick->voiceLine(), "");
    EXPECT_EQ(quick->voiceProblem(), std::nullopt);
    EXPECT_EQ(host.barShown, false);
    EXPECT_FALSE(quick->makingVoice());
}

TEST_F(QuickVoiceFixture, aFailedPreparationIsTriedAgainAndFailsTheGeneration) {
    int preparations = 0;
    quick->prepareVoices = [&preparations] {
        ++preparations;
        return voicesProblem("The voices are still downloading.");
    };
    int generations = 0;
    quick->generateVoice = [this, &generations](NativeVoiceRecipe) {
        ++generations;
        return takeAfter(&queue, take, 1);
    };
    // The problem itself is recorded in either case; the scope only decides whether the notice bar
    // is refreshed for it.
    host.voiceScope = false;
    quick->showVoiceLine("Hi");
    // Counted after the line is shown but before the preparation answers, so the comparison covers
    // the answer alone.
    const int notices = host.notices;
    queue.runPending();
    EXPECT_EQ(quick->voiceProblem(), "The voices are still downloading.");
    EXPECT_EQ(host.notices, notices) << "outside the voice scope the notice is left alone";
    host.voiceScope = true;
    // The same line again is enough to retry: the second attempt comes from the refresh, not from
    // a change of the text.
    quick->showVoiceLine("Hi");
    queue.runPending();
    EXPECT_EQ(preparations, 2) << "a failed preparation is tried again at the next refresh";

    quick->generateVoiceLine("Hi", false);
    queue.advance(2);
    // The generation finds no voices ready and prepares once more, the third time. As that fails
    // too, its message ends the activity and generateVoice is never reached.
    EXPECT_EQ(preparations, 3);
    EXPECT_EQ(generations, 0) << "nothing is spoken without voices";
    EXPECT_EQ(quick->voiceProblem(), "The voices are still downloading.");
    EXPECT_EQ(*host.activities.at(0).finished,
              std::make_pair(std::string("The voices are still downloading."), false));
    EXPECT_FALSE(quick->voicesReady());
}

TEST_F(QuickVoiceFixture, theControllerGoingAwayEndsItsTaskQuietly) {
    speakingEngine();
    quick->showVoiceLine("Hello");
    quick->generateVoiceLine("Hello", false);
    // The take is still a second away at this point, so the task is waiting when its controller is
    // destroyed.
    quick.reset();
    // Counted after the destruction, so what the destructor itself may report is left out and only
    // a late answer of the task could change the number.
    const std::size_t calls = host.bars.size();
    queue.advance(3);
    EXPECT_EQ(host.bars.size(), calls);
    EXPECT_TRUE(host.played.empty());
}

} // namespace
} // namespace zav
