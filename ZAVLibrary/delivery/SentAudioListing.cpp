// The sent-audio store's listing, removal and cleanup.
#include "delivery/NativeSentAudioStore.h"
#include "delivery/SentAudioPaths.h"
#include "platform/StateFiles.h"

#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>
#include <unordered_set>

namespace zav {
namespace {

using Date = NativeSentRecord::Date;

constexpr std::array<std::string_view, 5> kListedExtensions = {"wav", "aif", "aiff", "mp3", "m4a"};

struct FileFacts {
    // The defaults stand for facts the file system did not supply: an unknown type counts as not
    // regular, an unknown size as 0, and a missing creation time stays none.
    bool regular = false;
    std::int64_t size = 0;
    std::optional<Date> created;
};

// A file still being written beside a copy, which is no copy itself: a Sound FX render's "<UUID>.wav" and
// a prepared copy's ".preparing-<UUID>.wav" (a copy's name always carries more than a UUID).
bool isRenderTemporary(const std::filesystem::path& file) {
    // Only the stem is tested, so the extension plays no part. The leading dot belongs to the
    // stem: ".preparing-X.wav" has the stem ".preparing-X", and "X" is what must be a UUID.
    constexpr std::string_view preparing = ".preparing-";
    const std::string stem = file.stem().string();
    const std::string_view uuid = std::string_view(stem).starts_with(preparing)
                                      ? std::string_view(stem).substr(preparing.size())
                                      : std::string_view(stem);
    return isUpperCaseUuidText(uuid);
}

// What the file is, without following a link at its place; none when it cannot be read.
std::optional<FileFacts> readFacts(const std::filesystem::path& file) {
    struct statx facts {};
    if (::statx(AT_FDCWD, file.c_str(), AT_SYMLINK_NOFOLLOW, STATX_TYPE | STATX_SIZE | STATX_BTIME, &facts) !=
        0) {
        return std::nullopt;
    }
    FileFacts result;
    // A successful call may still fill in fewer fields than asked for; `stx_mask` tells which ones
    // hold a value, so each is checked before use. Birth time in particular is not recorded by
    // every file system.
    result.regular = (facts.stx_mask & STATX_TYPE) && S_ISREG(facts.stx_mode);
    result.size = (facts.stx_mask & STATX_SIZE) ? static_cast<std::int64_t>(facts.stx_size) : 0;
    if (facts.stx_mask & STATX_BTIME) {
        result.created = Date(
            std::chrono::duration_cast<Date::duration>(std::chrono::seconds(facts.stx_btime.tv_sec) +
                                                       std::chrono::nanoseconds(facts.stx_btime.tv_nsec)));
    }
    return result;
}

bool isListedExtension(const std::filesystem::path& file) {
    std::string extension = file.extension().string();
    if (extension.empty()) {
        return false;
    }
    // The dot goes and ASCII capitals are folded, so "Rain.WAV" matches "wav". A file named just
    // ".wav" has no extension by the library's rules and was turned away above.
    extension.erase(0, 1);
    std::transform(extension.begin(), extension.end(), extension.begin(), [](unsigned char c) {
        return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    });
    return std::find(kListedExtensions.begin(), kListedExtensions.end(), extension) !=
           kListedExtensions.end();
}

bool existsFollowingLinks(const std::filesystem::path& file) {
    // A link whose target is gone counts as absent here, and so does a place that cannot be
    // examined.
    std::error_code error;
    return std::filesystem::exists(file, error);
}

bool existsHere(const std::filesystem::path& file) {
    // Looks at the link itself, so a dangling link still counts as present and `remove` can trash
    // it.
    std::error_code error;
    return std::filesystem::exists(std::filesystem::symlink_status(file, error));
}

} // namespace

std::vector<NativeSentAudioStore::Entry> NativeSentAudioStore::entries() const {
    // The listing's `missing` paths are dropped here; reading the entries changes no records.
    return list(directory_, records_).entries;
}

// Works from its arguments and the disk in two passes. The first pairs each record with its file;
// the second walks the two known folders for audio files that no record claims and gives them
// records made up on the spot. The last field of an entry tells the two apart: false for a
// recorded file, true for a found one.
NativeSentAudioStore::Listing NativeSentAudioStore::list(const std::filesystem::path& directory,
                                                         const std::vector<NativeSentRecord>& records) {
    const InsideFolder inside(directory);
    Listing listing;
    std::vector<Entry>& listed = listing.entries;
    std::unordered_set<std::string> recorded;
    for (const NativeSentRecord& record : records) {
        // A record is listed only when its own place holds a regular file (not a link), so the file is
        // read first and its path is then resolved without looking at the last component again.
        const std::optional<InsideFolder::RecordFile> unchecked = inside.resolveRecord(record.path, true);
        if (!unchecked) {
            listing.missing.push_back(record.path);
            continue;
        }
        const std::optional<FileFacts> facts = readFacts(unchecked->file);
        // Something that exists but is no regular file, such as a folder or a link to a file
        // inside the store, ends up neither listed nor missing. `recordFile` resolves the path
        // again because the first look assumed that its last component was no link.
        if (!facts || !facts->regular) {
            // Gone as `pruneMissing` decides: no usable path, or nothing there with links followed.
            const std::optional<std::filesystem::path> file = inside.recordFile(record.path);
            if (!file || !existsFollowingLinks(*file)) {
                listing.missing.push_back(record.path);
            }
            continue;
        }
        const std::optional<InsideFolder::RecordFile>& file = unchecked;
        listed.push_back({record, file->file, facts->size, false});
        // Both spellings are kept so that the second pass does not list the file again. If "Old"
        // links to "Sent Audio", the record "Old/a.wav" resolves to "Sent Audio/a.wav", which is
        // the name the walk will produce.
        recorded.insert(record.path);
        recorded.insert(file->relative);
    }
    for (const std::string_view folderName : {kSentAudioFolder, kEditorTransfersFolder}) {
        const std::filesystem::path folder = directory / folderName;
        // The folder's own place inside the store, links resolved once; a folder that leads out is skipped.
        const std::optional<std::string> folderPath = inside.relativePath(folder);
        if (!folderPath) {
            continue;
        }
        std::error_code error;
        // The walk starts from the resolved folder so that its text is an exact prefix of each
        // path found. A folder that does not exist passes this step and then fails to open, which
        // leaves the loop below without a turn.
        const std::filesystem::path resolvedFolder = std::filesystem::weakly_canonical(folder, error);
        if (error) {
            continue;
        }
        std::filesystem::recursive_directory_iterator it(resolvedFolder, error);
        for (; !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
            const std::filesystem::path& file = it->path();
            std::error_code statusError;
            // `is_regular_file` follows links, so a link to an audio file would pass without the
            // separate link test. Folders are skipped as entries, yet the iterator still descends
            // into them; linked folders it does not enter.
            if (!it->is_regular_file(statusError) || it->is_symlink(statusError) ||
                !isListedExtension(file) || isRenderTemporary(file)) {
                continue;
            }
            // Every path the iterator gives begins with the folder it started from.
            const std::string relative = *folderPath + file.string().substr(resolvedFolder.string().size());
            if (recorded.contains(relative)) {
                continue;
            }
            const std::optional<FileFacts> facts = readFacts(file);
            if (!facts || !facts->regular) {
                continue;
            }
            NativeSentRecord record;
            record.path = relative;
            record.title = file.stem().string();
            record.edit = folderName == kSentAudioFolder ? "Made by an earlier version" : "";
            // Without a birth time the earliest date is used, which puts the file at the end of
            // the list.
            record.created = facts->created.value_or(Date::min());
            record.lastUsed = record.created;
            listed.push_back({std::move(record), directory / relative, facts->size, true});
        }
    }
    // Newest use first. The sort is stable, so entries with equal dates keep the order of the
    // passes, recorded ones before found ones.
    std::stable_sort(listed.begin(), listed.end(),
                     [](const Entry& a, const Entry& b) { return a.record.lastUsed > b.record.lastUsed; });
    return listing;
}

// Returns the files that were not removed: those outside the store and those whose trashing threw.
// The caller gets a normal return even when some fail, and the other files are still handled.
std::vector<std::filesystem::path>
NativeSentAudioStore::remove(const std::vector<std::filesystem::path>& files) {
    const InsideFolder inside(directory_);
    std::vector<std::filesystem::path> kept;
    for (const std::filesystem::path& file : files) {
        const std::optional<std::string> relative = inside.relativePath(file);
        if (!relative) {
            // Only the store's own files are ever trashed.
            kept.push_back(file);
            continue;
        }
        // A file that is already gone skips the trash but still loses its record, and counts as
        // removed.
        if (existsHere(file)) {
            try {
                trash_(file);
            } catch (const std::exception&) {
                kept.push_back(file);
                continue;
            }
        }
        // Runs only after the trash call succeeded, so a file that stays also keeps its record.
        // The comparison uses the resolved relative path, worked out before the file moved.
        std::erase_if(records_, [&](const NativeSentRecord& record) { return record.path == *relative; });
        // A transfer folder of one send goes once nothing but hidden and FCPXML files is left in it.
        const std::filesystem::path transfer = file.parent_path();
        const std::optional<std::string> transferPath = inside.relativePath(transfer);
        const std::string transfersPrefix = std::string(kEditorTransfersFolder) + "/";
        // Only a direct child of the transfers folder qualifies. "Editor Transfers/A" passes;
        // "Editor Transfers/A/B" has a second slash, and "Editor Transfers" itself lacks the
        // prefix's slash, so neither is trashed.
        if (!transferPath || !transferPath->starts_with(transfersPrefix) ||
            transferPath->find('/', transfersPrefix.size()) != std::string::npos) {
            continue;
        }
        std::error_code error;
        bool onlyLeftovers = true;
        std::filesystem::directory_iterator it(transfer, error);
        for (; !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
            const std::string name = it->path().filename().string();
            if (!name.starts_with('.') && !name.ends_with(".fcpxml")) {
                onlyLeftovers = false;
                break;
            }
        }
        // A folder that could not be read to its end is left alone. With two sounds in one
        // transfer folder, the first removal still finds the second and the folder goes with the
        // last of them.
        if (!error && onlyLeftovers) {
            try {
                trash_(transfer);
            } catch (const std::exception&) {
                // The folder stays; its files are gone already.
            }
        }
    }
    // One save covers the whole batch, after all records have been erased.
    save();
    return kept;
}

int NativeSentAudioStore::expireCopies(NativeCopyCleanup period, Date now) {
    const std::optional<std::chrono::seconds> length = copyCleanupPeriod(period);
    if (!length) {
        return 0;
    }
    // The test below is strict: with a seven-day period, a copy last used exactly seven days ago
    // stays.
    const Date cutOff = now - *length;
    const InsideFolder inside(directory_);
    // Paths are collected first because `remove` erases from `records_`, which must not happen
    // while this loop walks it. A record without a usable path is passed over.
    std::vector<std::filesystem::path> expired;
    for (const NativeSentRecord& record : records_) {
        if (!isExpirable(record) || !(record.lastUsed < cutOff)) {
            continue;
        }
        if (const std::optional<std::filesystem::path> file = inside.recordFile(record.path)) {
            expired.push_back(*file);
        }
    }
    if (expired.empty()) {
        return 0;
    }
    const std::size_t kept = remove(expired).size();
    // Five expired copies of which `remove` hands back two give 3. A copy whose file had already
    // disappeared is included in the count.
    return static_cast<int>(expired.size() - kept);
}

// Forgets records whose file is gone and leaves the disk untouched. The history is written only
// when a record was dropped.
void NativeSentAudioStore::pruneMissing() {
    const InsideFolder inside(directory_);
    const std::size_t before = records_.size();
    std::erase_if(records_, [&](const NativeSentRecord& record) {
        const std::optional<std::filesystem::path> file = inside.recordFile(record.path);
        std::error_code error;
        return !file || !std::filesystem::exists(*file, error);
    });
    if (records_.size() != before) {
        save();
    }
}

} // namespace zav
