// The rules of the project details editor: link lines, tags, colours, statuses and what saving writes.
#include "../TestPaths.h"
#include "ProjectStoreFixture.h"
#include "model/PoolStateValues.h"
#include "platform/AtomicFile.h"
#include "projects/ProjectDetails.h"

#include <gtest/gtest.h>

namespace zav::testing {
namespace {

using json = nlohmann::json;

TEST(ProjectDetails, linkLinesPassOnlyWithAShortWebAddressThatHasAHost) {
    struct Case {
        std::string line;
        bool valid;
    };
    const std::vector<Case> cases = {
        {"https://example.com/brief", true},
        {"Brief | HTTPS://Example.com", true},
        {"a | b | http://example.com", true},
        {"ftp://example.com", false},
        {"example.com", false},
        {"https:", false},
        {"https://", false},
        {"https://exa mple.com", false},
        {"https://example.com/" + std::string(480, 'a'), true},
        {"https://example.com/" + std::string(481, 'a'), false},
        {std::string(2000, '|') + "https://example.com", true},
        {std::string(10000, 'x'), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isValidProjectLink(c.line), c.valid) << c.line.substr(0, 60);
    }
}

// parseProjectLink returns an optional, empty when the address is not acceptable, and
// projectLinkLine turns a link object back into a line. The two must stay in step, since the
// editor shows stored links as lines and saving parses those lines again.
TEST(ProjectDetails, aLineBecomesItsLabelBeforeTheLastBarAndItsAddress) {
    EXPECT_EQ(parseProjectLink("Brief | https://example.com/b"), (json{{"label", "Brief"}, {"url", "https://example.com/b"}}));
    EXPECT_EQ(parseProjectLink("https://example.com"), (json{{"label", ""}, {"url", "https://example.com"}}));
    EXPECT_EQ(parseProjectLink("a|b | https://x.org"), (json{{"label", "a|b"}, {"url", "https://x.org"}}));
    EXPECT_EQ((*parseProjectLink(std::string(70, 'L') + "|https://x.org"))["label"], std::string(60, 'L'));
    EXPECT_FALSE(parseProjectLink("mailto:me@example.com"));
    EXPECT_EQ(projectLinkLine(json{{"label", "Brief"}, {"url", "https://x.org"}}), "Brief | https://x.org");
    EXPECT_EQ(projectLinkLine(json{{"label", ""}, {"url", "https://x.org"}}), "https://x.org");
    EXPECT_EQ(projectLinkLine(json::object()), "");
}

TEST(ProjectDetails, twentyLinksPassAndTwentyOneAreRefusedBlankLinesNotCounting) {
    std::string twenty;
    for (int index = 0; index < 20; ++index) {
        twenty += "https://example.com/" + std::to_string(index) + "\n\n  \n";
    }
    EXPECT_TRUE(projectLinksAreValid(twenty));
    // The text already ends in a line break, so the added address stands on its own line and the
    // refusal comes from the count of 21.
    EXPECT_FALSE(projectLinksAreValid(twenty + "https://example.com/20"));
    EXPECT_TRUE(projectLinksAreValid(""));
    EXPECT_FALSE(projectLinksAreValid("https://example.com\nnot a link"));
}

TEST(ProjectDetails, tagsAreTrimmedShortenedDeduplicatedAndCapped) {
    // Tags are compared without case and the first spelling is the one kept: four parts leave
    // "Sound" and "FOLEY".
    EXPECT_EQ(projectTagsFromText("Sound, sound ,FOLEY,foley"), (std::vector<std::string>{"Sound", "FOLEY"}));
    EXPECT_TRUE(projectTagsFromText(",,, ,\t,").empty());
    std::string fifteen;
    for (int index = 0; index < 15; ++index) {
        fifteen += "tag" + std::to_string(index) + ",";
    }
    EXPECT_EQ(projectTagsFromText(fifteen).size(), 12u);
    EXPECT_EQ(projectTagsFromText(std::string(50, 'x')), (std::vector<std::string>{std::string(40, 'x')}));
    // Folding has to reach past ASCII here, because lowering only A to Z would leave these two
    // spellings as separate tags.
    EXPECT_EQ(projectTagsFromText("Ärger, ärger"), (std::vector<std::string>{"Ärger"}));
}

TEST(ProjectDetails, catalogueColoursLeaveOutNoneAndKeepEntriesWithoutKeys) {
    json catalog = json::object();
    catalog["projectColors"] = json::array({json{{"id", "none"}, {"name", "None"}, {"hex", ""}},
                                            json{{"id", "teal"}, {"name", "Teal"}, {"hex", "#2AA198"}},
                                            json{{"name", "No hex"}}, json("not an object")});
    const auto colours = projectColours(catalog);
    ASSERT_EQ(colours.size(), 2u);
    EXPECT_EQ(colours[0].hex, "#2AA198");
    EXPECT_FALSE(colours[1].hex);
    EXPECT_TRUE(projectColours(json{{"projectColors", "teal"}}).empty());
    EXPECT_TRUE(projectColours(json::object()).empty());

    // The index counts from one in the colour list, with 0 for no match, so teal at position 0
    // gives 1. Hex values match without regard to case.
    EXPECT_EQ(projectColourIndex(json{{"color", "#2aa198"}}, colours), 1);
    EXPECT_EQ(projectColourIndex(json{{"color", "Teal"}}, colours), 0); // a palette name is not a colour here
    EXPECT_EQ(projectColourIndex(json::object(), colours), 2);           // empty matches the entry without hex
}

TEST(ProjectDetails, theShippedCatalogueOffersTheTenAutomaticColoursByTheirPaletteNames) {
    const json catalog = json::parse(readFile(test::sourceResourcesFolder() / "catalog.json"));
    const auto colours = projectColours(catalog);
    // The loop below reads both lists by the same index, so unequal sizes must stop the test
    // first. Order counts too: reordering the colours in catalog.json alone fails here.
    ASSERT_EQ(colours.size(), pool_values::automaticPoolColors().size());
    for (std::size_t index = 0; index < colours.size(); ++index) {
        EXPECT_EQ(colours[index].hex, pool_values::automaticPoolColors()[index]);
        EXPECT_EQ(colours[index].name, pool_values::poolPalette()[index].name);
    }
}

TEST(ProjectDetails, theEditorShowsTheRecordsTexts) {
    const json record = {{"name", "Harbour"},
                         {"tags", {"a", "b"}},
                         {"urls", {{{"label", "Brief"}, {"url", "https://x.org"}}, {{"label", ""}, {"url", "https://y.org"}}}},
                         {"notes", 3},
                         {"status", "unknown"}};
    // A value of the wrong type shows as empty text instead of failing: the number in notes gives
    // "", and further down one number among the tags empties the whole tags text. A status outside
    // the known ones selects index 0.
    const auto texts = projectDetailTexts(record);
    EXPECT_EQ(texts.at("name"), "Harbour");
    EXPECT_EQ(texts.at("tags"), "a, b");
    EXPECT_EQ(texts.at("urls"), "Brief | https://x.org\nhttps://y.org");
    EXPECT_EQ(texts.at("notes"), "");
    EXPECT_EQ(projectStatusIndex(record), 0);
    EXPECT_EQ(projectStatusIndex(json{{"status", "delivered"}}), 2);
    EXPECT_EQ(projectDetailTexts(json{{"tags", {"a", 1}}}).at("tags"), "");
}

TEST(ProjectDetails, applyingWritesEveryFieldAndANullDeadlineWhenOff) {
    const std::vector<ProjectColour> colours = {{"teal", "Teal", "#2AA198"}, {"x", "No hex", std::nullopt}};
    json record = {{"name", "Old"}, {"status", "review"}, {"deadline", "2025-03-01"}, {"keep", 1}};
    ProjectDetailsAnswer answer;
    // Applying does not validate. The name keeps its leading space, and the ftp line is skipped
    // while the good links around it are stored; refusing bad links is the job of
    // saveProjectDetails.
    answer.texts = {{"name", " Harbour"}, {"description", "D"}, {"author", "Client"}, {"notes", "N"},
                    {"tags", "Sound, sound"}, {"urls", "Brief | https://x.org\n\nftp://nope\nhttps://y.org"}};
    answer.colourIndex = 1;
    answer.statusIndex = std::nullopt;
    applyProjectDetails(record, answer, colours);
    EXPECT_EQ(record["name"], " Harbour");
    EXPECT_EQ(record["tags"], json::array({"Sound"}));
    EXPECT_EQ(record["urls"], json::array({{{"label", "Brief"}, {"url", "https://x.org"}}, {{"label", ""}, {"url", "https://y.org"}}}));
    EXPECT_EQ(record["color"], "#2AA198");
    EXPECT_EQ(record["status"], "review"); // nothing selected: left as it was
    // record is not const, so reading a missing key with [] would insert a null and the next check
    // would pass for the wrong reason. The key has to be proved present first.
    ASSERT_TRUE(record.contains("deadline"));
    EXPECT_TRUE(record["deadline"].is_null());
    EXPECT_EQ(record["keep"], 1);

    answer.colourIndex = 2; // an entry without "hex"
    answer.statusIndex = 3;
    answer.deadline = "2026-01-02";
    applyProjectDetails(record, answer, colours);
    EXPECT_EQ(record["color"], "");
    EXPECT_EQ(record["status"], "archived");
    EXPECT_EQ(record["deadline"], "2026-01-02");
}

class ProjectDetailsSaving : public ProjectStoreFixture {};

TEST_F(ProjectDetailsSaving, savingStampsUpdatedOnceAndRefusalsChangeNothing) {
    openModel();
    store().document()["projects"] = json::array({projectRecord("A", "Harbour")});
    // A stamp far in the past cannot equal the one written by saving, so the inequality at the end
    // proves that it was renewed.
    store().document()["projects"][0]["updated"] = "2000-01-01T00:00:00Z";
    store().save();
    settle();
    const std::int64_t saves = store().saveRevision();
    ProjectDetailsAnswer answer;
    answer.texts = projectDetailTexts(*store().project("A"));

    answer.texts["name"] = " \n\t";
    EXPECT_EQ(saveProjectDetails(store(), "A", answer, {}), ProjectDetailsOutcome::emptyName);
    answer.texts["name"] = "Renamed";
    answer.texts["urls"] = "https://example.com\nhttps://";
    EXPECT_EQ(saveProjectDetails(store(), "A", answer, {}), ProjectDetailsOutcome::invalidLinks);
    EXPECT_EQ(saveProjectDetails(store(), "gone", ProjectDetailsAnswer{{{"name", "x"}}, 0, std::nullopt, std::nullopt}, {}),
              ProjectDetailsOutcome::projectGone);
    // After three refusals the revision and the stored name must be as they were, so a refused
    // answer may not leave half of its fields in the record.
    EXPECT_EQ(store().saveRevision(), saves);
    EXPECT_EQ((*store().project("A"))["name"], "Harbour");

    answer.texts["urls"] = "";
    // Counted from here, so the refusals above play no part; one save must raise the revision and
    // the change count by exactly one each.
    const int changesBefore = changes;
    EXPECT_EQ(saveProjectDetails(store(), "A", answer, {}), ProjectDetailsOutcome::saved);
    EXPECT_EQ(store().saveRevision(), saves + 1);
    EXPECT_EQ(changes, changesBefore + 1);
    EXPECT_EQ((*store().project("A"))["name"], "Renamed");
    EXPECT_NE((*store().project("A"))["updated"], "2000-01-01T00:00:00Z");
    settle();
}

} // namespace
} // namespace zav::testing
