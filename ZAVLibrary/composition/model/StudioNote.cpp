/*
 * Converts instrument notes, note lists and instrument choices to and from JSON, with a different
 * strictness for each. A single note either reads completely, with its numbers brought into range,
 * or throws. The list reader sends each element through a wrapper that turns that exception into
 * an empty result, so one bad note costs only itself. The instrument choice is read as stored,
 * without any range applied.
 */
#include "composition/model/StudioNote.h"

#include "composition/model/StudioCoding.h"
#include "composition/model/StudioLimits.h"

#include <algorithm>
#include <cmath>

namespace zav {

namespace {

constexpr const char* kNotANote = "Not a note";

// The member under `key`, else under its name of earlier versions; none when both are absent or null.
const nlohmann::json* memberOrLegacy(const nlohmann::json& object, std::string_view key,
                                     std::string_view legacy, std::string_view& usedKey) {
    // A null under the current name counts as absent, so the older name is still tried. The key
    // actually used is handed back so that a type error can name the field as it stands in the
    // document.
    if (const auto* value = studio_json::member(object, key)) {
        usedKey = key;
        return value;
    }
    usedKey = legacy;
    return studio_json::member(object, legacy);
}

std::int64_t wholeNumber(const nlohmann::json& value, std::string_view key) {
    const auto number = studio_json::asInteger(value);
    if (!number) {
        throw StudioDecodeError("not a whole number", std::string(key));
    }
    return *number;
}

double time(const nlohmann::json& value, std::string_view key) {
    // The type is tested before the conversion, so text or a boolean fails with the field's name,
    // while an infinite value fails with the general reason below.
    if (!value.is_number()) {
        throw StudioDecodeError("not a number", std::string(key));
    }
    const double number = value.get<double>();
    if (!std::isfinite(number)) {
        throw StudioDecodeError(kNotANote);
    }
    return number;
}

} // namespace

nlohmann::ordered_json StudioNote::toJson() const {
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    object["id"] = id;
    object["pitch"] = pitch;
    object["start"] = start;
    object["length"] = length;
    object["velocity"] = velocity;
    return object;
}

StudioNote StudioNote::fromJson(const nlohmann::json& value) {
    using namespace studio_json;
    requireObject(value);
    StudioNote note;
    if (auto id = optionalUuid(value, "id")) {
        note.id = std::move(*id);
    }
    // Shared by the pitch and length lookups; each lookup overwrites it, so it has to be used
    // before the next one.
    std::string_view key;
    const auto* pitch = memberOrLegacy(value, "pitch", "note", key);
    if (pitch == nullptr) {
        throw StudioDecodeError(kNotANote);
    }
    const std::int64_t rawPitch = wholeNumber(*pitch, key);
    const auto* start = member(value, "start");
    if (start == nullptr) {
        throw StudioDecodeError(kNotANote);
    }
    const double rawStart = time(*start, "start");
    const auto* length = memberOrLegacy(value, "length", "duration", key);
    if (length == nullptr) {
        throw StudioDecodeError(kNotANote);
    }
    const double rawLength = time(*length, key);

    // Ranges are applied only after the required fields have been read, so values out of range are
    // adjusted but missing ones still fail. A pitch of 140 becomes 127.
    note.pitch = std::clamp<std::int64_t>(rawPitch, 0, 127);
    // A start of -2 becomes 0 and 700 becomes 600; the comparison also turns a negative zero into
    // a plain 0.
    note.start = rawStart <= 0 ? 0.0 : std::min(rawStart, kStudioLongestMix);
    // A zero or negative length becomes 0.01, so a note that was read always has some duration.
    note.length = rawLength <= 0.01 ? 0.01 : std::min(rawLength, kStudioLongestMix);
    if (const auto* velocity = member(value, "velocity")) {
        // A stored 0 becomes 1 and 200 becomes 127. A velocity that is present but not a whole
        // number fails the note; the default of 96 is for an absent one.
        note.velocity = std::clamp<std::int64_t>(wholeNumber(*velocity, "velocity"), 1, 127);
    } else {
        note.velocity = 96;
    }
    return note;
}

StudioNoteSequence::Lossy StudioNoteSequence::Lossy::fromJson(const nlohmann::json& value) {
    try {
        // Only decode errors become an empty result; any other exception, such as running out of
        // memory, passes through to the caller.
        return {StudioNote::fromJson(value)};
    } catch (const StudioDecodeError&) {
        return {std::nullopt};
    }
}

nlohmann::ordered_json StudioNoteSequence::toJson() const {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const StudioNote& note : notes) {
        list.push_back(note.toJson());
    }
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    object["notes"] = std::move(list);
    object["version"] = version;
    return object;
}

StudioNoteSequence StudioNoteSequence::fromJson(const nlohmann::json& value) {
    studio_json::requireObject(value);
    StudioNoteSequence sequence;
    sequence.version = 2;
    const auto* notes = studio_json::member(value, "notes");
    // A list of the wrong type gives an empty sequence instead of an error, unlike the check on
    // the enclosing value above.
    if (notes == nullptr || !notes->is_array()) {
        return sequence;
    }
    for (const auto& element : *notes) {
        // The limit counts notes kept, not elements seen, so dropped elements use up no room.
        // Checking before the read leaves everything past the limit unread.
        if (sequence.notes.size() == kStudioMaxNotes) {
            break;
        }
        if (auto lossy = Lossy::fromJson(element); lossy.note) {
            sequence.notes.push_back(std::move(*lossy.note));
        }
    }
    return sequence;
}

nlohmann::ordered_json StudioInstrumentChoice::toJson() const {
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    object["instrument"] = instrument;
    // Absent values are left out and not written as defaults, so a choice without a version is
    // still without one after a round trip.
    if (note) {
        object["note"] = *note;
    }
    if (velocity) {
        object["velocity"] = *velocity;
    }
    if (version) {
        object["version"] = *version;
    }
    return object;
}

StudioInstrumentChoice StudioInstrumentChoice::fromJson(const nlohmann::json& value) {
    using namespace studio_json;
    requireObject(value);
    StudioInstrumentChoice choice;
    choice.instrument = requireString(value, "instrument");
    // Kept optional so that an absent value stays distinct from a stored 0.
    choice.note = optionalInteger(value, "note");
    choice.velocity = optionalInteger(value, "velocity");
    choice.version = optionalInteger(value, "version");
    return choice;
}

} // namespace zav
