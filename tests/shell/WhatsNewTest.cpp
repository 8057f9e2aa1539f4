/*
 * Follows release notes from JSON text to the panel a person sees. The first tests call the
 * decoding, catalogue and record functions directly with values built here; the later ones run a
 * NativeWhatsNew over the fixture's queue, defaults and controller. The record kept in defaults, a
 * highest build and an acknowledged build, decides what is still to be shown. start() writes that
 * record when none can be read, a timer on the queue then looks for a moment to prompt, and
 * closing the panel moves the acknowledged build up. Tests advance the queue by hand, so each look
 * happens at a known time.
 */
#include "QtTestSupport.h"
#include "ShellLifeFixture.h"
#include "TestSounds.h"
#include "shell/NativeUpdates.h"

#include <QScrollArea>

namespace zav {
namespace {

using testing::ShellLifeFixture;

// The default sections mix real news with two lines that say nothing new, in Studio and Security,
// so one release can show both what gets listed and what is left out.
nlohmann::json releaseJSON(std::int64_t build, const std::string& version = "1.0",
                           const std::string& date = "2025-03-03") {
    // In nlohmann's brace syntax a list made only of pairs that begin with a string becomes an
    // object, and other lists become arrays. That is why {"Tabs."} is a list with one item, while
    // the pairs around it are keys with values.
    return {{"version", version},
            {"build", build},
            {"date", date},
            {"sections",
             {{"New features", {"Tabs."}},
              {"Improvements", {"Faster search."}},
              {"Studio", {"No Studio changes in this version."}},
              {"Security", {"None."}},
              {"Fixes", {"A crash on quit."}}}}};
}

// The version is built from the build number, so release(300) is headed 1.300. The optional is
// dereferenced unchecked, so the default JSON above must stay decodable.
NativeReleaseNotes release(std::int64_t build) {
    return *NativeReleaseNotes::decode(releaseJSON(build, "1." + std::to_string(build)).dump());
}

TEST(ReleaseNotesTest, aReleaseIsValidOnlyWithItsFiveSectionsFilledAndARealLookingDate) {
    struct Case {
        const char* what;
        std::function<void(nlohmann::json&)> change;
        bool valid;
    };
    // Performance may be added to the five sections, but a title outside the known set makes the
    // release invalid. So does a list that is there but empty, or an item made only of white
    // space. The date 2025-3-1 fails because its month and day have one digit each.
    const std::vector<Case> cases = {
        {"as given", [](nlohmann::json&) {}, true},
        {"with Performance", [](nlohmann::json& j) { j["sections"]["Performance"] = {"Less memory."}; },
         true},
        {"unknown section", [](nlohmann::json& j) { j["sections"]["Extras"] = {"x"}; }, false},
        {"no Security", [](nlohmann::json& j) { j["sections"].erase("Security"); }, false},
        {"empty list", [](nlohmann::json& j) { j["sections"]["Fixes"] = nlohmann::json::array(); }, false},
        {"blank item", [](nlohmann::json& j) { j["sections"]["Fixes"] = {" \n\t"}; }, false},
        {"build 0", [](nlohmann::json& j) { j["build"] = 0; }, false},
        {"empty version", [](nlohmann::json& j) { j["version"] = ""; }, false},
        {"short date", [](nlohmann::json& j) { j["date"] = "2025-3-1"; }, false},
    };
    // Decoding and validity are two steps: each case must still decode, and isValid() alone tells
    // them apart. Fresh JSON per case keeps one change from reaching the next.
    for (const Case& c : cases) {
        nlohmann::json json = releaseJSON(300);
        c.change(json);
        const auto notes = NativeReleaseNotes::decode(json.dump());
        ASSERT_TRUE(notes) << c.what;
        EXPECT_EQ(notes->isValid(), c.valid) << c.what;
    }
    // Wrong types and broken text do not decode at all.
    for (const std::string& text :
         {std::string(R"({"version":1,"build":3,"date":"2025-01-01","sections":{}})"),
          std::string(R"({"version":"1","build":"3","date":"2025-01-01","sections":{}})"),
          std::string(R"({"version":"1","build":3,"date":"2025-01-01","sections":{"Fixes":[1]}})"),
          std::string(R"({"version":"1","build":3,"date":"2025-01-01"})"), std::string("[1,2]"),
          std::string("{"),
          std::string("{\"version\":\"\xff\",\"build\":3,\"date\":\"2025-01-01\",\"sections\":{}}")}) {
        // The last sample holds the byte 0xff, which cannot occur in UTF-8 text, so it is refused
        // although its structure is right.
        EXPECT_FALSE(NativeReleaseNotes::decode(text)) << text;
    }
}

// Five files go in and two releases come out. Build 0 decodes but is not valid, d.json is not
// text, and e.txt holds a good release under the wrong extension. By file name 290 would come
// first, so the order checked below comes from the build number.
TEST(ReleaseNotesTest, theCatalogKeepsValidFilesHighestBuildFirst) {
    const auto folder = testing::makeTemporaryFolder("releases");
    test_sounds::writeBytes(folder / "a.json", releaseJSON(290).dump());
    test_sounds::writeBytes(folder / "b.json", releaseJSON(300).dump());
    test_sounds::writeBytes(folder / "c.json", releaseJSON(0).dump());
    test_sounds::writeBytes(folder / "d.json", "\xfe\xff not text");
    test_sounds::writeBytes(folder / "e.txt", releaseJSON(310).dump());
    const auto catalog = NativeReleaseNotes::loadCatalog(folder);
    ASSERT_EQ(catalog.size(), 2u);
    EXPECT_EQ(catalog[0].build, 300);
    EXPECT_EQ(catalog[1].build, 290);
    // A folder that does not exist gives an empty catalogue, not an error.
    EXPECT_TRUE(NativeReleaseNotes::loadCatalog(folder / "missing").empty());
}

TEST(ReleaseNotesTest, placeholderSectionsHeadingsAndBuildNumbers) {
    const std::vector<std::string> only = {"No Studio changes in this version."};
    const std::vector<std::string> mixed = {"No Studio changes in this version.", "New drums."};
    const std::vector<std::string> none = {"None."};
    // A section counts as a placeholder when it is absent or when its only line says nothing new.
    // One real line beside such a line is enough to keep the section.
    EXPECT_TRUE(isPlaceholderSection(nullptr));
    EXPECT_TRUE(isPlaceholderSection(&only));
    EXPECT_TRUE(isPlaceholderSection(&none));
    EXPECT_FALSE(isPlaceholderSection(&mixed));
    EXPECT_EQ(releaseHeading("1.5", "2025-03-03"), "ZAV Vorlek 1.5 · March 3, 2025");
    // A date in the right form that names no real day, such as February 30, is printed as it
    // stands.
    EXPECT_EQ(releaseHeading("1.5", "2025-02-30"), "ZAV Vorlek 1.5 · 2025-02-30");
    struct Case {
        nlohmann::json version;
        std::int64_t build;
    };
    // Only a string holding one whole number with at most one sign is read. The number 305 without
    // quotes, a fraction, two signs and twenty digits, which do not fit 64 bits, all give 0.
    for (const Case& c : {Case{"305", 305}, Case{"+7", 7}, Case{"-3", -3}, Case{"", 0}, Case{"1.2", 0},
                          Case{"99999999999999999999", 0}, Case{305, 0}, Case{"+-3", 0}}) {
        EXPECT_EQ(currentBuildNumber({{"CFBundleVersion", c.version}}), c.build) << c.version.dump();
    }
    EXPECT_EQ(currentBuildNumber(nlohmann::json::object()), 0);
}

TEST(ReleaseNotesTest, seedingAndPendingNotes) {
    // With true the running build is acknowledged at once, so nothing is pending. With false the
    // acknowledged build is 293, or the running build if that is lower: 300 gives 293, and 280
    // stays 280.
    EXPECT_EQ(NativeReleaseAcknowledgement::seed(300, true), (NativeReleaseAcknowledgement{300, 300}));
    EXPECT_EQ(NativeReleaseAcknowledgement::seed(300, false), (NativeReleaseAcknowledgement{300, 293}));
    EXPECT_EQ(NativeReleaseAcknowledgement::seed(280, false), (NativeReleaseAcknowledgement{280, 280}));
    const std::vector<NativeReleaseNotes> catalog = {release(300), release(295), release(290)};
    // Releases above the acknowledged build are pending, in catalogue order: 300 and 295 are above
    // 293, 290 is not.
    const auto pending = pendingNotes(catalog, 300, 300, 293);
    ASSERT_EQ(pending.size(), 2u);
    EXPECT_EQ(pending[0].build, 300);
    EXPECT_EQ(pending[1].build, 295);
    EXPECT_TRUE(pendingNotes(catalog, 305, 310, 300).empty()); // an older build runs again
    EXPECT_TRUE(pendingNotes(catalog, 300, 300, 300).empty());
    // The stored record: JSON text with two integers; anything else is no record.
    for (const nlohmann::json& stored :
         {nlohmann::json("not json"), nlohmann::json(R"({"highestBuild":"1","acknowledgedBuild":2})"),
          nlohmann::json(5), nlohmann::json(R"([1,2])")}) {
        EXPECT_FALSE(NativeReleaseAcknowledgement::decode(stored)) << stored.dump();
    }
    const NativeReleaseAcknowledgement record{310, 300};
    EXPECT_EQ(NativeReleaseAcknowledgement::decode(record.encode()), record);
}

class WhatsNewTest : public ShellLifeFixture {
protected:
    // The default state has a setup version, which marks an existing person; an empty object
    // stands for a new one. canShowPrompt has to be in place before start(), and its lambda reads
    // the fixture, so the returned object must not outlive the test.
    std::unique_ptr<NativeWhatsNew> start(std::int64_t build, std::vector<NativeReleaseNotes> catalog,
                                          const nlohmann::json& state = {{"native:setup-version", 2}}) {
        openLife(state);
        auto whatsNew = std::make_unique<NativeWhatsNew>(queue, defaults, std::move(catalog), build);
        whatsNew->canShowPrompt = [this] { return promptAllowed; };
        whatsNew->start(*controller);
        return whatsNew;
    }
    // Reads the record back from defaults, so the tests check what was stored and not what the
    // object remembers.
    std::optional<NativeReleaseAcknowledgement> stored() {
        return NativeReleaseAcknowledgement::decode(defaults.value(NativeWhatsNew::kKey));
    }
    // Looked up at each call of canShowPrompt, so a test can change it after start().
    bool promptAllowed = true;
};

TEST_F(WhatsNewTest, aNewPersonSeesNothingAndTheCheckStops) {
    auto whatsNew = start(300, {release(300)}, nlohmann::json::object());
    EXPECT_EQ(stored(), (NativeReleaseAcknowledgement{300, 300}));
    EXPECT_TRUE(whatsNew->timerRunning());
    // The first look finds nothing pending, because the seed already acknowledged build 300, and
    // the timer ends for good.
    queue.advance(1.0);
    EXPECT_FALSE(whatsNew->timerRunning());
    EXPECT_EQ(whatsNew->sheet(), nullptr);
}

TEST_F(WhatsNewTest, anUpdatedPersonSeesTheNewReleasesOnceWhenPromptsAreAllowed) {
    auto whatsNew = start(300, {release(300), release(295), release(290)});
    EXPECT_EQ(stored(), (NativeReleaseAcknowledgement{300, 293}));
    promptAllowed = false;
    // While prompts are refused the timer must keep running, or the notes would be lost for this
    // run.
    queue.advance(3.0);
    EXPECT_EQ(whatsNew->sheet(), nullptr);
    EXPECT_TRUE(whatsNew->timerRunning());
    promptAllowed = true;
    queue.advance(1.0);
    ASSERT_NE(whatsNew->sheet(), nullptr);
    // Two of the three releases count, since 290 is below the seeded 293.
    EXPECT_EQ(whatsNew->sheet()->subtitle(), "ZAV Vorlek · 2 updates");
    const QStringList texts = whatsNew->sheet()->listTexts();
    ASSERT_FALSE(texts.isEmpty());
    EXPECT_EQ(texts.first(), "ZAV Vorlek 1.300 · March 3, 2025");
    EXPECT_FALSE(texts.contains("Studio"));   // a placeholder section
    EXPECT_FALSE(texts.contains("Security")); // "None."
    EXPECT_TRUE(texts.contains("Faster search."));
    // Presenting again while it shows is refused.
    NativeReleasePanel* sheet = whatsNew->sheet();
    whatsNew->present(false);
    EXPECT_EQ(whatsNew->sheet(), sheet);
    // Escape ends it and acknowledges the running build.
    sheet->reject();
    EXPECT_EQ(whatsNew->sheet(), nullptr);
    EXPECT_FALSE(whatsNew->presenting());
    // The record moves from 293 to 300 only now, when the panel closes, so notes that were never
    // shown stay pending.
    EXPECT_EQ(stored(), (NativeReleaseAcknowledgement{300, 300}));
    EXPECT_FALSE(whatsNew->timerRunning());
}

TEST_F(WhatsNewTest, onDemandShowsTheNewestReleaseTheRunningBuildContains) {
    // 305 is short: every section but Fixes says nothing new.
    nlohmann::json shortRelease = releaseJSON(305, "1.305");
    for (const char* title : {"New features", "Improvements", "Studio", "Security"}) {
        shortRelease["sections"][title] = {"None."};
    }
    // The running build is 310, so 320 is passed over, and 305 wins over 300 as the newest one
    // left.
    auto whatsNew =
        start(310, {release(320), *NativeReleaseNotes::decode(shortRelease.dump()), release(300)});
    whatsNew->present(false);
    ASSERT_NE(whatsNew->sheet(), nullptr);
    EXPECT_EQ(whatsNew->sheet()->subtitle(), "ZAV Vorlek 1.305 · March 3, 2025");
    // A single short release gets the smallest list area.
    EXPECT_EQ(whatsNew->sheet()->scrollArea().height(), 100);
    whatsNew->dismiss();
    // With only release 320 in the catalogue nothing belongs to build 310, and asking for the
    // panel opens none.
    auto older =
        std::make_unique<NativeWhatsNew>(queue, defaults, std::vector<NativeReleaseNotes>{release(320)}, 310);
    older->canShowPrompt = [] { return true; };
    older->start(*controller);
    older->present(false);
    EXPECT_EQ(older->sheet(), nullptr);
}

TEST_F(WhatsNewTest, aDamagedRecordIsSeededAgainAndManyReleasesScroll) {
    // Must be set before start(), which reads the record. Text that does not decode counts as no
    // record, so seeding happens as on a first run.
    defaults.set(NativeWhatsNew::kKey, "{broken");
    std::vector<NativeReleaseNotes> catalog;
    // Inserting at the front puts the highest build first, the order loadCatalog() gives. Builds
    // 294 to 300 are seven releases, all above the seeded 293.
    for (int build = 294; build <= 300; ++build) {
        catalog.insert(catalog.begin(), release(build));
    }
    auto whatsNew = start(300, catalog);
    EXPECT_EQ(stored(), (NativeReleaseAcknowledgement{300, 293}));
    queue.advance(1.0);
    ASSERT_NE(whatsNew->sheet(), nullptr);
    EXPECT_EQ(whatsNew->sheet()->subtitle(), "ZAV Vorlek · 7 updates");
    // The list area stops growing at 360 while its content is taller, so the rest is reached by
    // scrolling.
    EXPECT_EQ(whatsNew->sheet()->scrollArea().height(), 360);
    EXPECT_GT(whatsNew->sheet()->releaseList().sizeHint().height(), 360);
}

} // namespace
} // namespace zav
