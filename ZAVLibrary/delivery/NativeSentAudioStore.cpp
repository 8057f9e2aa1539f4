/*
 * Keeps the records of sent audio copies in memory and writes the whole list to one JSON file. The
 * constructor loads that list; `registerCopy` and `noteUse` then find a record by its path
 * relative to `directory_`, change it and end in `save`, which queues the write and tells the
 * listener. `existingCopy` goes from a token back to a file, while `newCopyURL` only builds a path
 * and creates nothing. A list that could not be read sets `unreadableFile_`, and `save` has to
 * clear that flag before it may write. The free functions at the end clean name parts and turn
 * uses and stored settings into expiry rules.
 */
#include "delivery/NativeSentAudioStore.h"

#include "delivery/SentAudioPaths.h"
#include "delivery/SentRecordCoding.h"
#include "platform/AtomicFile.h"
#include "platform/BackgroundFileWriter.h"
#include "platform/StateFiles.h"
#include "platform/SystemLog.h"
#include "platform/Trash.h"
#include "platform/Utf8.h"
#include "search/SearchText.h"

#include <algorithm>
#include <cstdio>

namespace zav {
namespace {

constexpr std::string_view kRecordsFile = "sent-audio.json";
constexpr std::size_t kCopyNameCharacters = 110;
// A file name holds at most 255 bytes: the base, a blank, six token characters and ".wav".
constexpr std::size_t kCopyNameBytes = 255 - 1 - 6 - 4;

// Dropping the colons keeps the time usable inside a file name, and the fixed order of its fields
// makes such names sort by time.
std::string compactUTCTime(NativeSentRecord::Date date) {
    std::string text = formatSentDate(date); // 2026-03-01T09:30:00Z
    text.erase(std::remove_if(text.begin(), text.end(), [](char c) { return c == '-' || c == ':'; }),
               text.end());
    return text; // 20260301T093000Z
}

// The name without its last extension, as for a file path ("Door Slam.aif" gives "Door Slam"); a name
// whose only dot starts it has none.
std::string withoutPathExtension(const std::string& name) {
    const std::size_t slash = name.rfind('/');
    const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t dot = name.rfind('.');
    // A dot before the last slash belongs to a folder: in "v1.2/Door" the dot is at 2 and the name
    // starts at 5, so the text comes back whole.
    if (dot == std::string::npos || dot <= start) {
        return name;
    }
    return name.substr(0, dot);
}

// The first `characters` user-perceived characters of `text`, fewer when they would pass `bytes` bytes.
std::string prefixOfCharacters(std::string_view text, std::size_t characters, std::size_t bytes) {
    std::size_t used = 0;
    std::size_t count = 0;
    for (const std::string_view character : searchCharacters(text)) {
        if (count == characters || used + character.size() > bytes) {
            break;
        }
        used += character.size();
        ++count;
    }
    return std::string(text.substr(0, used));
}

} // namespace

NativeSentAudioStore::NativeSentAudioStore(std::filesystem::path directory, Trash trash, Clock clock)
    : directory_(std::move(directory))
    , clock_(std::move(clock)) {
    // Goes through the setter so that an empty `trash` gets the default.
    setTrash(std::move(trash));
    // Copies are written under locked partial names beside their place; the store opens once a run, so
    // this removes what a killed run left.
    removeStalePartialCopies(directory_ / kSentAudioFolder, false);
    const std::filesystem::path file = directory_ / kRecordsFile;
    std::error_code error;
    // A write still queued counts as a file, since the disk may not show it yet. `symlink_status`
    // looks at the link itself, so a dangling link also counts as present and is later set aside
    // instead of being taken for a missing list.
    if (!BackgroundFileWriter::sharedPending(file) &&
        !std::filesystem::exists(std::filesystem::symlink_status(file, error))) {
        return; // neither on disk nor about to be
    }
    std::optional<std::vector<NativeSentRecord>> read;
    try {
        read = decodeSentRecords(readFile(file));
    } catch (const std::exception&) {
        read.reset();
    }
    if (read) {
        records_ = std::move(*read);
    } else {
        // Both an exception and an empty decoding result end here. The store starts with no
        // records, and the file stays untouched until the first `save`.
        unreadableFile_ = true;
    }
}

void NativeSentAudioStore::setTrash(Trash trash) {
    if (!trash) {
        trash = [](const std::filesystem::path& item) { moveToTrash(item); };
    }
    trash_ = std::move(trash);
}

NativeSentRecord::Date NativeSentAudioStore::now() const {
    const Date date = clock_ ? clock_() : std::chrono::system_clock::now();
    // Dates are cut to whole seconds, the precision of the written form; `noteUse` does the same
    // with the date it is given.
    return std::chrono::floor<std::chrono::seconds>(date);
}

std::optional<std::string> NativeSentAudioStore::relativePath(const std::filesystem::path& file) const {
    return InsideFolder(directory_).relativePath(file);
}

std::optional<std::filesystem::path> NativeSentAudioStore::recordFile(const NativeSentRecord& record) const {
    return InsideFolder(directory_).recordFile(record.path);
}

// Tries the path of the first record with this token, then a file named after the token itself. A
// record whose file is gone therefore does not end the search.
std::optional<std::filesystem::path> NativeSentAudioStore::existingCopy(const std::string& token) const {
    const InsideFolder inside(directory_);
    const auto inSentAudio = [&](const std::filesystem::path& file) {
        const std::optional<std::string> relative = inside.relativePath(file);
        std::error_code error;
        // The slash in the prefix matters: without it a sibling folder such as "Sent Audio 2"
        // would match as well.
        return relative && relative->starts_with(std::string(kSentAudioFolder) + "/") &&
               std::filesystem::exists(file, error);
    };
    const auto record =
        std::find_if(records_.begin(), records_.end(),
                     [&](const NativeSentRecord& candidate) { return candidate.token == token; });
    if (record != records_.end()) {
        if (const std::optional<std::filesystem::path> file = inside.recordFile(record->path);
            file && inSentAudio(*file)) {
            return file;
        }
    }
    // An empty token would otherwise look for a file named just ".wav".
    if (token.empty()) {
        return std::nullopt;
    }
    const std::filesystem::path earlier = directory_ / kSentAudioFolder / (token + ".wav");
    if (inSentAudio(earlier)) {
        return earlier;
    }
    return std::nullopt;
}

// "Door Slam.aif" with the edit "Reverb" and the token "ab12cd34" gives "Door Slam – Reverb
// ab12cd.wav".
std::filesystem::path NativeSentAudioStore::newCopyURL(const std::string& token, const std::string& soundName,
                                                       const std::string& editText) const {
    // The extension goes first, because cleaning turns "/" into "-" and would hide where the last
    // path part starts.
    std::string base = sanitizeFileNamePart(wellFormedUtf8(withoutPathExtension(soundName)));
    // Reached by a name of blanks alone, such as "  .wav".
    if (base.empty()) {
        base = "Sound";
    }
    const std::string description = sanitizeFileNamePart(wellFormedUtf8(editText));
    if (!description.empty()) {
        base += " \u2013 " + description;
    }
    // Cut after joining, so a long name loses the end of its description first; the token is added
    // afterwards and always survives.
    base = prefixOfCharacters(base, kCopyNameCharacters, kCopyNameBytes);
    const std::string tokenPart = sanitizeFileNamePart(prefixOfCharacters(wellFormedUtf8(token), 6, 6 * 4));
    return directory_ / kSentAudioFolder / (base + " " + tokenPart + ".wav");
}

void NativeSentAudioStore::registerCopy(const std::filesystem::path& file,
                                        const std::optional<std::string>& token,
                                        const std::optional<std::string>& soundID, const std::string& title,
                                        const std::string& editText, bool voice,
                                        const std::optional<std::string>& use) {
    const std::optional<std::string> path = relativePath(file);
    if (!path) {
        return;
    }
    const Date date = now();
    const auto found = std::find_if(records_.begin(), records_.end(),
                                    [&](const NativeSentRecord& record) { return record.path == *path; });
    // A known path keeps its title, edit, sound, voice flag and creation date from the first
    // registration. A missing token leaves the stored one alone.
    if (found != records_.end()) {
        found->lastUsed = date;
        if (token) {
            found->token = token;
        }
        if (use && std::find(found->uses.begin(), found->uses.end(), *use) == found->uses.end()) {
            found->uses.push_back(*use);
        }
    } else {
        NativeSentRecord record;
        record.path = *path;
        record.token = token;
        record.soundID = soundID;
        record.title = title;
        record.edit = editText;
        record.created = date;
        record.lastUsed = date;
        if (use) {
            record.uses.push_back(*use);
        }
        record.voice = voice;
        records_.push_back(std::move(record));
    }
    save();
}

void NativeSentAudioStore::noteUse(const std::filesystem::path& file, const std::string& use, Date date) {
    const std::optional<std::string> path = relativePath(file);
    if (!path) {
        return;
    }
    const auto found = std::find_if(records_.begin(), records_.end(),
                                    [&](const NativeSentRecord& record) { return record.path == *path; });
    // An unknown file adds no record, and neither a save nor a change notice follows.
    if (found == records_.end()) {
        return;
    }
    found->lastUsed = std::chrono::floor<std::chrono::seconds>(date);
    if (std::find(found->uses.begin(), found->uses.end(), use) == found->uses.end()) {
        found->uses.push_back(use);
    }
    save();
}

// Returns true when the records file's place is free for a new list. On false the flag stays set,
// so the next `save` tries again.
bool NativeSentAudioStore::setUnreadableFileAside() {
    const std::filesystem::path file = directory_ / kRecordsFile;
    std::error_code error;
    if (!std::filesystem::exists(std::filesystem::symlink_status(file, error))) {
        unreadableFile_ = false; // gone meanwhile: nothing left to keep
        return true;
    }
    const std::string stem = std::string(kRecordsFile) + ".unreadable-" + compactUTCTime(now());
    std::filesystem::path aside = directory_ / stem;
    // `rename` may replace an existing file, so a free name is sought first: the plain stem, then
    // the stem with "-2", "-3" and so on.
    for (int attempt = 2; std::filesystem::exists(std::filesystem::symlink_status(aside, error)); ++attempt) {
        aside = directory_ / (stem + "-" + std::to_string(attempt));
    }
    std::filesystem::rename(file, aside, error);
    if (error) {
        systemLog(LogCategory::diagnostics, LogLevel::error,
                  "The unreadable sent-audio records could not be kept aside, so they were not replaced: " +
                      file.string() + ": " + error.message());
        return false;
    }
    systemLog(LogCategory::diagnostics, LogLevel::notice,
              "Unreadable sent-audio records were kept aside as " + aside.string());
    unreadableFile_ = false;
    return true;
}

void NativeSentAudioStore::save() {
    // The rename is tried only while the flag is set. When it fails, the write is skipped but the
    // records stay in memory.
    if (!unreadableFile_ || setUnreadableFileAside()) {
        // Written by the background writer: a send never waits for the disk, and a read of the file
        // (the next store opened on this folder) sees these records at once.
        BackgroundFileWriter::shared().write(
            directory_ / kRecordsFile, encodeSentRecords(records_), FileAccess::ownerOnly,
            [](const std::optional<std::string>& failure) {
                // The callback captures nothing from the store, so it may run after the store is
                // gone.
                if (failure) {
                    systemLog(LogCategory::diagnostics, LogLevel::error,
                              "The sent-audio records could not be saved: " + *failure);
                }
            });
    }
    // Runs even when nothing was written, and does not wait for the queued write, because the
    // records in memory have already changed.
    if (onChange_) {
        onChange_();
    }
}

std::string sanitizeFileNamePart(std::string_view text) {
    std::string cleaned;
    cleaned.reserve(text.size());
    // Going byte by byte is fine for UTF-8, as the bytes of longer characters never equal an ASCII
    // separator. Trimming comes last, so a tab at either end has already become "-" and stays.
    for (const char c : text) {
        const bool separator =
            c == '/' || c == ':' || c == '\\' || c == '\0' || c == '\n' || c == '\r' || c == '\t';
        cleaned += separator ? '-' : c;
    }
    return trimmedBlanks(cleaned);
}

bool isExpirable(const NativeSentRecord& record) {
    // The check for no uses is needed because `all_of` is true for an empty list, which would let
    // a copy with no known use expire.
    if (record.voice || record.uses.empty()) {
        return false;
    }
    return std::all_of(record.uses.begin(), record.uses.end(), [](const std::string& use) {
        return std::find(kExpirableUses.begin(), kExpirableUses.end(), use) != kExpirableUses.end();
    });
}

NativeCopyCleanup copyCleanupFromState(const nlohmann::json& state) {
    if (!state.is_object()) {
        return NativeCopyCleanup::week;
    }
    const auto found = state.find(kCopyCleanupKey);
    // Only integers pass: 2.0 is stored as a floating-point number and gives a week, as does the
    // text "2".
    if (found == state.end() || !found->is_number_integer()) {
        return NativeCopyCleanup::week;
    }
    // Unsigned values above the signed range are no period either.
    const std::int64_t days =
        found->is_number_unsigned() && found->get<std::uint64_t>() > 30 ? 7 : found->get<std::int64_t>();
    // Listing the accepted numbers keeps a stray one from becoming a period: 1, 7, 45 and -1 all
    // reach the default.
    switch (days) {
    case 0:
        return NativeCopyCleanup::never;
    case 2:
        return NativeCopyCleanup::twoDays;
    case 14:
        return NativeCopyCleanup::twoWeeks;
    case 30:
        return NativeCopyCleanup::month;
    default:
        return NativeCopyCleanup::week;
    }
}

std::optional<std::chrono::seconds> copyCleanupPeriod(NativeCopyCleanup period) {
    if (period == NativeCopyCleanup::never) {
        return std::nullopt;
    }
    // The enumerator's own value is the number of days, so a value of 2 gives 172,800 seconds.
    // Changing these values changes the periods.
    return std::chrono::seconds(static_cast<std::int64_t>(period) * 86'400);
}

} // namespace zav
