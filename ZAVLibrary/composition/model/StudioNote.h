#pragma once

#include "platform/Uuid.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zav {

// One note of an instrument part. Reading clamps pitch to 0…127, start to 0…600 s, length to 0.01…600 s
// and velocity to 1…127.
struct StudioNote {
    std::string id = newUuidText();
    std::int64_t pitch = 60; // MIDI pitch
    double start = 0;        // seconds from the start of the sound
    double length = 1;       // seconds
    std::int64_t velocity = 96;

    friend bool operator==(const StudioNote&, const StudioNote&) = default;

    // "id", "pitch", "start", "length", "velocity", always all five.
    nlohmann::ordered_json toJson() const;

    // Also reads the names of earlier versions ("note" for pitch, "duration" for length); the current name
    // wins when both are there. A note without pitch, start or length, or with a time that is not finite,
    // throws StudioDecodeError "Not a note"; a value of the wrong kind throws its own type reason.
    static StudioNote fromJson(const nlohmann::json& value);
};

// The notes of an instrument part, in the order stored (not sorted).
struct StudioNoteSequence {
    std::vector<StudioNote> notes;
    std::int64_t version = 2;

    friend bool operator==(const StudioNoteSequence&, const StudioNoteSequence&) = default;

    // One stored element of a note list while reading: the note, or none when it does not read.
    struct Lossy {
        std::optional<StudioNote> note;
        static Lossy fromJson(const nlohmann::json& value);
    };

    // "notes" and "version", always both.
    nlohmann::ordered_json toJson() const;

    // Element by element: a stored element that is not a note is dropped and the others keep their order;
    // "notes" that is absent or not an array gives no notes; the stored version is not read (always 2).
    // At most kStudioMaxNotes notes are kept, the first ones, as the editor stores. Throws only when the
    // value is not an object.
    static StudioNoteSequence fromJson(const nlohmann::json& value);
};

// The instrument of an instrument part. `note` and `velocity` are the single note of parts written by
// earlier versions (`version` absent, 0 or 1); version 2 keeps its notes in the note sequence.
struct StudioInstrumentChoice {
    std::string instrument;
    std::optional<std::int64_t> note;
    std::optional<std::int64_t> velocity;
    std::optional<std::int64_t> version;

    friend bool operator==(const StudioInstrumentChoice&, const StudioInstrumentChoice&) = default;

    // "instrument" always; "note", "velocity" and "version" only when present.
    nlohmann::ordered_json toJson() const;

    // "instrument" is required; the three others are optional whole numbers. Nothing is clamped.
    static StudioInstrumentChoice fromJson(const nlohmann::json& value);
};

} // namespace zav
