// The library store's downloads inbox: the "Downloads" folder, renaming and trashing downloads together
// with their provenance sidecars, writing sidecars, and the credits report.

#include "platform/AtomicFile.h"
#include "platform/DateText.h"
#include "platform/Diagnostics.h"
#include "platform/FileNameCharacters.h"
#include "platform/FolderDescriptor.h"
#include "platform/ThreadPool.h"
#include "platform/Trash.h"
#include "platform/Utf8.h"
#include "storage/files/LibraryFileCopy.h"
#include "storage/library/LibraryPaths.h"
#include "storage/library/LibraryStore.h"
#include "storage/files/Provenance.h"

#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zav {
namespace {

namespace fs = std::filesystem;
using libraryPaths::resolvesWithin;

constexpr std::size_t kMostNameCharacters = 80;
constexpr std::size_t kMostNameBytes = 240; // leaves room for " <n>.<ext>" in a 255-byte file name
using libraryPaths::kMostCandidates;

using libraryPaths::notPermitted;

bool isPresent(const fs::path& path) {
    std::error_code error;
    return fs::exists(fs::symlink_status(path, error));
}

// A download found beneath the library folder: its folder held open (no link on the way), its name in
// that folder, and the path it had when found (for errors and for callers that show it).
struct OpenDownload {
    FolderDescriptor folder;
    std::string name;
    fs::path shown;

    fs::path shownSibling(const std::string& sibling) const { return shown.parent_path() / sibling; }
};

// The download named by the last path component of `name` in root/"Downloads"; code 2 when the
// Downloads folder or any folder above it inside the library is a link, or the name is not a regular
// file there (a link is not followed).
OpenDownload openDownload(const fs::path& root, std::string_view name) {
    const auto slash = name.rfind('/');
    const std::string last(slash == std::string_view::npos ? name : name.substr(slash + 1));
    std::error_code error;
    const FolderDescriptor rootFolder = openFolder(root, error);
    FolderDescriptor folder = rootFolder
                                  ? openFolderBeneath(rootFolder.get(), LibraryStore::kDownloadsFolderName, error)
                                  : FolderDescriptor();
    struct stat info {};
    if (!folder || last.empty() || last == "." || last == ".." ||
        ::fstatat(folder.get(), last.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode)) {
        throw LibraryStoreError(LibraryStoreError::Code::downloadMissing);
    }
    return {std::move(folder), last, root / LibraryStore::kDownloadsFolderName / last};
}

bool isRegularFileAt(int folder, const std::string& name) {
    struct stat info {};
    return ::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode);
}

// The name of the sidecar beside `download` when it exists and belongs to it: a record naming another
// file of the same stem (Rain.wav and Rain.mp3 share "Rain.provenance.json") is left alone. With
// `acceptUnreadable`, a sidecar that cannot be decoded counts as this download's.
std::optional<std::string> ownSidecar(const OpenDownload& download, bool acceptUnreadable) {
    const std::string sidecar = Provenance::sidecarName(download.name);
    if (!isRegularFileAt(download.folder.get(), sidecar)) {
        return std::nullopt;
    }
    std::optional<Provenance> record;
    try {
        record = Provenance::decode(readFileAt(download.folder.get(), sidecar, download.shownSibling(sidecar)));
    } catch (const std::exception&) {
        record.reset();
    }
    if (!record) {
        return acceptUnreadable ? std::optional<std::string>(sidecar) : std::nullopt;
    }
    if (record->file != download.name) {
        return std::nullopt;
    }
    return sidecar;
}

// Moves a sidecar that could not stay with its sound out of the way, so that a later download of the same
// name cannot show this record's licence: renamed beside itself to "<stem>.provenance.orphaned.json" (" 2",
// " 3"… on a clash; no download's sidecar name ends like that), removed when even that fails. Logged
// either way, with `why`.
void setSidecarAside(const OpenDownload& download, const std::string& sidecar, std::string_view why) {
    constexpr std::string_view kSuffix = ".provenance.json";
    const std::string stem = sidecar.ends_with(kSuffix) ? sidecar.substr(0, sidecar.size() - kSuffix.size())
                                                        : fs::path(sidecar).stem().string();
    const int folder = download.folder.get();
    std::string problem;
    for (int k = 1; k <= kMostCandidates; ++k) {
        const std::string aside =
            stem + ".provenance.orphaned" + (k > 1 ? " " + std::to_string(k) : std::string()) + ".json";
        try {
            if (!moveFileNoReplaceAt(folder, sidecar, folder, aside, download.shownSibling(sidecar),
                                     download.shownSibling(aside))) {
                continue;
            }
            logDiagnostic("download sidecar set aside: " + sidecar + " is now " + aside + " (" +
                              std::string(why) + ")",
                          false);
            return;
        } catch (const std::exception& error) {
            problem = error.what();
            break;
        }
    }
    const bool removed = ::unlinkat(folder, sidecar.c_str(), 0) == 0;
    logDiagnostic("download sidecar " + sidecar + (removed ? " removed" : " left in place") + " (" +
                      std::string(why) + "; it could not be set aside: " + problem + ")",
                  false);
}

bool isSeparator(char32_t c) {
    return isForbiddenFileNameMark(c) || c == '#' || c < 0x20 || (c >= 0x7F && c < 0xA0) || c == 0x2028 ||
           c == 0x2029;
}

bool isBlankOrLineBreak(char32_t c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f' || c == 0x85 ||
           c == 0xA0 || c == 0x2028 || c == 0x2029 || c == 0x3000 || (c >= 0x2000 && c <= 0x200A);
}

// A Downloads folder that leads out of the library is not listed.
Task<std::vector<DownloadRecord>> listInBackground(fs::path downloads, fs::path root) {
    co_return resolvesWithin(downloads, root, false) ? LibraryStore::listDownloads(downloads)
                                                     : std::vector<DownloadRecord>{};
}

} // namespace

fs::path LibraryStore::makeDownloadsFolder(const fs::path& root) {
    const fs::path folder = root / kDownloadsFolderName;
    if (isPresent(folder) && !resolvesWithin(folder, root, false)) {
        notPermitted(folder);
    }
    fs::create_directories(folder);
    return folder;
}

fs::path LibraryStore::downloadFileURL(const fs::path& root, std::string_view name) {
    return openDownload(root, name).shown;
}

Task<std::vector<DownloadRecord>> LibraryStore::loadDownloads() {
    FolderAccessScope scope;
    try {
        scope = accessSourceRoot();
    } catch (const LibraryStoreError&) {
        co_return std::vector<DownloadRecord>{};
    }
    const fs::path downloads = scope.folder() / kDownloadsFolderName;
    const std::stop_token token = co_await currentStopToken();
    std::vector<DownloadRecord> rows;
    try {
        rows = co_await spawn(services_.pool->executor(TaskPriority::utility),
                              listInBackground(downloads, scope.folder()), token);
    } catch (const std::exception&) {
        rows.clear();
    }
    scope.end();
    co_return rows;
}

std::optional<std::string> LibraryStore::cleanDownloadName(std::string_view newName) {
    std::vector<std::pair<char32_t, std::string_view>> characters;
    for (std::size_t i = 0; i < newName.size();) {
        char32_t value = 0;
        const std::size_t length = utf8SequenceAt(newName, i, value);
        if (length == 0) {
            return std::nullopt; // not UTF-8: no name can be made of it safely
        }
        characters.emplace_back(value, newName.substr(i, length));
        i += length;
    }
    std::size_t first = 0;
    std::size_t last = characters.size();
    while (first < last && isBlankOrLineBreak(characters[first].first)) {
        ++first;
    }
    while (last > first && isBlankOrLineBreak(characters[last - 1].first)) {
        --last;
    }
    std::vector<std::string> pieces(1);
    for (std::size_t i = first; i < last; ++i) {
        if (isSeparator(characters[i].first)) {
            pieces.emplace_back();
        } else {
            pieces.back() += characters[i].second;
        }
    }
    std::string joined;
    for (const std::string& piece : pieces) {
        if (!piece.empty()) {
            joined += (joined.empty() ? "" : "-") + piece;
        }
    }
    // A leading dot would hide the download from the library (and ".." is no name at all).
    const auto visible = joined.find_first_not_of('.');
    joined.erase(0, visible == std::string::npos ? joined.size() : visible);
    if (joined.empty()) {
        return std::nullopt;
    }
    // The first 80 characters, and never more bytes than a file name can hold.
    std::string cut;
    std::size_t count = 0;
    for (std::size_t i = 0; i < joined.size() && count < kMostNameCharacters;) {
        char32_t value = 0;
        const std::size_t length = utf8SequenceAt(joined, i, value);
        if (cut.size() + length > kMostNameBytes) {
            break;
        }
        cut.append(joined, i, length);
        i += length;
        ++count;
    }
    return cut;
}

std::string LibraryStore::setDownloadName(std::string_view fileName, std::string_view newName) {
    OpenDownload file;
    {
        const FolderAccessScope scope = accessSourceRoot();
        file = openDownload(scope.folder(), fileName);
    }
    const std::string extension = fs::path(file.name).extension().string();
    const auto name = cleanDownloadName(newName);
    if (!name) {
        throw LibraryStoreError(LibraryStoreError::Code::unusableName);
    }
    if (downloadCheckedHook) {
        downloadCheckedHook(file.shown);
    }
    // Everything below works on names inside the folder that was checked, through its descriptor.
    const int folder = file.folder.get();
    const auto sidecar = ownSidecar(file, false);
    for (int k = 1; k <= kMostCandidates; ++k) {
        const std::string candidate = *name + (k > 1 ? " " + std::to_string(k) : std::string()) + extension;
        if (!moveFileNoReplaceAt(folder, file.name, folder, candidate, file.shown, file.shownSibling(candidate))) {
            continue;
        }
        // The sidecar follows, so the download keeps its licence; a failure here leaves the sound renamed.
        if (sidecar) {
            const std::string moved = Provenance::sidecarName(candidate);
            try {
                if (moveFileNoReplaceAt(folder, *sidecar, folder, moved, file.shownSibling(*sidecar),
                                        file.shownSibling(moved))) {
                    if (auto record = Provenance::decode(readFileAt(folder, moved, file.shownSibling(moved)))) {
                        record->file = candidate;
                        writeFileAtomicallyAt(folder, moved, record->encode(), file.shownSibling(moved));
                    }
                } else {
                    setSidecarAside(file, *sidecar, "its new name " + moved + " is taken");
                }
            } catch (const std::exception& error) {
                // The sound's rename stands; its record must not stay under the old name.
                if (isRegularFileAt(folder, *sidecar)) {
                    setSidecarAside(file, *sidecar, error.what());
                }
            }
        }
        return candidate;
    }
    throw fs::filesystem_error("no free name for the download", file.shown,
                               std::make_error_code(std::errc::file_exists));
}

void LibraryStore::trashDownload(std::string_view fileName) {
    OpenDownload file;
    {
        const FolderAccessScope scope = accessSourceRoot();
        file = openDownload(scope.folder(), fileName);
    }
    if (downloadCheckedHook) {
        downloadCheckedHook(file.shown);
    }
    const auto sidecar = ownSidecar(file, true);
    // The sound first: when it cannot go, its sidecar stays with it.
    moveToTrashAt(file.folder.get(), file.name);
    if (sidecar) {
        try {
            if (sidecarTrashOverride) {
                sidecarTrashOverride(file.shownSibling(*sidecar));
            } else {
                moveToTrashAt(file.folder.get(), *sidecar);
            }
        } catch (const std::exception& error) {
            // The sound is in the Trash; left under its name, the record would describe the next
            // download of that name.
            setSidecarAside(file, *sidecar, std::string("it could not go to the Trash: ") + error.what());
        }
    }
}

void LibraryStore::writeProvenance(const Provenance& record) {
    OpenDownload file;
    {
        const FolderAccessScope scope = accessSourceRoot();
        file = openDownload(scope.folder(), record.file);
    }
    if (downloadCheckedHook) {
        downloadCheckedHook(file.shown);
    }
    const std::string sidecar = Provenance::sidecarName(file.name);
    struct stat info {};
    if (::fstatat(file.folder.get(), sidecar.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode)) {
        notPermitted(file.shownSibling(sidecar)); // a link there would name a file outside the library
    }
    writeFileAtomicallyAt(file.folder.get(), sidecar, record.encode(), file.shownSibling(sidecar));
}

std::string LibraryStore::creditsReport() {
    std::vector<DownloadRecord> rows;
    {
        const FolderAccessScope scope = accessSourceRoot();
        const fs::path downloads = scope.folder() / kDownloadsFolderName;
        if (resolvesWithin(downloads, scope.folder(), false)) {
            rows = listDownloads(downloads);
        }
    }
    return creditsReport(rows, utcTimestampNow());
}

std::string LibraryStore::creditsReport(const std::vector<DownloadRecord>& rows, std::string_view generated) {
    std::vector<const DownloadRecord*> attribution;
    std::vector<const DownloadRecord*> nonCommercial;
    std::vector<const DownloadRecord*> unrecorded;
    for (const DownloadRecord& row : rows) {
        if (!row.provenance) {
            unrecorded.push_back(&row);
            continue;
        }
        const std::string& licence = row.provenance->licenseName;
        if (licence == "CC-BY" || licence == "CC-BY-NC" || licence == "Sampling+") {
            attribution.push_back(&row);
        }
        if (licence == "CC-BY-NC") {
            nonCommercial.push_back(&row);
        }
    }
    std::vector<std::string> lines;
    lines.emplace_back("ZAV Vorlek — sound credits");
    lines.push_back("Generated " + std::string(generated));
    lines.emplace_back();
    lines.push_back(std::to_string(rows.size()) + " downloaded sound(s) on record.");
    lines.emplace_back();
    lines.push_back("ATTRIBUTION REQUIRED (" + std::to_string(attribution.size()) + ")");
    for (const DownloadRecord* row : attribution) {
        lines.push_back("  • " + row->provenance->creditLine());
    }
    if (attribution.empty()) {
        lines.emplace_back("  none");
    }
    lines.emplace_back();
    lines.push_back("NON-COMMERCIAL ONLY (" + std::to_string(nonCommercial.size()) + ")");
    if (nonCommercial.empty()) {
        lines.emplace_back("  none");
    } else {
        for (const DownloadRecord* row : nonCommercial) {
            lines.push_back("  • " + row->provenance->creditLine());
        }
        lines.emplace_back();
        lines.emplace_back("  These licences forbid commercial use. Do not place them in");
        lines.emplace_back("  client work, advertising, or anything you are paid for.");
    }
    lines.emplace_back();
    lines.push_back("NO RECORDED LICENCE (" + std::to_string(unrecorded.size()) + ")");
    if (unrecorded.empty()) {
        lines.emplace_back("  none");
    } else {
        lines.emplace_back("  Downloaded from a pasted link, so the terms are unknown.");
        lines.emplace_back("  Clear these before commercial use:");
        for (const DownloadRecord* row : unrecorded) {
            lines.push_back("  • " + row->name);
        }
    }
    lines.emplace_back();
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        text += (i == 0 ? "" : "\n") + lines[i];
    }
    return text;
}

} // namespace zav
