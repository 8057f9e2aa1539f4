#pragma once

#include "model/NativeFXSettings.h"
#include "model/PreviewRequest.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace zav {

// One file made for an editor and kept in the sent-audio store: a rendered copy of an edit in "Sent
// Audio", or a prepared copy of a CapCut send in "Editor Transfers". A plain value; equal when all nine
// fields are equal (`uses` in order).
struct NativeSentRecord {
    using Date = std::chrono::system_clock::time_point;

    std::string path;                 // relative to the store's directory, "/" between components
    std::optional<std::string> token; // the render token of a rendered copy
    std::optional<std::string> soundID;
    std::string title; // the sound's display name when the copy was made
    std::string edit;  // the edit's description; empty for a copy without an edit
    Date created{};
    Date lastUsed{};               // made, found again, sent or dragged
    std::vector<std::string> uses; // application names, each once, in the order of first use
    bool voice = false;            // a generated voice: never expires

    friend bool operator==(const NativeSentRecord&, const NativeSentRecord&) = default;
};

// One file of the sent-audio store's listing: a record's file, or a file without a record (`untracked`)
// with a record made up for it.
struct NativeSentAudioEntry {
    NativeSentRecord record;
    std::filesystem::path url;
    std::int64_t size = 0; // bytes; 0 when unknown
    bool untracked = false;

    friend bool operator==(const NativeSentAudioEntry&, const NativeSentAudioEntry&) = default;
};

// How long copies that went only to CapCut are kept ("native:copy-cleanup-days"); the value is the
// number of days, 0 for never.
enum class NativeCopyCleanup : int { twoDays = 2, week = 7, twoWeeks = 14, month = 30, never = 0 };

// A rendered file ready to hand out for one sound's edit (the model's prepared exports).
struct NativePreparedCopy {
    NativeFXSettings settings;
    std::optional<SoundRegion> region;
    std::filesystem::path url;
};

// One sound of a drag out of the application, with the edit it is dragged with.
struct NativeDragRequest {
    std::string id;                    // the sound's id
    std::filesystem::path source;      // the sound's own file
    NativeFXSettings settings;         // neutral when `hasEffects` is false
    std::optional<SoundRegion> region; // none: the whole sound

    friend bool operator==(const NativeDragRequest&, const NativeDragRequest&) = default;
};

// The store of the files handed to editors and their records ("sent-audio.json" in `directory`; copies
// in its folders "Sent Audio" and "Editor Transfers"). One per library model, opened on first use.
//
// Main thread only. Contract:
// - A record's path is used only when it resolves, symbolic links included, inside `directory`:
//   `existingCopy` answers only files inside "Sent Audio", and `noteUse` and expiry never reach a file
//   outside `directory`, whatever "sent-audio.json" says.
// - Opening reads "sent-audio.json"; a missing file gives no records. A file that cannot be read or
//   decoded also gives no records and no message, but it is kept aside (renamed beside itself) before
//   the store's first save, so a save never replaces unreadable records with an empty list.
// - Nothing here throws: failures to write or to move to the Trash are ignored as the operations say.
class NativeSentAudio {
public:
    using Date = NativeSentRecord::Date;

    virtual ~NativeSentAudio() = default;

    virtual const std::filesystem::path& directory() const = 0;

    // All records, in the order of the file; new records are appended. The model changes them in place
    // and then calls `save`.
    virtual const std::vector<NativeSentRecord>& records() const = 0;
    virtual std::vector<NativeSentRecord>& records() = 0;

    // Called after every save; unset at first.
    virtual void setOnChange(std::function<void()> onChange) = 0;

    // A rendered copy of the edit with this render token that exists on disk: the first record with the
    // token, else "Sent Audio"/token + ".wav" of earlier versions; none otherwise.
    virtual std::optional<std::filesystem::path> existingCopy(const std::string& token) const = 0;

    // Where a new rendered copy is written: "Sent Audio"/ name (without its extension) + " – " + edit
    // text + " " + the token's first 6 characters + ".wav", the parts cleaned for a file name. Creates
    // nothing.
    virtual std::filesystem::path newCopyURL(const std::string& token, const std::string& soundName,
                                             const std::string& editText) const = 0;

    // The file's path relative to `directory` (links resolved on both sides), none when it is outside.
    virtual std::optional<std::string> relativePath(const std::filesystem::path& file) const = 0;

    // Writes the records to "sent-audio.json" atomically (sorted keys, pretty-printed, ISO 8601 dates
    // in whole seconds) and calls the change callback. A failure to write is ignored.
    virtual void save() = 0;

    // For a file with a record: adds `use` to its uses when missing, sets its last use to `date` and
    // saves. Other files are ignored.
    virtual void noteUse(const std::filesystem::path& file, const std::string& use, Date date) = 0;

    // Moves to the Trash the copies whose records went only to CapCut and were last used before `now`
    // minus the period (nothing for `never`); gives the number removed.
    virtual int expireCopies(NativeCopyCleanup period, Date now) = 0;

    // Moves the files to the Trash and drops their records; gives the files that could not be moved.
    virtual std::vector<std::filesystem::path> remove(const std::vector<std::filesystem::path>& files) = 0;
};

// What the library model needs from the delivery subsystem. Main thread only unless said otherwise;
// nothing here throws.
class DeliveryServices {
public:
    virtual ~DeliveryServices() = default;

    // Opens the sent-audio store in `directory` (see `NativeSentAudio`). Called at most once per model.
    virtual std::unique_ptr<NativeSentAudio> openSentAudio(const std::filesystem::path& directory) = 0;

    // The short text of an edit used in copy names and records ("1.50–3.25 s · −2 st · fades"); empty
    // when nothing applies. Pure; any thread.
    virtual std::string describeEdit(const NativeFXSettings& settings,
                                     const std::optional<SoundRegion>& region) const = 0;

    // The cleanup period stored in the state dictionary (2, 7, 14 or 30 days, 0 for never; anything
    // else is a week).
    virtual NativeCopyCleanup copyCleanup(const nlohmann::json& state) const = 0;

    // `NativeDragRequest.partition`: the file to hand out for every request — its source when the edit is
    // neutral and there is no region, else the prepared copy with equal settings and region — when every
    // one has an existing file; none otherwise, and for an empty list. A sound listed twice keeps the
    // file of its last request.
    virtual std::optional<std::map<std::string, std::filesystem::path>>
    partition(const std::vector<NativeDragRequest>& requests,
              const std::map<std::string, NativePreparedCopy>& prepared) const = 0;
};

} // namespace zav
