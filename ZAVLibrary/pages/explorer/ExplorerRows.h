#pragma once

#include "pages/explorer/ExplorerRowList.h"
#include "storage/library/LibrarySnapshot.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

// The Explorer's row model and the plain rules around it: group rows, the page signatures that make a
// repeated refresh nearly free, the page's own column sort and the bottom rule of a row. No widgets
// here; the controller feeds these with the model's values.
namespace zav {

class NativeLibraryModel;

// The two group rows that travel in the list of rows as marker items.
inline constexpr const char* kExplorerAlsoID = "__explorer-also__";
inline constexpr const char* kExplorerNamedID = "__explorer-named__";

bool isExplorerGroupID(const std::string& id);
LibrarySnapshot::Item explorerGroupRow(const char* id);

// The header text of a group row; `firstRow` when nothing stands above it.
std::string explorerGroupTitle(const std::string& id, bool firstRow);

// Puts the group rows among the search rows: none without a match count or when everything matches;
// "__explorer-named__" after the similar rows when rows remain, then "__explorer-also__" after the
// matches when there are similar rows. Counts beyond the rows are clamped to them.
void insertExplorerGroupRows(std::vector<LibrarySnapshot::Item>& rows, std::optional<int> matchCount,
                             std::optional<int> similarCount);

// The number of sound rows (group rows not counted).
int explorerSoundRowCount(const ExplorerRowList& rows);

// A sound row draws its bottom rule when the next row is a sound row or it is the last row; group rows
// and rows outside the list draw none.
bool explorerRowDrawsRule(const ExplorerRowList& rows, int row);

// The given indexes, in order, that lie below both lengths.
std::vector<int> validRowIndexes(const std::vector<int>& indexes, std::size_t listLength,
                                 std::size_t renderedLength);

// The table's column sort: Qt sorts by one column, so there is at most one.
struct ExplorerColumnSort {
    std::string key;
    bool ascending = true;
    friend bool operator==(const ExplorerColumnSort&, const ExplorerColumnSort&) = default;
};

// The fields of the page's signatures, each already written as text.
struct ExplorerSignatureFields {
    std::int64_t searchRevision = 0;
    std::int64_t libraryRevision = 0;
    std::int64_t listWithoutPeaks = 0; // list revision minus peaks revision
    std::int64_t recentRevision = 0;   // only for the filter "recent", else 0
    std::string query;
    std::string filter;
    std::string selection; // sorted selected ids joined by "," for the filter "selected", else empty
    std::string sort;      // key and "true"/"false" of each sort descriptor, concatenated
    std::string licences;  // "true" or "false"
    std::string editor;    // the default editor's stored text
    std::string rowHeight; // "native:rowHeight" as text, "38" when absent

    friend bool operator==(const ExplorerSignatureFields&, const ExplorerSignatureFields&) = default;
};

ExplorerSignatureFields explorerSignatureFields(const NativeLibraryModel& model,
                                                const std::optional<ExplorerColumnSort>& sort);
// All eleven fields joined by ":".
std::string explorerFullSignature(const ExplorerSignatureFields& fields);
// Library revision, list revision without peaks, licences, editor and row height, joined by ":".
std::string explorerContentSignature(const ExplorerSignatureFields& fields);
// A stored value written as text: a text as it is, a whole number without a fraction, else its JSON.
std::string storedValueText(const nlohmann::json* value, const std::string& absent);

// What the column sort compares, looked up once per sort.
class ExplorerSortValues {
public:
    explicit ExplorerSortValues(const NativeLibraryModel& model);

    // True when `a` comes before `b` under `sort`: by the column's value (numbers for "duration" and
    // "size", the file browser's text order for the rest), equal values by id in plain order whatever
    // the direction. A duration that is not a finite number counts as 0.
    bool precedes(const LibrarySnapshot::Item& a, const LibrarySnapshot::Item& b,
                  const ExplorerColumnSort& sort) const;

private:
    double duration(const LibrarySnapshot::Item& item) const;
    std::string text(const LibrarySnapshot::Item& item, const std::string& key) const;

    const NativeLibraryModel& model_;
    std::map<std::string, std::vector<std::string>> tags_;
};

bool compareForColumnSort(const LibrarySnapshot::Item& a, const LibrarySnapshot::Item& b,
                          const ExplorerColumnSort& sort, const ExplorerSortValues& values);

// Sorts the page's own rows in place by the column sort.
void sortExplorerRows(std::vector<LibrarySnapshot::Item>& rows, const ExplorerColumnSort& sort,
                      const NativeLibraryModel& model);

} // namespace zav
