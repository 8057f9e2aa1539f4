#pragma once

#include "repository/CloudStore.h"
#include "storage/files/Provenance.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// What the repository page lists: a reading of the library's Downloads folder with the signature that
// tells a changed listing from the shown one, a ready listing of the cloud folder, and the workspaces'
// count texts. Plain values; the readings run on any thread.
namespace zav {

struct ReposDownloadListing {
    std::vector<DownloadRecord> records;
    // The records as JSON with sorted keys; none when they cannot be encoded (a name that is not UTF-8).
    std::optional<std::string> signature;
};

// The listing of `records` with its signature.
ReposDownloadListing makeDownloadListing(std::vector<DownloadRecord> records);

// Reads the Downloads folder of the open library folder `root`: empty when there is none, when it is no
// folder, or when it leads out of the library (a link). Blocks for the whole reading.
ReposDownloadListing readDownloadListing(const std::filesystem::path& root);

// Whether a new listing differs from the shown one: its signature or its revision changed. A listing
// without a signature always counts as changed, so names that cannot be encoded never hide a change.
bool downloadListingChanged(const std::optional<std::string>& shown, std::int64_t shownRevision,
                            const std::optional<std::string>& next, std::int64_t nextRevision);

// "<n> downloads · saved in your library", n in plain digits ("1 download · saved in your library").
std::string downloadCountText(std::size_t count);

// A listing of the cloud folder as a ready provider gives it.
struct ReposCloudListing {
    std::vector<CloudStore::Entry> entries;
    bool connected = false;
    std::string label;
};

// Connected: the label ("Connected folder" when empty), " · ", the count in the decimal style, " sound" or
// " sounds"; else "No folder connected".
std::string cloudCountText(bool connected, const std::string& label, std::size_t count);
// The empty text of the cloud list.
std::string cloudEmptyText(bool connected);

} // namespace zav
