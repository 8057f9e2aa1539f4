#pragma once

#include "composition/model/StudioKey.h"
#include "composition/model/StudioNote.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zav {

class StudioGenerator;

// The parametric recipe of one Studio sound: how it is synthesized, how a recorded source is played back,
// or, for kind "instrument", which notes an instrument plays. A plain value, compared field by field and
// stored as a JSON object that is written in full and read tolerantly.
//
// The amounts `tone` … `detune` are used from 0 to 1 everywhere; the record itself does not clamp them,
// and reading keeps what is stored. The renderer takes `boundedForRender()`.
struct StudioSound {
    enum class Character {
        smooth, // sine        "Pure"
        bright, // square      "Retro"
        buzzy,  // sawtooth    "Buzzy"
        noisy,  // noise band following the pitch  "Airy"
    };

    // The voice look applied to a recorded source.
    enum class Look { none, radio, telephone, underwater, giant, tiny, robot, farAway, hall };

    std::string name = "Sound";
    std::string kind = "custom"; // "custom", "recording", "instrument" or a catalogue id
    Character character = Character::smooth;
    Look look = Look::none;
    double length = 0.5; // seconds
    std::vector<StudioKey> pitchKeys = defaultPitchKeys();
    std::vector<StudioKey> loudKeys = envelopeKeys(0.02, 0.6, 0.7);
    bool reverse = false;
    double trimStart = 0; // seconds into a recorded source
    double tone = 0.5;
    double wobble = 0;
    double retro = 0;
    double swirl = 0;
    double steps = 0;
    double repeats = 0;
    double space = 0;
    double punch = 0;
    double weight = 0;
    double pass = 0;
    double detune = 0;
    std::uint64_t seed = 1; // 0 stands for the generator's fixed seed
    std::optional<StudioInstrumentChoice> instrument;
    std::optional<StudioNoteSequence> instrumentSequence;

    friend bool operator==(const StudioSound&, const StudioSound&) = default;

    // --- Making sounds

    // The default sound: every field as declared above.
    static StudioSound makeDefault() { return {}; }

    // A sound that plays a recorded or imported source of `duration` seconds: kind "recording", length
    // min(duration, 30) with no lower bound, a flat pitch (0, 0.5), (1, 0.5) and full loudness throughout.
    static StudioSound recording(std::string name, double duration);

    // A new instrument part for an instrument id: named after the instrument ("Instrument" for an id the
    // catalogue lacks), 8 s long at full loudness, with a version-2 choice (a legacy drum-lane id becomes
    // "drums") and an empty version-2 note sequence.
    static StudioSound makeInstrument(std::string_view instrumentId);

    // The three smooth keys (0, 0.5), (0.5, 0.5), (1, 0.5).
    static std::vector<StudioKey> defaultPitchKeys();

    // The loudness envelope (0, 0, linear), (a′, 1, smooth), (r′, sustain, smooth), (1, 0, smooth) with
    // a′ = attack within 0.001…0.998 and r′ = max(release, a′ + 0.001) at most 0.999. The sustain is
    // taken as it is.
    static std::vector<StudioKey> envelopeKeys(double attack, double release, double sustain);

    // --- Derived accessors over the keys

    struct PitchShape {
        double start = 0.5;
        double middle = 0.5;
        double end = 0.5;
        friend bool operator==(const PitchShape&, const PitchShape&) = default;
    };

    // (first v, v of the key at count ÷ 2 when there are three or more keys else 0.5, last v);
    // (0.5, 0.5, 0.5) without keys.
    PitchShape pitchShape() const;
    // Exactly three smooth keys (0, start), (m, middle), (1, end); m is the old middle key's t when there
    // were exactly three keys, else 0.5.
    void setPitchShape(const PitchShape& shape);

    // The middle key's t with exactly three pitch keys, else 0.5. Writing only acts on exactly three keys
    // and keeps the time within 0.02…0.98.
    double pitchMiddleTime() const;
    void setPitchMiddleTime(double time);

    // The t of the loudest loudness key (the first of equal maxima); 0.02 without keys.
    double attack() const;
    // The t of the third loudness key when there are exactly four, else 0.6.
    double release() const;
    // The v of the third loudness key when there are exactly four, else 0.7.
    double sustain() const;
    // Setting one of the three rebuilds the loudness keys as an envelope from the new value and the other
    // two as read before the change.
    void setAttack(double value);
    void setRelease(double value);
    void setSustain(double value);
    // The t of the loudest loudness key; 0 without keys.
    double peakPosition() const;

    // --- Seeded takes

    // One take: the curves, length, tone, space and detune nudged by draws of one generator started at
    // `seed`; the take's seed is the generator's next value. Name, kind and the other fields stay.
    static StudioSound variation(const StudioSound& sound, std::uint64_t seed);

    // `count` takes of `sound` from one generator started at `seed`; the first n takes of n + 1 are the
    // n takes.
    static std::vector<StudioSound> variants(const StudioSound& sound, std::size_t count, std::uint64_t seed);

    // One take of `variants`, drawn from `generator` where the previous take left it.
    static StudioSound variantTake(const StudioSound& sound, StudioGenerator& generator);

    // --- Instrument parts

    bool isInstrument() const { return kind == "instrument"; }

    // The notes as stored (at most kStudioMaxNotes); for a part of an earlier version with no notes, its
    // single note from the instrument choice; otherwise none.
    std::vector<StudioNote> notes() const;

    // Stores at most kStudioMaxNotes notes (the first ones) as a version-2 sequence and brings a present
    // instrument choice to version 2 ("drums" for a legacy drum-lane id).
    void setNotes(std::vector<StudioNote> notes);

    // --- Rendering

    // A copy the renderer can trust whatever a document held: length within 0.02…30 s (600 s for an
    // instrument part), amounts within 0…1, trimStart at or above 0, key positions and values within 0…1,
    // notes as reading clamps them and at most kStudioMaxNotes; values that are not finite take their
    // defaults. Equal to the sound itself for every sound the editor makes.
    StudioSound boundedForRender() const;

    // --- JSON

    // The 21 keys "name" … "seed" always, in field order, then "instrument" and "instrumentSequence" only
    // when present. The seed is written as an exact unsigned integer.
    nlohmann::ordered_json toJson() const;

    // Tolerant: starts from the default sound and takes each of the 23 keys that reads as its field's
    // type; an absent, null or unreadable value (wrong kind, unknown case, a key list with one bad key or
    // too many keys, a negative, fractional or non-integer seed) keeps the default. Throws
    // StudioDecodeError only when the value is not an object.
    static StudioSound fromJson(const nlohmann::json& value);

    static std::optional<Character> characterFromRawValue(std::string_view text);
    static std::optional<Look> lookFromRawValue(std::string_view text);
};

std::string_view rawValue(StudioSound::Character character);
std::string_view rawValue(StudioSound::Look look);

// The display name of a look: "Original" for none, "Far away" for farAway, else the stored value with a
// capital first letter.
std::string lookTitle(StudioSound::Look look);

// The label of a character in the editor's "Texture" choice.
std::string_view characterLabel(StudioSound::Character character);

// The two nudges of the seeded takes. `jitterValue`: one draw u; value + amount × (2u − 1) within 0…1.
// `jitterKeys`: each key's value nudged, and each inner key's time moved by up to the time amount while
// staying 0.002 inside its neighbours; with `keepEnds` the end values are restored afterwards (their
// draws still made). An empty list makes no draw.
double jitterValue(StudioGenerator& generator, double value, double amount);
std::vector<StudioKey> jitterKeys(std::vector<StudioKey> keys, bool keepEnds, StudioGenerator& generator,
                                  double timeAmount, double valueAmount);

} // namespace zav
