/*
 * Turns the values of one refresh into the words the page shows: overlay, count badge, its tooltip
 * and the empty view. The functions keep no state and work from their arguments alone. Most of the
 * logic is a chain of tests in which the first hit wins, so the order of the tests is part of the
 * behaviour. The badge and its tooltip share `noCloseMatch`, so that they agree on when the
 * results are merely similar.
 */
#include "pages/explorer/ExplorerStatus.h"

#include "model/SearchResultKind.h"
#include "pages/explorer/ExplorerRows.h"
#include "platform/NumberFormat.h"

#include <set>

namespace zav {

namespace {

// Needs a finished search with sound rows. With no rows at all the badge says "No match" instead,
// and while a search is pending no verdict is given.
bool noCloseMatch(const ExplorerStatusInput& in) {
    return !in.query.empty() && !in.pending && in.soundRows > 0 && in.rowsPresent && !in.closeMatch;
}

// The first reason that applies wins: a name search gets the file name advice even while sounds
// are still being analysed or a translation is missing.
std::string queryHint(const ExplorerStatusInput& in) {
    if (in.nameKind) {
        return "Try another file name.";
    }
    if (in.missingTranslationLanguage) {
        return translationHint(*in.missingTranslationLanguage, in.missingTranslationPackage);
    }
    if (in.audioIndexing) {
        return "Still analyzing your sounds; more may be found soon.";
    }
    return "Try a broader word (impact rather than metal impact), or describe how it sounds.";
}

} // namespace

// Pending is tested before the error, so a failure text still held in `searchStatus` does not
// cover a search that is running. The error in turn comes before the rows: a failed search is
// reported even when rows are shown.
ExplorerOverlay explorerOverlay(const ExplorerStatusInput& in) {
    if (in.pending) {
        return {ExplorerOverlay::Kind::loading, in.query.empty() ? "Preparing sounds" : "Searching sounds",
                in.displayedRows > 0};
    }
    if (in.searchStatus.starts_with("Could not search:")) {
        return {ExplorerOverlay::Kind::error, in.searchStatus, false};
    }
    if (in.displayedRows > 0) {
        return {ExplorerOverlay::Kind::ready, "Sounds ready", false};
    }
    return {};
}

int explorerPackCount(bool query, std::size_t librarySize, int rowsPackCount,
                      const ExplorerRowList& displayed) {
    // With 255 sounds and no query the rows shown are walked; from 256 on the count handed in is
    // used and the walk is spared.
    if (query || librarySize >= 256) {
        return rowsPackCount;
    }
    // The set holds views, not copies, so the pack texts must outlive it.
    std::set<std::string_view> packs;
    for (const LibrarySnapshot::Item& item : displayed) {
        if (!isExplorerGroupID(item.id)) {
            packs.insert(item.pack);
        }
    }
    return static_cast<int>(packs.size());
}

std::string explorerResultCountTooltip(const ExplorerStatusInput& in) {
    std::string suffix;
    // Unreadable sounds count as done, so they do not keep this note up for good.
    if (in.analysedCount < in.librarySize) {
        suffix += " Still analyzing your sounds: " + formatDecimal(in.analysedCount) + " of " +
                  formatDecimal(in.librarySize) + " done.";
    }
    if (in.missingTranslationLanguage) {
        const std::string& language = *in.missingTranslationLanguage;
        suffix += " To search in " + language + " by meaning and sound, install " +
                  translationRemedy(language, in.missingTranslationPackage) + ".";
    }
    if (noCloseMatch(in)) {
        return "Nothing is named, tagged, filed or sounds like \u201C" + in.query +
               "\u201D closely. These share a word with it or sound clearly close." + suffix;
    }
    std::string text = formatDecimal(in.packCount) + (in.packCount == 1 ? " pack" : " packs");
    if (!in.query.empty()) {
        std::string kind;
        if (in.nameKind) {
            kind = "By name";
        } else if (in.keywordMode) {
            kind = "Keywords";
        } else {
            kind = in.searchStatus;
            static constexpr std::string_view smart = "Smart search \u00B7 ";
            // Removes each occurrence. The position is not moved on after an erase, because the
            // text that followed now starts there: "Smart search · By meaning" becomes "By
            // meaning".
            for (std::size_t at = kind.find(smart); at != std::string::npos; at = kind.find(smart, at)) {
                kind.erase(at, smart.size());
            }
        }
        text += " \u00B7 " + kind + suffix;
    }
    return text;
}

std::string explorerResultCountText(const ExplorerStatusInput& in) {
    const int r = in.soundRows;
    if (!in.query.empty()) {
        if (in.pending) {
            return in.displayedRows == 0 ? "Searching\u2026" : "Updating\u2026";
        }
        if (r == 0) {
            return "No match";
        }
        if (noCloseMatch(in)) {
            return "No close match \u00B7 " + formatDecimal(r) + " similar";
        }
        // Without a match count the rows cannot be split into matches and similar ones, so all of
        // them count as results.
        if (!in.rowsPresent || !in.matchCount) {
            return formatDecimal(r) + (r == 1 ? " result" : " results");
        }
        const int m = *in.matchCount;
        std::string text = formatDecimal(m) + (m == 1 ? " match" : " matches");
        // With 12 sound rows and 3 matches this adds "9 more to try"; with 12 matches nothing is
        // added.
        if (m < r) {
            text += " \u00B7 " + formatDecimal(r - m) + " more to try";
        }
        return text;
    }
    if (in.pending) {
        return "Preparing\u2026";
    }
    return formatDecimal(r) + (in.displayedRows == 1 ? " sound" : " sounds");
}

bool explorerResultCountHidden(const ExplorerStatusInput& in) {
    return in.query.empty() && !in.pending && in.filter == "all";
}

ExplorerEmptyTexts explorerEmptyTexts(const ExplorerStatusInput& in) {
    ExplorerEmptyTexts texts;
    // The texts below are filled in even when `shown` is false, for instance while a search is
    // pending.
    texts.shown = in.displayedRows == 0 && !in.pending;
    texts.action = in.libraryEmpty ? "Add sounds" : "All sounds";
    const bool q = !in.query.empty();
    if (in.filter.starts_with("similar:")) {
        texts.title = in.similarLoading ? "Finding similar sounds\u2026" : "No close matches";
        texts.detail =
            in.anyAnalysed
                ? in.similarStatus
                : "Index your audio to find matches by sound content. Filename search remains available.";
    } else if (in.searchStatus.starts_with("Could not search:")) {
        texts.title = "Search could not finish";
        texts.detail = in.searchStatus;
    } else if (in.libraryEmpty) {
        // Tested before the query, so a search in an empty library asks for sounds instead of
        // suggesting another word.
        texts.title = "Your sound library starts here";
        texts.detail = "Choose a source folder in the sidebar, or use Add sounds to import audio.";
    } else if (!q && in.pending) {
        texts.title = "Preparing sounds\u2026";
        texts.detail = "Filtering and sorting your library.";
    } else if (q && in.pending) {
        texts.title = "Searching sounds\u2026";
        texts.detail = queryHint(in);
    } else if (q && !in.nameKind && in.searchStatus.starts_with("Preparing")) {
        // A description search whose status still starts with "Preparing" is not finished, so it
        // must not be reported as having no matches.
        texts.title = "Preparing description matches\u2026";
        texts.detail = queryHint(in);
    } else if (q) {
        texts.title = noMatchesMessage(in.query, in.nameKind);
        texts.detail = queryHint(in);
    } else if (in.filter == "favorites") {
        texts.title = "No favorites yet";
        texts.detail = "Use the star beside a sound to keep it here.";
    } else if (in.filter == "recent") {
        texts.title = "Your recent previews appear here";
        texts.detail = "Preview a sound from All sounds to begin.";
    } else if (in.filter == "selected") {
        texts.title = "No sounds selected";
        texts.detail = "Select sounds in All sounds. Hold Ctrl to add more or Shift for a range.";
    } else {
        texts.title = "No sounds in this view";
        texts.detail = "Clear the filter to return to your library.";
    }
    return texts;
}

} // namespace zav
