/*
 * Maps between list rows and search results when up to two divider rows sit among the results.
 * dividerRows() decides where the dividers go, and QuickRows keeps that answer with the counts and
 * converts both ways. While suggesting, rows stand for suggestions and there are no dividers.
 * itemsAtRows() builds its own map from the content, so the rows passed to it must come from that
 * same content.
 */
#include "quicksearch/QuickSearchResults.h"

#include <algorithm>

namespace zav {

std::string_view toString(QuickSearchScope::Kind kind) {
    switch (kind) {
    case QuickSearchScope::Kind::category:
        return "category";
    case QuickSearchScope::Kind::project:
        return "project";
    case QuickSearchScope::Kind::voices:
        return "voices";
    case QuickSearchScope::Kind::voice:
        return "voice";
    }
    return "category";
}

std::string_view toString(QuickSuggestionKind kind) {
    return kind == QuickSuggestionKind::project ? "project" : "category";
}

std::string_view toString(QuickDividerKind kind) {
    return kind == QuickDividerKind::byName ? "byName" : "similar";
}

// Row 0 means that no match stands above the divider, hence the longer text.
std::string dividerText(QuickDividerKind kind, int row) {
    if (kind == QuickDividerKind::similar) {
        return row == 0 ? "No close match · Similar sounds" : "Very similar sounds";
    }
    return row == 0 ? "No close match · By name" : "By name";
}

// Results are expected in the order matches, similar, by name. With 10 results, 3 matches and 4
// similar, the dividers take rows 3 and 8. No match count, or matches filling the whole list,
// gives no dividers.
QuickDividerRows dividerRows(int resultCount, std::optional<int> matchCount, std::optional<int> similarCount,
                             bool voiceScope) {
    QuickDividerRows rows;
    if (voiceScope || !matchCount || resultCount <= 0) {
        return rows;
    }
    const int matches = std::max(0, *matchCount);
    if (matches >= resultCount) {
        return rows;
    }
    const int remaining = resultCount - matches;
    // Without a similar count, everything after the matches forms the similar block; a count too
    // large is cut to what remains.
    const int block = similarCount ? std::clamp(*similarCount, 0, remaining) : remaining;
    int dividers = 0;
    if (block >= 1) {
        rows.similar = matches;
        dividers = 1;
    }
    if (matches + block < resultCount) {
        // This is a final row number, so it includes the similar divider above it when there is
        // one.
        rows.byName = matches + block + dividers;
    }
    return rows;
}

QuickRows::QuickRows(const QuickSearchContent& content)
    : suggesting_(content.isSuggesting) {
    if (suggesting_) {
        count_ = static_cast<int>(content.suggestions.size());
        return;
    }
    resultCount_ = static_cast<int>(content.results.size());
    dividers_ = dividerRows(resultCount_, content.matchCount, content.similarCount,
                            content.scope && content.scope->isVoice());
    count_ = resultCount_ + (dividers_.similar ? 1 : 0) + (dividers_.byName ? 1 : 0);
}

bool QuickRows::isDivider(int row) const {
    // An empty optional compares unequal to any row, so a missing divider needs no check of its
    // own.
    return !suggesting_ && (dividers_.similar == row || dividers_.byName == row);
}

int QuickRows::dividersBefore(int row) const {
    return (dividers_.similar && *dividers_.similar < row ? 1 : 0) +
           (dividers_.byName && *dividers_.byName < row ? 1 : 0);
}

std::optional<QuickRow> QuickRows::row(int row) const {
    if (row < 0 || row >= count_) {
        return std::nullopt;
    }
    if (suggesting_) {
        return QuickRow{QuickRow::Kind::suggestion, row, QuickDividerKind::similar};
    }
    if (dividers_.similar == row) {
        return QuickRow{QuickRow::Kind::divider, 0, QuickDividerKind::similar};
    }
    if (dividers_.byName == row) {
        return QuickRow{QuickRow::Kind::divider, 0, QuickDividerKind::byName};
    }
    // Taking off the dividers above gives the result index: with dividers at 3 and 8, row 9 is
    // result 7.
    return QuickRow{QuickRow::Kind::sound, row - dividersBefore(row), QuickDividerKind::similar};
}

std::optional<int> QuickRows::resultIndex(int row) const {
    const auto r = this->row(row);
    if (!r || r->kind != QuickRow::Kind::sound) {
        return std::nullopt;
    }
    return r->index;
}

std::optional<int> QuickRows::rowOfResult(int index) const {
    if (suggesting_ || index < 0 || index >= resultCount_) {
        return std::nullopt;
    }
    int row = index;
    // The upper divider must be tried first, since each one passed shifts the row before the next
    // comparison. With dividers at 3 and 8, result 7 moves to 8 and then to 9.
    for (const auto divider : {dividers_.similar, dividers_.byName}) {
        if (divider && *divider <= row) {
            ++row;
        }
    }
    return row;
}

// Gives 1 when a divider opens the list, and none while suggesting or without results.
std::optional<int> QuickRows::firstResultRow() const {
    return rowOfResult(0);
}

std::optional<int> QuickRows::firstDividerRow() const {
    if (dividers_.similar) {
        return dividers_.similar;
    }
    return dividers_.byName;
}

// Items come back in list order, whatever the order of `rows`; duplicates, dividers and rows out
// of range are skipped. With dividers at 3 and 8, rows 9, 3, 9, 0 give results 0 and 7.
std::vector<LibrarySnapshot::Item> itemsAtRows(const QuickSearchContent& content, std::vector<int> rows) {
    std::vector<LibrarySnapshot::Item> items;
    if (content.isSuggesting) {
        return items;
    }
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    const QuickRows map(content);
    for (const int row : rows) {
        if (const auto index = map.resultIndex(row)) {
            items.push_back(content.results[static_cast<std::size_t>(*index)]);
        }
    }
    return items;
}

} // namespace zav
