// The library store's downloads inbox: the "Downloads" folder, renaming and trashing downloads together
// with their provenance sidecars, writing sidecars, and the credits report.

#include "platform/AtomicFile.h"
#include "platform/DateText.h"
#include "platform/Diagnostics.h"
#include "platform/ThreadPool.h"
#include "platform/Trash.h"
#include "platform/Utf8.h"
#include "storage/files/LibraryFileCopy.h"
#include "storage/library/LibraryPaths.h"
#include "storage/library/LibraryStore.h"
#include "storage/files/Provenance.h"

#include <ctime>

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

// The sidecar beside `download` when it exists and belongs to it: a record naming another file of the
// same stem (Rain.wav and Rain.mp3 share "Rain.provenance.json") is left alone. With `acceptUnreadable`,
// a sidecar that cannot be decoded counts as this download's.
std::optional<fs::path> ownSidecar(const fs::path& download, bool acceptUnreadable) {
    const fs::path sidecar = download.parent_path() / Provenance::sidecarName(download.filename().string());
    std::error_code error;
    if (!fs::is_regular_file(fs::symlink_status(sidecar, error))) {
        return std::nullopt;
    }
    std::optional<Provenance> record;
    try {
        record = Provenance::decode(readFile(sidecar));
    } catch (const std::exception&) {
        record.reset();
    }
    if (!record) {
        return acceptUnreadable ? std::optional<fs::path>(sidecar) : std::nullopt;
    }
    if (record->file != download.filename().string()) {
        return std::nullopt;
    }
    return sidecar;
}

// Moves a sidecar that could not stay with its sound out of the way, so that a later download of the same
// name cannot show this record's licence: renamed beside itself to "<stem>.provenance.orphaned.json" (" 2",
// " 3"… on a clash; no download's sidecar name ends like that), removed when even that fails. Logged
// either way, with `why`.
void setSidecarAside(const fs::path& sidecar, std::string_view why) {
    const std::string name = sidecar.filename().string();
    constexpr std::string_view kSuffix = ".provenance.json";
    const std::string stem =
        name.ends_with(kSuffix) ? name.substr(0, name.size() - kSuffix.size()) : fs::path(name).stem().string();
    std::string problem;
    for (int k = 1; k <= kMostCandidates; ++k) {
        const std::string aside =
            stem + ".provenance.orphaned" + (k > 1 ? " " + std::to_string(k) : std::string()) + ".json";
        try {
            if (!moveFileNoReplace(sidecar, sidecar.parent_path() / aside)) {
                continue;
            }
            logDiagnostic("download sidecar set aside: " + name + " is now " + aside + " (" + std::string(why) +
                              ")",
                          false);
            return;
        } catch (const std::exception& error) {
            problem = error.what();
            break;
        }
    }
    std::error_code removeError;
    const bool removed = fs::remove(sidecar, removeError);
    logDiagnostic("download sidecar " + name + (removed ? " removed" : " left in place") + " (" +
                      std::string(why) + "; it could not be set aside: " + problem + ")",
                  false);
}

bool isSeparator(char32_t c) {
    switch (c) {
    case '/':
    case ':':
    case '\\':
    case '?':
    case '%':
    case '*':
    case '|':
    case '"':
    case '<':
    case '>':
    case '#':
        return true;
    default:
        return c < 0x20 || (c >= 0x7F && c < 0xA0) || c == 0x2028 || c == 0x2029;
    }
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
    const fs::path downloads = root / kDownloadsFolderName;
    const auto slash = name.rfind('/');
    const std::string_view last = slash == std::string_view::npos ? name : name.substr(slash + 1);
    const auto file = resolvesWithin(downloads, root, false) ? fileInside(downloads, last) : std::nullopt;
    if (!file || last.empty() || !isPresent(*file) || fs::is_directory(*file)) {
        throw LibraryStoreError(LibraryStoreError::Code::downloadMissing);
    }
    return *file;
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
    fs::path file;
    {
        const FolderAccessScope scope = accessSourceRoot();
        file = downloadFileURL(scope.folder(), fileName);
    }
    const std::string extension = file.extension().string();
    const auto name = cleanDownloadName(newName);
    if (!name) {
        throw LibraryStoreError(LibraryStoreError::Code::unusableName);
    }
    const auto sidecar = ownSidecar(file, false);
    const fs::path folder = file.parent_path();
    for (int k = 1; k <= kMostCandidates; ++k) {
        const std::string candidate = *name + (k > 1 ? " " + std::to_string(k) : std::string()) + extension;
        if (!moveFileNoReplace(file, folder / candidate)) {
            continue;
        }
        // The sidecar follows, so the download keeps its licence; a failure here leaves the sound renamed.
        if (sidecar) {
            const fs::path moved = folder / Provenance::sidecarName(candidate);
            try {
                if (moveFileNoReplace(*sidecar, moved)) {
                    if (auto record = Provenance::decode(readFile(moved))) {
                        record->file = candidate;
                        writeFileAtomically(moved, record->encode());
                    }
                } else {
                    setSidecarAside(*sidecar, "its new name " + Provenance::sidecarName(candidate) + " is taken");
                }
            } catch (const std::exception& error) {
                // The sound's rename stands; its record must not stay under the old name.
                if (isPresent(*sidecar)) {
                    setSidecarAside(*sidecar, error.what());
                }
            }
        }
        return candidate;
    }
    throw fs::filesystem_error("no free name for the download", file,
                               std::make_error_code(std::errc::file_exists));
}

void LibraryStore::trashDownload(std::string_view fileName) {
    fs::path file;
    {
        const FolderAccessScope scope = accessSourceRoot();
        file = downloadFileURL(scope.folder(), fileName);
    }
    const auto sidecar = ownSidecar(file, true);
    // The sound first: when it cannot go, its sidecar stays with it.
    moveToTrash(file);
    if (sidecar) {
        try {
            if (sidecarTrashOverride) {
                sidecarTrashOverride(*sidecar);
            } else {
                moveToTrash(*sidecar);
            }
        } catch (const std::exception& error) {
            // The sound is in the Trash; left under its name, the record would describe the next
            // download of that name.
            setSidecarAside(*sidecar, std::string("it could not go to the Trash: ") + error.what());
        }
    }
}

void LibraryStore::writeProvenance(const Provenance& record) {
    fs::path file;
    {
        const FolderAccessScope scope = accessSourceRoot();
        file = downloadFileURL(scope.folder(), record.file);
    }
    const fs::path sidecar = file.parent_path() / Provenance::sidecarName(file.filename().string());
    std::error_code error;
    if (fs::is_symlink(fs::symlink_status(sidecar, error))) {
        notPermitted(sidecar); // writing through it could change a file outside the library
    }
    writeFileAtomically(sidecar, record.encode());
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
