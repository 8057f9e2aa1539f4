/*
 * Supplies the Explorer list with its group rows, change signatures and column order. Signature
 * fields are read from the model once and then joined into two strings, a full one and one limited
 * to what affects the content of rows. Sorting creates one set of sort values for the whole run
 * and sends each comparison through it, with the id as the last tie-break. The row helpers rely on
 * ExplorerRowList to tell sounds from group rows.
 */
#include "pages/explorer/ExplorerRows.h"

#include "model/NativeLibraryModel.h"
#include "platform/LocalizedCompare.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <vector>

namespace zav {

bool isExplorerGroupID(const std::string& id) {
    return id == kExplorerAlsoID || id == kExplorerNamedID;
}

// A marker item: the id alone identifies it, and the other fields keep their defaults.
LibrarySnapshot::Item explorerGroupRow(const char* id) {
    LibrarySnapshot::Item item;
    item.id = id;
    return item;
}

// A group row on top means that no match stands above it, which is when the title says so. An id
// that is not a group id gives an empty title.
std::string explorerGroupTitle(const std::string& id, bool firstRow) {
    if (id == kExplorerNamedID) {
        return firstRow ? "No close match \u00B7 By name" : "By name";
    }
    if (id == kExplorerAlsoID) {
        return firstRow ? "No close match \u00B7 Similar sounds" : "Very similar sounds";
    }
    return {};
}

void insertExplorerGroupRows(std::vector<LibrarySnapshot::Item>& rows, std::optional<int> matchCount,
                             std::optional<int> similarCount) {
    const ExplorerGroupPlacement placement = explorerGroupPlacement(rows.size(), matchCount, similarCount);
    // The named row goes in first because its index is the larger one; inserting the also row
    // earlier would shift it. With 10 rows, 3 matches and 4 similar, the inserts happen at 7 and
    // then 3, which leaves the named row at 8.
    if (placement.namedBefore) {
        rows.insert(rows.begin() + static_cast<std::ptrdiff_t>(*placement.namedBefore),
                    explorerGroupRow(kExplorerNamedID));
    }
    if (placement.alsoBefore) {
        rows.insert(rows.begin() + static_cast<std::ptrdiff_t>(*placement.alsoBefore),
                    explorerGroupRow(kExplorerAlsoID));
    }
}

int explorerSoundRowCount(const ExplorerRowList& rows) {
    return rows.soundRowCount();
}

// A sound directly above a group row draws no rule, while the last row of the list does.
bool explorerRowDrawsRule(const ExplorerRowList& rows, int row) {
    if (!rows.isSoundRow(row)) {
        return false;
    }
    const auto next = static_cast<std::size_t>(row) + 1;
    return next == rows.size() || !rows.isGroupRow(static_cast<int>(next));
}

// Keeps the given order and any duplicates. An index has to fit both lengths: with 10 rows listed
// and 6 rendered, index 7 is dropped. The sign is tested first, since a negative index would turn
// huge in the cast.
std::vector<int> validRowIndexes(const std::vector<int>& indexes, std::size_t listLength,
                                 std::size_t renderedLength) {
    std::vector<int> valid;
    for (const int index : indexes) {
        if (index >= 0 && static_cast<std::size_t>(index) < listLength &&
            static_cast<std::size_t>(index) < renderedLength) {
            valid.push_back(index);
        }
    }
    return valid;
}

std::string storedValueText(const nlohmann::json* value, const std::string& absent) {
    if (value == nullptr || value->is_null()) {
        return absent;
    }
    if (value->is_string()) {
        return value->get<std::string>();
    }
    if (value->is_number_float()) {
        const double number = value->get<double>();
        // Whole floats are written without a fraction, so a stored 38.0 and a stored 38 both read
        // "38", while 38.5 falls through to dump. The size limit keeps the value well inside the
        // range of the 64-bit cast.
        if (std::isfinite(number) && number == std::trunc(number) && std::fabs(number) < 1e15) {
            return std::to_string(static_cast<std::int64_t>(number));
        }
    }
    return value->dump();
}

ExplorerSignatureFields explorerSignatureFields(const NativeLibraryModel& model,
                                                const std::optional<ExplorerColumnSort>& sort) {
    ExplorerSignatureFields fields;
    fields.searchRevision = model.searchRevision();
    fields.libraryRevision = model.libraryRevision();
    // A step that raises both revisions equally cancels out: 12 and 5 give 7, and so do 13 and 6.
    // Changes to the peaks alone can thus leave the signature as it was.
    fields.listWithoutPeaks = model.listRevision() - model.peaksRevision();
    fields.query = model.query();
    fields.filter = model.filter();
    // Outside the "recent" filter this stays 0, so a change to the recent sounds does not alter
    // the signature there. The selection is treated the same way below.
    fields.recentRevision = fields.filter == "recent" ? model.recentRevision() : 0;
    if (fields.filter == "selected") {
        // A std::set is already in ascending order.
        for (const std::string& id : model.selectedIDs()) {
            if (!fields.selection.empty()) {
                fields.selection += ',';
            }
            fields.selection += id;
        }
    }
    if (sort) {
        fields.sort = sort->key + (sort->ascending ? "true" : "false");
    }
    fields.licences = model.boolStateValue("zavlib:licences", true) ? "true" : "false";
    fields.editor = std::string(toString(model.defaultEditor()));
    // The fallback is the same text that a stored 38 gives, so a missing height and an explicit 38
    // have equal signatures.
    fields.rowHeight = storedValueText(model.stateValue("native:rowHeight"), "38");
    return fields;
}

std::string explorerFullSignature(const ExplorerSignatureFields& f) {
    return std::to_string(f.searchRevision) + ':' + std::to_string(f.libraryRevision) + ':' +
           std::to_string(f.listWithoutPeaks) + ':' + std::to_string(f.recentRevision) + ':' + f.query + ':' +
           f.filter + ':' + f.selection + ':' + f.sort + ':' + f.licences + ':' + f.editor + ':' +
           f.rowHeight;
}

// Leaves out the search and recent revisions, query, filter, selection and sort, so a change in
// those alone alters the full signature but not this one.
std::string explorerContentSignature(const ExplorerSignatureFields& f) {
    return std::to_string(f.libraryRevision) + ':' + std::to_string(f.listWithoutPeaks) + ':' + f.licences +
           ':' + f.editor + ':' + f.rowHeight;
}

ExplorerSortValues::ExplorerSortValues(const NativeLibraryModel& model)
    : model_(model)
    , tags_(model.tagsBySound()) {}

// A sound without a peak entry sorts as zero length. Non-finite values become 0 too, because a NaN
// compares false both ways and would break the consistent order std::sort requires.
double ExplorerSortValues::duration(const LibrarySnapshot::Item& item) const {
    const auto found = model_.peaks().find(item.id);
    if (found == model_.peaks().end() || !std::isfinite(found->second.d)) {
        return 0;
    }
    return found->second.d;
}

std::string ExplorerSortValues::text(const LibrarySnapshot::Item& item, const std::string& key) const {
    if (key == "pool") {
        return model_.poolName(model_.poolID(item));
    }
    if (key == "format") {
        const std::string extension = std::filesystem::path(item.file).extension().string();
        // The extension comes with its dot, so "kick.wav" gives "wav". The empty case is split off
        // because substr(1) throws on an empty string.
        return extension.empty() ? extension : extension.substr(1);
    }
    if (key == "tags") {
        // The tags are joined without a separator, as the text serves just for comparison. A sound
        // without tags gives an empty string.
        std::string joined;
        if (const auto found = tags_.find(item.id); found != tags_.end()) {
            for (const std::string& tag : found->second) {
                joined += tag;
            }
        }
        return joined;
    }
    // Any key not handled above, including an unknown one, sorts by display name.
    return model_.displayName(item);
}

bool ExplorerSortValues::precedes(const LibrarySnapshot::Item& a, const LibrarySnapshot::Item& b,
                                  const ExplorerColumnSort& sort) const {
    int order = 0;
    if (sort.key == "duration" || sort.key == "size") {
        const double left = sort.key == "size" ? static_cast<double>(a.sizeKb) : duration(a);
        const double right = sort.key == "size" ? static_cast<double>(b.sizeKb) : duration(b);
        order = left < right ? -1 : right < left ? 1 : 0;
    } else {
        order = localizedStandardCompare(text(a, sort.key), text(b, sort.key));
    }
    if (order != 0) {
        return sort.ascending ? order < 0 : order > 0;
    }
    // Equal values fall back to ascending id in both directions. std::sort is not stable, so
    // without this, rows with equal values could come out in a different order each time.
    return a.id < b.id;
}

bool compareForColumnSort(const LibrarySnapshot::Item& a, const LibrarySnapshot::Item& b,
                          const ExplorerColumnSort& sort, const ExplorerSortValues& values) {
    return values.precedes(a, b, sort);
}

void sortExplorerRows(std::vector<LibrarySnapshot::Item>& rows, const ExplorerColumnSort& sort,
                      const NativeLibraryModel& model) {
    // Built once per sort, so the tags are requested from the model a single time. Durations and
    // texts are still worked out anew for each comparison.
    const ExplorerSortValues values(model);
    std::sort(rows.begin(), rows.end(), [&](const LibrarySnapshot::Item& a, const LibrarySnapshot::Item& b) {
        return values.precedes(a, b, sort);
    });
}

} // namespace zav
