/*
 * Builds, edits, bounds and stores the sound record, whose curves live in two key lists, pitchKeys
 * and loudKeys. The shape, attack, release and sustain accessors hold no state of their own:
 * getters infer their answer from the number and order of the keys, and setters rewrite them, so a
 * change made through one can alter what another reads. Notes live in an optional sequence, and
 * the version of the instrument choice decides what an empty one means. Reading keeps out-of-range
 * numbers, so boundedForRender makes a bounded copy for the renderer and leaves the record as it
 * was.
 */
#include "composition/model/StudioSound.h"

#include "composition/model/StudioCoding.h"
#include "composition/model/StudioInstrumentInfo.h"
#include "composition/model/StudioLimits.h"

#include <algorithm>
#include <cmath>

namespace zav {

// --- Enumerations

std::string_view rawValue(StudioSound::Character character) {
    // toJson stores these strings and fromJson matches them, so changing one makes stored sounds
    // fall back to the default character. The return after the switch serves only a value outside
    // the enumerators.
    switch (character) {
    case StudioSound::Character::smooth:
        return "smooth";
    case StudioSound::Character::bright:
        return "bright";
    case StudioSound::Character::buzzy:
        return "buzzy";
    case StudioSound::Character::noisy:
        return "noisy";
    }
    return "smooth";
}

std::string_view rawValue(StudioSound::Look look) {
    switch (look) {
    case StudioSound::Look::none:
        return "none";
    case StudioSound::Look::radio:
        return "radio";
    case StudioSound::Look::telephone:
        return "telephone";
    case StudioSound::Look::underwater:
        return "underwater";
    case StudioSound::Look::giant:
        return "giant";
    case StudioSound::Look::tiny:
        return "tiny";
    case StudioSound::Look::robot:
        return "robot";
    case StudioSound::Look::farAway:
        return "farAway";
    case StudioSound::Look::hall:
        return "hall";
    }
    return "none";
}

std::optional<StudioSound::Character> StudioSound::characterFromRawValue(std::string_view text) {
    // Matching goes through rawValue, so each spelling exists once. An enumerator left out of this
    // list would still be written but would not read back.
    for (const auto character : {Character::smooth, Character::bright, Character::buzzy, Character::noisy}) {
        if (rawValue(character) == text) {
            return character;
        }
    }
    return std::nullopt;
}

std::optional<StudioSound::Look> StudioSound::lookFromRawValue(std::string_view text) {
    for (const auto look : {Look::none, Look::radio, Look::telephone, Look::underwater, Look::giant,
                            Look::tiny, Look::robot, Look::farAway, Look::hall}) {
        if (rawValue(look) == text) {
            return look;
        }
    }
    return std::nullopt;
}

std::string lookTitle(StudioSound::Look look) {
    switch (look) {
    case StudioSound::Look::none:
        return "Original";
    case StudioSound::Look::farAway:
        return "Far away";
    default:
        break;
    }
    std::string title(rawValue(look));
    // Shifts an ASCII lower-case letter to upper case, "radio" to "Radio", so it needs a non-empty
    // text that starts with a to z. farAway is handled above because this would give "FarAway".
    title.front() = static_cast<char>(title.front() - 'a' + 'A');
    return title;
}

std::string_view characterLabel(StudioSound::Character character) {
    switch (character) {
    case StudioSound::Character::smooth:
        return "Pure";
    case StudioSound::Character::bright:
        return "Retro";
    case StudioSound::Character::buzzy:
        return "Buzzy";
    case StudioSound::Character::noisy:
        return "Airy";
    }
    return "Pure";
}

// --- Making sounds

std::vector<StudioKey> StudioSound::defaultPitchKeys() {
    return {{0, 0.5, StudioKey::Ease::smooth},
            {0.5, 0.5, StudioKey::Ease::smooth},
            {1, 0.5, StudioKey::Ease::smooth}};
}

std::vector<StudioKey> StudioSound::envelopeKeys(double attack, double release, double sustain) {
    // The attack stops at 0.998 so that the release still fits between it and the end key, keeping
    // the four times strictly rising. Attack 1 with release 0.6 gives keys at 0, 0.998, 0.999 and
    // 1; attack 0.7 with release 0.6 gives 0.7 and 0.701.
    const double a = std::clamp(attack, 0.001, 0.998);
    const double r = std::min(std::max(release, a + 0.001), 0.999);
    return {{0, 0, StudioKey::Ease::linear},
            {a, 1, StudioKey::Ease::smooth},
            {r, sustain, StudioKey::Ease::smooth},
            {1, 0, StudioKey::Ease::smooth}};
}

StudioSound StudioSound::recording(std::string name, double duration) {
    StudioSound sound;
    sound.name = std::move(name);
    sound.kind = "recording";
    sound.length = std::min(duration, kStudioLongestSound);
    // With two keys instead of three, setPitchMiddleTime does nothing until setPitchShape has
    // added a middle key. Likewise the flat loudness reads as attack 0, release 0.6 and sustain
    // 0.7, and the first envelope setter turns it into a four-key envelope.
    sound.pitchKeys = {{0, 0.5, StudioKey::Ease::smooth}, {1, 0.5, StudioKey::Ease::smooth}};
    sound.loudKeys = {{0, 1, StudioKey::Ease::smooth}, {1, 1, StudioKey::Ease::smooth}};
    return sound;
}

StudioSound StudioSound::makeInstrument(std::string_view instrumentId) {
    StudioSound sound;
    const StudioInstrumentInfo* info = StudioInstrumentInfo::find(instrumentId);
    sound.name = info != nullptr ? info->name : "Instrument";
    sound.kind = "instrument";
    sound.length = 8;
    sound.loudKeys = {{0, 1, StudioKey::Ease::smooth}, {1, 1, StudioKey::Ease::smooth}};
    StudioInstrumentChoice choice;
    choice.instrument = isLegacyDrumLane(instrumentId) ? std::string("drums") : std::string(instrumentId);
    // Version 2 is what makes the empty sequence below mean "no notes"; with version 1 or none,
    // notes() would invent a single note from the choice.
    choice.version = 2;
    sound.instrument = std::move(choice);
    sound.instrumentSequence = StudioNoteSequence{};
    return sound;
}

// --- Derived accessors

StudioSound::PitchShape StudioSound::pitchShape() const {
    if (pitchKeys.empty()) {
        return {};
    }
    // Integer division takes the later of two central keys: index 1 of three, index 2 of four.
    // With one or two keys the middle is 0.5 whatever the ends are.
    const double middle = pitchKeys.size() >= 3 ? pitchKeys[pitchKeys.size() / 2].v : 0.5;
    return {pitchKeys.front().v, middle, pitchKeys.back().v};
}

void StudioSound::setPitchShape(const PitchShape& shape) {
    // Read before the list is replaced, so a middle key the user moved keeps its time. A list of
    // any other size is reduced to three keys.
    const double middleTime = pitchKeys.size() == 3 ? pitchKeys[1].t : 0.5;
    pitchKeys = {{0, shape.start, StudioKey::Ease::smooth},
                 {middleTime, shape.middle, StudioKey::Ease::smooth},
                 {1, shape.end, StudioKey::Ease::smooth}};
}

double StudioSound::pitchMiddleTime() const {
    return pitchKeys.size() == 3 ? pitchKeys[1].t : 0.5;
}

void StudioSound::setPitchMiddleTime(double time) {
    if (pitchKeys.size() == 3) {
        pitchKeys[1].t = std::clamp(time, 0.02, 0.98);
    }
}

namespace {

// Index of the loudest key, the first of equal maxima.
std::size_t loudestKey(const std::vector<StudioKey>& keys) {
    // An empty list also gives 0, which is no valid index, so callers test for empty first.
    std::size_t best = 0;
    for (std::size_t i = 1; i < keys.size(); ++i) {
        if (keys[i].v > keys[best].v) {
            best = i;
        }
    }
    return best;
}

} // namespace

double StudioSound::attack() const {
    return loudKeys.empty() ? 0.02 : loudKeys[loudestKey(loudKeys)].t;
}

double StudioSound::release() const {
    // Exactly four keys is the only sign that the list is an envelope; any other count gives the
    // fixed defaults.
    return loudKeys.size() == 4 ? loudKeys[2].t : 0.6;
}

double StudioSound::sustain() const {
    return loudKeys.size() == 4 ? loudKeys[2].v : 0.7;
}

void StudioSound::setAttack(double value) {
    const double oldRelease = release();
    const double oldSustain = sustain();
    // The release gives way to the attack and does not come back. With release 0.6, setting attack
    // 0.8 moves the release to 0.801, and setting attack 0.1 afterwards leaves it there.
    loudKeys = envelopeKeys(value, std::max(oldRelease, value + 0.001), oldSustain);
}

void StudioSound::setRelease(double value) {
    // A release at or before the attack lands 0.001 after it: with attack 0.02, a value of 0
    // becomes 0.021.
    loudKeys = envelopeKeys(attack(), value, sustain());
}

void StudioSound::setSustain(double value) {
    // attack() looks for the loudest key, so the peak at 1 must not be exceeded by the sustain for
    // the attack to be read back. At exactly 1 the two tie and the earlier key, the peak, wins.
    loudKeys = envelopeKeys(attack(), release(), value);
}

double StudioSound::peakPosition() const {
    return loudKeys.empty() ? 0.0 : loudKeys[loudestKey(loudKeys)].t;
}

// --- Instrument parts

std::vector<StudioNote> StudioSound::notes() const {
    if (instrumentSequence && !instrumentSequence->notes.empty()) {
        const auto& stored = instrumentSequence->notes;
        const std::size_t count = std::min(stored.size(), kStudioMaxNotes);
        return {stored.begin(), stored.begin() + static_cast<std::ptrdiff_t>(count)};
    }
    // A choice without a version counts as an earlier one. From version 2 on, an empty sequence is
    // a real empty part and falls through to no notes.
    if (instrument && (!instrument->version || *instrument->version <= 1)) {
        // A part of an earlier version: one note from the choice.
        StudioNote note;
        if (const auto lanePitch = legacyDrumLanePitch(instrument->instrument)) {
            note.pitch = *lanePitch;
        } else {
            note.pitch = instrument->note.value_or(60);
        }
        note.start = 0;
        // A note never outlasts the longest part, whatever length the document gave the sound.
        note.length = std::isfinite(length) ? std::clamp(length, 0.05, kStudioLongestMix) : 0.05;
        note.velocity = instrument->velocity ? std::clamp<std::int64_t>(*instrument->velocity, 1, 127) : 90;
        return {note};
    }
    return {};
}

void StudioSound::setNotes(std::vector<StudioNote> newNotes) {
    if (newNotes.size() > kStudioMaxNotes) {
        newNotes.resize(kStudioMaxNotes);
    }
    // Written even for an empty list. A caller that wants to keep the single note of an earlier
    // part must read notes() first, because raising the version below stops it from being derived.
    instrumentSequence = StudioNoteSequence{std::move(newNotes), 2};
    if (instrument) {
        if (isLegacyDrumLane(instrument->instrument)) {
            instrument->instrument = "drums";
        }
        instrument->version = 2;
    }
}

// --- Rendering

namespace {

double bounded(double value, double low, double high, double fallback) {
    // Finiteness is tested first because std::clamp would pass NaN through. Infinity takes the
    // fallback too, not the upper bound: between 0 and 1, 1.7 gives 1 but infinity gives the
    // fallback.
    return std::isfinite(value) ? std::clamp(value, low, high) : fallback;
}

StudioNote boundedNote(StudioNote note) {
    note.pitch = std::clamp<std::int64_t>(note.pitch, 0, 127);
    note.start = std::isfinite(note.start) ? std::clamp(note.start, 0.0, kStudioLongestMix) : 0.0;
    note.length = std::isfinite(note.length) ? std::clamp(note.length, 0.01, kStudioLongestMix) : 0.01;
    note.velocity = std::clamp<std::int64_t>(note.velocity, 1, 127);
    return note;
}

} // namespace

StudioSound StudioSound::boundedForRender() const {
    const StudioSound defaults;
    StudioSound sound = *this;
    // The kind alone decides the limit, so a "custom" sound that carries an instrument choice
    // still gets the shorter one.
    const double longest = isInstrument() ? kStudioLongestMix : kStudioLongestSound;
    sound.length = bounded(length, kStudioShortestSound, longest, defaults.length);
    sound.trimStart = std::isfinite(trimStart) ? std::max(trimStart, 0.0) : 0.0;
    // Pointers to members let one loop bound all the amounts; a new amount has to be added here to
    // be bounded. The fallback is per field, so a NaN tone becomes 0.5 and a NaN wobble 0.
    double StudioSound::*const amounts[] = {&StudioSound::tone,  &StudioSound::wobble, &StudioSound::retro,
                                            &StudioSound::swirl, &StudioSound::steps,  &StudioSound::repeats,
                                            &StudioSound::space, &StudioSound::punch,  &StudioSound::weight,
                                            &StudioSound::pass,  &StudioSound::detune};
    for (const auto amount : amounts) {
        sound.*amount = bounded(this->*amount, 0.0, 1.0, defaults.*amount);
    }
    sound.pitchKeys = boundedKeys(pitchKeys);
    sound.loudKeys = boundedKeys(loudKeys);
    if (sound.instrumentSequence) {
        auto& stored = sound.instrumentSequence->notes;
        if (stored.size() > kStudioMaxNotes) {
            stored.resize(kStudioMaxNotes);
        }
        for (StudioNote& note : stored) {
            note = boundedNote(std::move(note));
        }
    }
    return sound;
}

// --- JSON

nlohmann::ordered_json StudioSound::toJson() const {
    // The ordered object keeps insertion order, so the order of these statements is the order in
    // the stored text. The library writes a number that is not finite as null, which fromJson then
    // reads as the default.
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    object["name"] = name;
    object["kind"] = kind;
    object["character"] = rawValue(character);
    object["look"] = rawValue(look);
    object["length"] = length;
    object["pitchKeys"] = keysToJson(pitchKeys);
    object["loudKeys"] = keysToJson(loudKeys);
    object["reverse"] = reverse;
    object["trimStart"] = trimStart;
    object["tone"] = tone;
    object["wobble"] = wobble;
    object["retro"] = retro;
    object["swirl"] = swirl;
    object["steps"] = steps;
    object["repeats"] = repeats;
    object["space"] = space;
    object["punch"] = punch;
    object["weight"] = weight;
    object["pass"] = pass;
    object["detune"] = detune;
    object["seed"] = seed; // an unsigned JSON integer with all its digits
    if (instrument) {
        object["instrument"] = instrument->toJson();
    }
    if (instrumentSequence) {
        object["instrumentSequence"] = instrumentSequence->toJson();
    }
    return object;
}

namespace {

// Takes the member `key` into `field` when it converts; keeps the field otherwise.
template <typename Field, typename Convert>
void take(const nlohmann::json& object, std::string_view key, Field& field, Convert convert) {
    const auto* value = studio_json::member(object, key);
    if (value == nullptr) {
        return;
    }
    // The field is assigned only after a successful conversion, so one bad value costs that field
    // alone and never leaves it half read.
    if (auto converted = convert(*value)) {
        field = std::move(*converted);
    }
}

template <typename T>
std::optional<T> decoded(const nlohmann::json& value) {
    // Turns a decode error into an empty result so that a damaged part does not fail the whole
    // sound; other exceptions still pass through.
    try {
        return T::fromJson(value);
    } catch (const StudioDecodeError&) {
        return std::nullopt;
    }
}

std::optional<std::vector<StudioKey>> keyList(const nlohmann::json& value) {
    try {
        return keysFromJson(value);
    } catch (const StudioDecodeError&) {
        return std::nullopt;
    }
}

} // namespace

StudioSound StudioSound::fromJson(const nlohmann::json& value) {
    using namespace studio_json;
    requireObject(value);
    // Starting from the defaults is what gives skipped fields their value. Each take looks its key
    // up by name, so their order is free, but a field written by toJson without a line here is
    // lost on loading.
    StudioSound sound;
    take(value, "name", sound.name, asString);
    take(value, "kind", sound.kind, asString);
    take(value, "character", sound.character, [](const nlohmann::json& text) -> std::optional<Character> {
        const auto string = asString(text);
        return string ? characterFromRawValue(*string) : std::nullopt;
    });
    take(value, "look", sound.look, [](const nlohmann::json& text) -> std::optional<Look> {
        const auto string = asString(text);
        return string ? lookFromRawValue(*string) : std::nullopt;
    });
    take(value, "length", sound.length, asDouble);
    take(value, "pitchKeys", sound.pitchKeys, keyList);
    take(value, "loudKeys", sound.loudKeys, keyList);
    take(value, "reverse", sound.reverse, asBool);
    take(value, "trimStart", sound.trimStart, asDouble);
    take(value, "tone", sound.tone, asDouble);
    take(value, "wobble", sound.wobble, asDouble);
    take(value, "retro", sound.retro, asDouble);
    take(value, "swirl", sound.swirl, asDouble);
    take(value, "steps", sound.steps, asDouble);
    take(value, "repeats", sound.repeats, asDouble);
    take(value, "space", sound.space, asDouble);
    take(value, "punch", sound.punch, asDouble);
    take(value, "weight", sound.weight, asDouble);
    take(value, "pass", sound.pass, asDouble);
    take(value, "detune", sound.detune, asDouble);
    take(value, "seed", sound.seed, asUnsigned);
    if (const auto* choice = member(value, "instrument")) {
        // Assigned directly rather than through take, since the default is already none: a part
        // that cannot be decoded ends up absent, the same as a missing key.
        sound.instrument = decoded<StudioInstrumentChoice>(*choice);
    }
    if (const auto* sequence = member(value, "instrumentSequence")) {
        sound.instrumentSequence = decoded<StudioNoteSequence>(*sequence);
    }
    return sound;
}

} // namespace zav
