#pragma once

#include "model/DeliveryServices.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zav {

// The sent-audio store on disk: "sent-audio.json" in `directory`, rendered copies in its "Sent Audio"
// folder and CapCut transfers in its "Editor Transfers" folder.
//
// Main thread only. Beyond the contract of `NativeSentAudio`:
// - A record's path is used only when it is relative, holds no ".." and resolves (links included) inside
//   `directory`; other records are never listed, trashed or expired, and `existingCopy` answers only
//   files inside "Sent Audio".
// - `remove` trashes only files inside `directory`, and a whole transfer folder only when it lies
//   directly in "Editor Transfers".
// - An unreadable "sent-audio.json" is renamed to "sent-audio.json.unreadable-" and the UTC time
//   ("20260301T093000Z") before the first save; while that rename fails, saves write nothing. Failed
//   writes are logged.
class NativeSentAudioStore final : public NativeSentAudio {
public:
    // Moves a file or folder to the Trash; throws when it cannot.
    using Trash = std::function<void(const std::filesystem::path&)>;
    using Clock = std::function<Date()>;

    using Entry = NativeSentAudioEntry;

    // Opens the store: removes stale partial copies in "Sent Audio" and reads "sent-audio.json" in
    // `directory` (a missing, unreadable or undecodable file gives no records). `trash` defaults to the
    // desktop's Trash, `clock` to the system clock.
    explicit NativeSentAudioStore(std::filesystem::path directory, Trash trash = {}, Clock clock = {});

    const std::filesystem::path& directory() const override { return directory_; }
    const std::vector<NativeSentRecord>& records() const override { return records_; }
    std::vector<NativeSentRecord>& records() override { return records_; }
    void setOnChange(std::function<void()> onChange) override { onChange_ = std::move(onChange); }
    void setTrash(Trash trash);

    std::optional<std::filesystem::path> existingCopy(const std::string& token) const override;
    std::filesystem::path newCopyURL(const std::string& token, const std::string& soundName,
                                     const std::string& editText) const override;
    std::optional<std::string> relativePath(const std::filesystem::path& file) const override;
    void save() override;
    void noteUse(const std::filesystem::path& file, const std::string& use, Date date) override;
    int expireCopies(NativeCopyCleanup period, Date now) override;

    // Records a copy inside `directory` and saves: a known path gets a new last use, the token when one
    // is given and the use when missing; a new path gets a new record made now. Files outside are ignored.
    void registerCopy(const std::filesystem::path& file, const std::optional<std::string>& token,
                      const std::optional<std::string>& soundID, const std::string& title,
                      const std::string& editText, bool voice, const std::optional<std::string>& use);

    // The records' files, then the sound files in "Sent Audio" and "Editor Transfers" without a record,
    // latest use first (equal dates keep that order). Changes nothing.
    std::vector<Entry> entries() const;

    // The listing of `entries` for a store in `directory` holding `records`, with the paths of the records
    // whose files are gone (those `pruneMissing` drops). Reads the disk only: any thread, for a copy of the
    // records taken on the main thread.
    struct Listing {
        std::vector<Entry> entries;
        std::vector<std::string> missing;
    };
    static Listing list(const std::filesystem::path& directory, const std::vector<NativeSentRecord>& records);

    // Moves the files to the Trash and drops their records; a transfer folder left with nothing but
    // hidden and ".fcpxml" files goes too. Gives the files that could not be moved (their records stay);
    // a file already gone counts as removed. Saves once, whatever happened.
    std::vector<std::filesystem::path> remove(const std::vector<std::filesystem::path>& files) override;

    // Drops the records whose files are gone (or could never be reached); saves when any went.
    void pruneMissing();

    // Whether "sent-audio.json" could not be read when the store was opened and is still to be set aside.
    bool holdsUnreadableFile() const { return unreadableFile_; }

private:
    // The record's file inside `directory`, when its path may be used.
    std::optional<std::filesystem::path> recordFile(const NativeSentRecord& record) const;
    bool setUnreadableFileAside();
    Date now() const;

    std::filesystem::path directory_;
    std::vector<NativeSentRecord> records_;
    std::function<void()> onChange_;
    Trash trash_;
    Clock clock_;
    bool unreadableFile_ = false;
};

// The text cleaned for use inside a file name: "/", ":", "\", NUL, line feed, carriage return and tab
// become "-", then blanks and tabs are trimmed from both ends ("a/b:c" gives "a-b-c").
std::string sanitizeFileNamePart(std::string_view text);

// The uses after which a copy may expire, and those after which a project may still link to it.
inline constexpr std::array<std::string_view, 1> kExpirableUses = {"CapCut"};
inline constexpr std::array<std::string_view, 5> kLinkedUses = {
    "After Effects", "Premiere Pro", "Final Cut Pro", "DaVinci Resolve", "Dragged"};

// A copy expires only when it is not a voice and went to CapCut and nowhere else.
bool isExpirable(const NativeSentRecord& record);

inline constexpr std::string_view kCopyCleanupKey = "native:copy-cleanup-days";

// The period stored under "native:copy-cleanup-days": the integers 0, 2, 14 and 30 name `never`,
// `twoDays`, `twoWeeks` and `month`; anything else, and none, is `week`.
NativeCopyCleanup copyCleanupFromState(const nlohmann::json& state);

// The period's length; none for `never`.
std::optional<std::chrono::seconds> copyCleanupPeriod(NativeCopyCleanup period);

} // namespace zav
