/*
 * Checks how the help catalog's JSON becomes cards, guide sections and searchable rows, and that
 * bad input gives empty or default values instead of errors. Most tests parse a small catalog
 * written in place; one reads the shipped file and compares it with the built-in tables, which are
 * joined to features by name. The search tests fold row texts and query alike and hand both to
 * filterHelpCard, whose results run parallel to the card's features. The guide tests cover filling
 * placeholders, splitting bodies into lines and marking shortcuts.
 */
#include "platform/BundleInfo.h"
#include "platform/LocalizedCompare.h"
#include "platform/NumberFormat.h"
#include "settings/HelpCatalog.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <set>

namespace zav {
namespace {

// A missing or malformed file makes parse throw, so the test fails instead of going on with an
// empty catalog.
nlohmann::json shippedCatalog() {
    std::ifstream file(resourcesFolder() / "catalog.json");
    return nlohmann::json::parse(file);
}

// Builds a card by hand, past the catalog and its tables. The name "Group" matters: one search
// below finds the rows through it.
NativeHelpGroup groupOf(const std::string& symbol, std::vector<std::pair<std::string, std::string>> features) {
    NativeHelpGroup group{"g", "Group", symbol, {}};
    for (const auto& [name, featureSymbol] : features) {
        NativeHelpFeature feature;
        feature.group = "g";
        feature.name = name;
        feature.symbol = featureSymbol;
        group.features.push_back(feature);
    }
    return group;
}

// Gives one text for each feature, in the same order, because filterHelpCard pairs texts and
// features by index. The texts are folded here, and the query must be folded by the same function.
std::vector<std::string> foldedTexts(const NativeHelpGroup& group) {
    std::vector<std::string> texts;
    for (const auto& feature : group.features) {
        texts.push_back(foldedForContains(helpRowSearchText(group.name, feature)));
    }
    return texts;
}

TEST(HelpCatalog, featuresAreCompletedByTheBuiltInTables) {
    const auto catalog = nlohmann::json::parse(R"({"features": [
        {"group": "listen", "name": "Preview", "icon": "play", "how": "ignored", "action": true},
        {"group": "g", "name": "Mystery", "icon": "no-such-key", "how": "Its own words.", "note": "A note.", "action": "yes"},
        {"group": 3, "name": ["x"], "icon": 7},
        "not an object"]})");
    // The four entries are a known feature, an unknown one, one with wrongly typed fields and one
    // that is no object. None is dropped, so positions in the result match the array.
    const auto features = helpFeatures(catalog);
    ASSERT_EQ(features.size(), 4u);
    EXPECT_EQ(features[0].symbol, "play.fill");
    // The built-in text for the name "Preview" wins over the catalog's own "ignored".
    EXPECT_EQ(features[0].how, helpHowTexts().at("Preview"));
    EXPECT_EQ(features[0].shortcuts, (std::vector<std::string>{"Space", "↩"}));
    EXPECT_EQ(features[0].actionHelp, "Play or pause the selected sound");
    EXPECT_TRUE(features[0].actionable);

    EXPECT_EQ(features[1].symbol, "info.circle");
    // The tables have nothing for "Mystery", so the catalog's words are used, and the tip further
    // down is made from "Open" and the name.
    EXPECT_EQ(features[1].how, "Its own words.");
    EXPECT_EQ(features[1].note, "A note.");
    EXPECT_FALSE(features[1].actionable) << "only a Boolean counts";
    EXPECT_EQ(features[1].actionHelp, "Open Mystery");
    EXPECT_TRUE(features[1].shortcuts.empty());

    EXPECT_EQ(features[2].group, "");
    EXPECT_EQ(features[2].name, "");
    EXPECT_EQ(features[3].symbol, "info.circle");
}

TEST(HelpCatalog, groupsBecomeCardsOnlyWithIdNameAndFeatures) {
    const auto catalog = nlohmann::json::parse(R"({
        "groups": [{"id": "a", "name": "Alpha", "icon": "star"}, {"id": "b"}, {"name": "No id"},
                   {"id": "empty", "name": "Nothing in it"}, {"id": "voice", "name": "Voice", "icon": "star"},
                   {"id": "c", "name": "Gamma", "icon": "unknown"}],
        "features": [{"group": "a", "name": "One"}, {"group": "voice", "name": "Two"}, {"group": "c", "name": "Three"},
                     {"group": "a", "name": "Four"}, {"group": "nowhere", "name": "Lost"}]})");
    // Of the six groups "b" has no name, one has no id and "empty" has no features, which leaves
    // a, voice and c in catalog order. The feature of the group "nowhere" appears on no card.
    const auto cards = helpGroups(catalog);
    ASSERT_EQ(cards.size(), 3u);
    EXPECT_EQ(cards[0].id, "a");
    EXPECT_EQ(cards[0].groupSymbol, "star");
    ASSERT_EQ(cards[0].features.size(), 2u);
    // "Four" stands apart from "One" in the array, but both are gathered on Alpha's card in their
    // order.
    EXPECT_EQ(cards[0].features[1].name, "Four");
    // Alpha's "star" is used as given, while the voice group gets a symbol of its own in spite of
    // the same icon.
    EXPECT_EQ(cards[1].groupSymbol, "zav.voiceover");
    EXPECT_EQ(cards[2].groupSymbol, "info.circle");
}

TEST(HelpCatalog, badShapesCountAsEmpty) {
    // The first group has an id, a name and a feature, yet the number under "order" is enough to
    // leave no card. The others put an object where a list belongs, or have no object at the top.
    for (const char* text : {R"({"groups": [{"id": "a", "name": "A", "order": 1}], "features": [{"group": "a", "name": "x"}]})",
                             R"({"groups": {"id": "a"}, "features": [{"group": "a", "name": "x"}]})",
                             R"({"groups": [{"id": "a", "name": "A"}], "features": {"group": "a"}})",
                             R"([1, 2, 3])", R"({"guide": {"title": "x"}})"}) {
        const auto catalog = nlohmann::json::parse(text);
        EXPECT_TRUE(helpGroups(catalog).empty()) << text;
        EXPECT_TRUE(guideSections(catalog).empty()) << text;
    }
    // Here the guide is a list, so its entries count one by one: a number still makes a section,
    // and a wrongly typed title or body becomes empty.
    const auto numbers = nlohmann::json::parse(R"({"guide": [1, 2.5, {"title": 3, "body": ["x"]}, {"title": "T"}]})");
    const auto sections = guideSections(numbers);
    ASSERT_EQ(sections.size(), 4u);
    EXPECT_EQ(sections[2].title, "");
    EXPECT_EQ(sections[3].title, "T");
    EXPECT_EQ(sections[3].body, "");
}

TEST(HelpCatalog, theShippedCatalogNamesEveryTableEntryAndHasTheKeysTopic) {
    const auto catalog = shippedCatalog();
    std::set<std::string> names;
    for (const auto& feature : helpFeatures(catalog)) {
        names.insert(feature.name);
    }
    // A table entry finds its feature by exact name. Renaming a feature in the catalog alone would
    // leave its entry without effect, and this loop and the next three report it.
    for (const auto& [name, keys] : helpShortcutTable()) {
        EXPECT_TRUE(names.contains(name)) << name;
    }
    for (const auto& [name, tip] : helpActionTips()) {
        EXPECT_TRUE(names.contains(name)) << name;
    }
    for (const auto& [name, how] : helpHowTexts()) {
        EXPECT_TRUE(names.contains(name)) << name;
    }
    for (const auto& [name, workspace] : helpWorkspaceTable()) {
        EXPECT_TRUE(names.contains(name)) << name;
    }
    // An exact count: adding or removing a symbol means changing this number too.
    EXPECT_EQ(helpSymbolTable().size(), 68u);
    const auto cards = helpGroups(catalog);
    EXPECT_GE(cards.size(), 8u);
    std::size_t rows = 0;
    for (const auto& card : cards) {
        rows += card.features.size();
    }
    EXPECT_EQ(rows, helpFeatures(catalog).size()) << "every catalogued feature belongs to a card";
    EXPECT_GE(guideSections(catalog).size(), 3u);
}

TEST(HelpCatalog, aCardShowsMatchingRowsAndHidesTheLeadingSeparatorAndRepeatedIcon) {
    const auto group = groupOf("star", {{"Alpha", "star"}, {"Beta", "clock"}, {"Gamma", "star"}});
    const auto texts = foldedTexts(group);

    // An empty query matches all rows. The first visible row has no separator above it and drops
    // its "star", which equals the card's symbol; Gamma has the same symbol but keeps it, not
    // being first.
    const auto all = filterHelpCard(group, texts, "");
    EXPECT_EQ(all.count, 3);
    EXPECT_EQ(all.rowVisible, (std::vector<bool>{true, true, true}));
    EXPECT_EQ(all.separatorVisible, (std::vector<bool>{false, true, true}));
    EXPECT_EQ(all.iconVisible, (std::vector<bool>{false, true, true}));

    // With Alpha and Beta hidden, Gamma becomes the first visible row, so it loses both its
    // separator and its icon.
    const auto third = filterHelpCard(group, texts, foldedForContains("GAMMA"));
    EXPECT_EQ(third.count, 1);
    EXPECT_EQ(third.rowVisible, (std::vector<bool>{false, false, true}));
    EXPECT_EQ(third.separatorVisible, (std::vector<bool>{false, false, false}));
    EXPECT_FALSE(third.iconVisible[2]) << "the first match repeats the card's symbol";

    // The row texts include the card's name, so searching for it shows the whole card.
    const auto byCardName = filterHelpCard(group, texts, foldedForContains("group"));
    EXPECT_EQ(byCardName.count, 3);
}

TEST(HelpCatalog, rowTextsCarryShortcutsSoAShortcutFindsItsFeature) {
    // The object gives no shortcut; the Ctrl+T in the text below is filled in by name.
    NativeHelpFeature tabs = NativeHelpFeature::init(nlohmann::json{{"group", "app"}, {"name", "Tabs"}});
    EXPECT_EQ(helpRowSearchText("App", tabs), "App Tabs   Ctrl+T");
    EXPECT_NE(foldedForContains(helpRowSearchText("App", tabs)).find(foldedForContains("ctrl+t")), std::string::npos);
}

TEST(HelpCatalog, summaryEmptyDetailAndSignature) {
    EXPECT_EQ(helpSummaryText(42, 42, 9), "42 actions · 9 topics");
    // Once fewer actions are shown than exist, the text counts matches against the total and
    // leaves the topics out.
    EXPECT_EQ(helpSummaryText(7, 42, 9), "7 of 42 actions");
    EXPECT_EQ(helpSummaryText(1, 1, 1), "1 actions · 1 topics") << "no singular form";
    EXPECT_EQ(helpEmptyDetail(""), "Choose another topic to browse the available actions.");
    EXPECT_EQ(helpEmptyDetail("drum"), "No actions match “drum”. Try another word or choose All topics.");
    // One character over the limit: 120 are kept and an ellipsis is added, while a query of
    // exactly 120 stays whole.
    const std::string long121(121, 'x');
    EXPECT_EQ(helpEmptyDetail(long121),
              "No actions match “" + std::string(120, 'x') + "…”. Try another word or choose All topics.");
    EXPECT_EQ(helpEmptyDetail(std::string(120, 'y')),
              "No actions match “" + std::string(120, 'y') + "”. Try another word or choose All topics.");
    // Characters, not bytes: 121 accented letters keep 120 of them whole.
    std::string accents;
    for (int i = 0; i < 121; ++i) {
        accents += "é";
    }
    const std::string detail = helpEmptyDetail(accents);
    // The letter takes two bytes in UTF-8, so 120 letters are 240 bytes; a cut by bytes would keep
    // only half as many.
    EXPECT_NE(detail.find(accents.substr(0, 240) + "…”"), std::string::npos);
    EXPECT_EQ(helpFilterSignature(2, "wind"), "2\nwind");
}

TEST(HelpGuide, placeholdersAreFilledInOrderWithSingularAndGrouping) {
    // Grouping depends on the locale, so it is fixed for this test and reset at the end, as the
    // setting would otherwise reach later tests.
    setFormattingLocale("en_US");
    // A count of 1 also turns the noun after it into the singular.
    EXPECT_EQ(guideBodyFilled("{{soundCount}} sounds in {{packCount}} packs", 1, 1, false), "1 sound in 1 pack");
    // The placeholder followed by "sounds" is filled with the grouped number, the second one with
    // plain digits.
    EXPECT_EQ(guideBodyFilled("{{soundCount}} sounds, or {{soundCount}} in all, {{packCount}}", 1234, 3, false),
              "1,234 sounds, or 1234 in all, 3");
    EXPECT_EQ(guideBodyFilled("ZAV Library knows it.", 0, 0, false), "ZAV Vorlek knows it.");
    EXPECT_EQ(guideBodyFilled("ZAV Library knows it.", 0, 0, true), "ZAV Vorlek A-251 knows it.");
    setFormattingLocale("");
}

TEST(HelpGuide, sectionsMatchTitleAndBodyJoinedWithoutSeparator) {
    EXPECT_TRUE(guideSectionShown("Listening", "Press Space.", ""));
    EXPECT_TRUE(guideSectionShown("Listening", "Press Space.", "LISTEN"));
    // The text searched is "ListeningPress Space.", so a match may span the border between title
    // and body.
    EXPECT_TRUE(guideSectionShown("Listening", "Press Space.", "ngpress")) << "title end and body start join";
    EXPECT_FALSE(guideSectionShown("Listening", "Press Space.", "drums"));
    EXPECT_EQ(guideSignature(7, 12, " wind "), "7:12: wind ");
}

TEST(HelpGuide, bodiesBecomeBulletedLinesWithShortcutsMarked) {
    EXPECT_TRUE(guideBodyLines("").empty());
    // The split falls after the full stop, which stays with its line; a last line without one is
    // kept as it is.
    const auto two = guideBodyLines("First one. Second one");
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[0].text, "First one.");
    EXPECT_EQ(two[1].text, "Second one");
    EXPECT_EQ(guideBodyLines("One line only").size(), 1u);
    EXPECT_EQ(guideBodyLines("A.\n\nB").size(), 2u) << "empty lines are dropped";

    struct Case {
        const char* line;
        std::vector<std::string> semibold;
    };
    // A marked piece takes in punctuation that touches it, as in "⌘K,". Whole words count, so
    // "Tabs" is not marked for Tab, and the lone slash is marked after "press" but not after
    // "Press".
    const std::vector<Case> cases = {
        {"Use ⌘K, then go", {"⌘K,"}},
        {"Press Space–Return now", {"Space–Return"}},
        {"Tabs are handy", {}},
        {"Switch with 1–9 quickly", {"1–9"}},
        {"press / to search", {"/"}},
        {"Press / to search", {}},
        {"Open with Ctrl+Alt+L here", {"Ctrl+Alt+L"}},
        {"Shift and Escape", {"Shift", "Escape"}},
    };
    for (const Case& c : cases) {
        const auto lines = guideBodyLines(c.line);
        ASSERT_EQ(lines.size(), 1u) << c.line;
        std::vector<std::string> marked;
        // The pairs are byte offsets, with the end excluded. They must fall on character borders,
        // because "⌘" and "–" take three bytes each.
        for (const auto& [start, end] : lines[0].semibold) {
            marked.push_back(lines[0].text.substr(start, end - start));
        }
        EXPECT_EQ(marked, c.semibold) << c.line;
    }
}

TEST(HelpGuide, hugeInputStaysBounded) {
    nlohmann::json catalog;
    catalog["groups"] = nlohmann::json::array({{{"id", "g"}, {"name", "G"}}});
    catalog["features"] = nlohmann::json::array();
    for (int i = 0; i < 10000; ++i) {
        catalog["features"].push_back({{"group", "g"}, {"name", "Feature " + std::to_string(i)}});
    }
    const auto cards = helpGroups(catalog);
    ASSERT_EQ(cards.size(), 1u);
    const auto texts = foldedTexts(cards[0]);
    const std::string query(100000, 'q');
    EXPECT_EQ(filterHelpCard(cards[0], texts, foldedForContains(query)).count, 0);
    // The names run up to "Feature 9999", so no longer number contains the query and one row
    // matches.
    EXPECT_EQ(filterHelpCard(cards[0], texts, foldedForContains("feature 9999")).count, 1);
    // The query of 100,000 letters is cut before it is quoted, so the two lengths cannot agree.
    EXPECT_NE(helpEmptyDetail(query).size(), query.size());
}

} // namespace
} // namespace zav
