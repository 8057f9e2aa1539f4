#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The help pages' data and text rules: the how-to page's features and topic groups read from the
// catalogue with the built-in tables that complete them, how a card and the page filter by a query, and
// how the guide fills in and formats its sections. Plain values and functions, no interface; safe from
// any thread.
namespace zav {

// One catalogued feature of the how-to page. A feature of the group "keys" is a keyboard shortcut whose
// name is the shortcut itself.
struct NativeHelpFeature {
    std::string group;
    std::string name;
    std::string symbol;
    std::string how;
    std::string note;
    bool actionable = false;
    std::vector<std::string> shortcuts;
    std::string actionHelp;

    // One entry of the catalogue's "features", completed by the built-in tables; a value of the wrong
    // type counts as absent.
    static NativeHelpFeature init(const nlohmann::json& entry);

    bool operator==(const NativeHelpFeature&) const = default;
};

// One topic card: a catalogued group that has features.
struct NativeHelpGroup {
    std::string id;
    std::string name;
    std::string groupSymbol;
    std::vector<NativeHelpFeature> features;
};

// The built-in tables: shortcuts, action tooltips, descriptions used instead of the catalogue's, icon
// keys to symbol names, and the repository workspace a help action opens.
const std::map<std::string, std::vector<std::string>, std::less<>>& helpShortcutTable();
const std::map<std::string, std::string, std::less<>>& helpActionTips();
const std::map<std::string, std::string, std::less<>>& helpHowTexts();
const std::map<std::string, std::string, std::less<>>& helpSymbolTable();
const std::map<std::string, std::string, std::less<>>& helpWorkspaceTable();

// Whether a feature's action works on the selected sound (without one it has nothing to act on).
bool helpActionNeedsSound(std::string_view featureName);

// The catalogue's "features" in order (none when it is not a list).
std::vector<NativeHelpFeature> helpFeatures(const nlohmann::json& catalog);

// The cards of the catalogue in order: each group with a string "id" and "name" and at least one
// feature. A "groups" value that is not a list of objects holding only strings gives none.
std::vector<NativeHelpGroup> helpGroups(const nlohmann::json& catalog);

// The text a row is searched in: the card's name, a blank, then the feature's name, description, note
// and shortcuts joined with blanks.
std::string helpRowSearchText(std::string_view cardName, const NativeHelpFeature& feature);

// What one card shows for a query (already trimmed and folded with `foldedForContains`), given its rows'
// folded search texts. A matching row's separator hides when it is the card's first shown row; its icon
// hides when it is the first shown row and draws the card's own symbol.
struct HelpCardFilter {
    std::vector<bool> rowVisible;
    std::vector<bool> separatorVisible;
    std::vector<bool> iconVisible;
    int count = 0;
};
HelpCardFilter filterHelpCard(const NativeHelpGroup& group, const std::vector<std::string>& foldedRowTexts,
                              std::string_view foldedQuery);

// The page's filter signature: the topic index, a line break and the trimmed query.
std::string helpFilterSignature(int topicIndex, std::string_view trimmedQuery);

// "42 actions · 9 topics" when every row shows, else "7 of 42 actions".
std::string helpSummaryText(int visible, int total, int cards);

// The empty card's detail: the query (cut to 120 characters with "…") quoted, or the topic hint.
std::string helpEmptyDetail(std::string_view trimmedQuery);

// ---- The guide --------------------------------------------------------------------------------------

struct GuideSection {
    std::string title;
    std::string body;
};

// The catalogue's "guide" sections in order; a value of another shape is no section, and a title or
// body that is no string is empty.
std::vector<GuideSection> guideSections(const nlohmann::json& catalog);

// The guide's rebuild signature: revision, sound count and the untrimmed query.
std::string guideSignature(std::int64_t libraryRevision, std::size_t soundCount, std::string_view query);

// A body with its placeholders filled in order ("{{soundCount}} sounds" with the grouped number and the
// singular for 1, then "{{packCount}} packs", then the bare placeholders in plain digits) and the
// product's name replaced by this build's.
std::string guideBodyFilled(std::string_view body, std::int64_t sounds, std::int64_t packs, bool comparisonBuild);

// Whether a section shows for the trimmed query: an empty query, or the title directly followed by the
// filled body contains it, ignoring case.
bool guideSectionShown(std::string_view title, std::string_view filledBody, std::string_view trimmedQuery);

// One bulleted line of a guide body: its text and the byte ranges set in semibold (shortcuts).
struct GuideLine {
    std::string text;
    std::vector<std::pair<std::size_t, std::size_t>> semibold;
    bool operator==(const GuideLine&) const = default;
};

// A body as bulleted lines: every ". " ends a sentence's line, empty lines are dropped, and shortcut
// texts are marked.
std::vector<GuideLine> guideBodyLines(std::string_view body);

} // namespace zav
