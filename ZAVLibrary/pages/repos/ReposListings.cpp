/*
 * Reads the Downloads folder into records plus a JSON signature, and words the count and empty
 * texts. A reading passes through makeDownloadListing(), whose signature downloadListingChanged()
 * later compares with the shown one. Nothing is kept between calls.
 */
#include "pages/repos/ReposListings.h"

#include "platform/NumberFormat.h"
#include "storage/library/LibraryPaths.h"
#include "storage/library/LibraryStore.h"

#include <nlohmann/json.hpp>

namespace zav {

ReposDownloadListing makeDownloadListing(std::vector<DownloadRecord> records) {
    ReposDownloadListing listing;
    nlohmann::json array = nlohmann::json::array();
    for (const DownloadRecord& record : records) {
        array.push_back(nlohmann::json(record.toJSON())); // plain objects keep their keys sorted
    }
    // dump() throws on text that is not UTF-8; the records are still listed, only without a
    // signature.
    try {
        listing.signature = array.dump();
    } catch (const nlohmann::json::exception&) {
        listing.signature.reset();
    }
    // Moved only now, because the loop above still reads the records.
    listing.records = std::move(records);
    return listing;
}

ReposDownloadListing readDownloadListing(const std::filesystem::path& root) {
    const std::filesystem::path downloads = root / LibraryStore::kDownloadsFolderName;
    if (!libraryPaths::resolvesWithin(downloads, root, false)) {
        // Gives the signature "[]" rather than none, so two empty readings of the same revision
        // count as unchanged.
        return makeDownloadListing({});
    }
    return makeDownloadListing(LibraryStore::listDownloads(downloads));
}

bool downloadListingChanged(const std::optional<std::string>& shown, std::int64_t shownRevision,
                            const std::optional<std::string>& next, std::int64_t nextRevision) {
    // Two missing signatures would compare equal, hence the separate test of `next`.
    return !next || shown != next || shownRevision != nextRevision;
}

std::string downloadCountText(std::size_t count) {
    return std::to_string(count) + (count == 1 ? " download" : " downloads") + " · saved in your library";
}

std::string cloudCountText(bool connected, const std::string& label, std::size_t count) {
    if (!connected) {
        return "No folder connected";
    }
    return (label.empty() ? std::string("Connected folder") : label) + " · " +
           formatCounted(static_cast<std::int64_t>(count), "sound", "sounds");
}

std::string cloudEmptyText(bool connected) {
    return connected ? "No supported sounds in this folder." : "Connect a folder to browse its sounds.";
}

} // namespace zav
