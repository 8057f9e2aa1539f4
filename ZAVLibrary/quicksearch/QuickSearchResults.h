#pragma once

#include "storage/library/LibrarySnapshot.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The rows of the quick search list as plain values: what the panel searched in (its scope), what it
// shows (suggestions, or sounds with up to two group dividers among them), and how a table row maps to a
// suggestion, a sound or a divider. No Qt; the table, the keyboard, dragging and the context menu all
// read the rows through `QuickRows`.
namespace zav {

// Where the panel searches; none (an empty optional) is the whole library.
struct QuickSearchScope {
    enum class Kind { category, project, voices, voice };
    Kind kind = Kind::category;
    std::string id; // the pool id or the project id; empty for the two voice scopes

    static QuickSearchScope pool(std::string id) { return {Kind::category, std::move(id)}; }
    static QuickSearchScope project(std::string id) { return {Kind::project, std::move(id)}; }
    static QuickSearchScope voices() { return {Kind::voices, {}}; }
    static QuickSearchScope voice() { return {Kind::voice, {}}; }
    bool isVoice() const { return kind == Kind::voices || kind == Kind::voice; }
    friend bool operator==(const QuickSearchScope&, const QuickSearchScope&) = default;
};

// "category", "project", "voices", "voice".
std::string_view toString(QuickSearchScope::Kind kind);

// What the suggestions name: pools or projects.
enum class QuickSuggestionKind { category, project };
std::string_view toString(QuickSuggestionKind kind);

// A pool or project the typed word may name; `count` is the pool's sounds or the project's cues.
struct QuickSuggestion {
    std::string id;
    std::string name;
    int count = 0;
    friend bool operator==(const QuickSuggestion&, const QuickSuggestion&) = default;
};

// The two group headers among the results.
enum class QuickDividerKind { similar, byName };
std::string_view toString(QuickDividerKind kind);

// The header's text: the first row of the list says that nothing matched closely.
std::string dividerText(QuickDividerKind kind, int row);

// What the list shows: kept by the controller, read by every view of the list.
struct QuickSearchContent {
    std::vector<LibrarySnapshot::Item> results;
    std::optional<int> matchCount;   // leading results that are close matches
    std::optional<int> similarCount; // results after those that sound similar
    bool closeMatch = true;
    bool isSuggesting = false;
    QuickSuggestionKind suggestionKind = QuickSuggestionKind::category;
    std::vector<QuickSuggestion> suggestions;
    std::optional<QuickSearchScope> scope;
};

// One row of the table.
struct QuickRow {
    enum class Kind { suggestion, sound, divider };
    Kind kind = Kind::sound;
    int index = 0;                                        // the suggestion's or the result's index
    QuickDividerKind divider = QuickDividerKind::similar; // divider rows only
    friend bool operator==(const QuickRow&, const QuickRow&) = default;
};

// The table rows of the dividers (none, one or two), in row order.
struct QuickDividerRows {
    std::optional<int> similar;
    std::optional<int> byName;
    friend bool operator==(const QuickDividerRows&, const QuickDividerRows&) = default;
};

// Where the dividers stand: none in a voice scope, without `matchCount`, without results or when every
// result is a close match; the similar one before the first similar result when there is one, the by-name
// one before the results after the similar block when any remain. Counts out of range are clamped.
QuickDividerRows dividerRows(int resultCount, std::optional<int> matchCount, std::optional<int> similarCount,
                             bool voiceScope);

// The row mapping of one content. Cheap to make (two dividers at most, nothing per row).
class QuickRows {
public:
    QuickRows() = default;
    explicit QuickRows(const QuickSearchContent& content);

    static constexpr int kRowHeight = 52;
    static constexpr int kDividerHeight = 32;

    int count() const { return count_; }
    // None outside the list.
    std::optional<QuickRow> row(int row) const;
    bool isDivider(int row) const;
    // The result a row shows; none for a divider, a suggestion or a row outside the list.
    std::optional<int> resultIndex(int row) const;
    // The table row of result `index`; none when out of range or while suggesting.
    std::optional<int> rowOfResult(int index) const;
    // The smallest row that shows a result.
    std::optional<int> firstResultRow() const;
    int height(int row) const { return isDivider(row) ? kDividerHeight : kRowHeight; }
    bool selectable(int row) const { return row >= 0 && row < count_ && !isDivider(row); }
    // The first divider's row, when there is one (titles below it read dimmer).
    std::optional<int> firstDividerRow() const;
    const QuickDividerRows& dividers() const { return dividers_; }
    bool suggesting() const { return suggesting_; }

private:
    int dividersBefore(int row) const;

    QuickDividerRows dividers_;
    int count_ = 0;
    int resultCount_ = 0;
    bool suggesting_ = false;
};

// The sounds of `rows` (any order) in ascending row order, dividers, suggestions and rows outside the
// list skipped; empty while suggesting.
std::vector<LibrarySnapshot::Item> itemsAtRows(const QuickSearchContent& content, std::vector<int> rows);

} // namespace zav
