/*
 * Builds the table of playable instruments on first use and answers lookups by id, row and pitch
 * from it. An id from an older document leads to the drum kit in find, while legacyDrumLanePitch
 * tells which of the kit's pitches it meant, so such a document needs both answers. Row lists and
 * row names depend on whether the entry has lanes; without lanes they come from plain pitch
 * arithmetic.
 */
#include "composition/model/StudioInstrumentInfo.h"

#include <array>
#include <utility>

namespace zav {

namespace {

// For both kits low and high equal the lowest and highest lane pitch (36 and 70 for the drums), so
// a lane added outside that span means moving the bounds too.
std::vector<StudioInstrumentInfo> makeCatalogue() {
    // The empty lane list passed last is what makes isKit() answer false for these entries.
    const auto pitched = [](const char* id, const char* name, const char* symbol, std::int64_t low,
                            std::int64_t high) {
        return StudioInstrumentInfo{id, name, symbol, low, high, {}};
    };
    return {
        pitched("piano", "Piano", "pianokeys", 21, 108),
        pitched("guitar", "Guitar", "guitars", 40, 88),
        pitched("violin", "Violin", "music.note", 55, 100),
        pitched("flute", "Flute", "music.note", 60, 96),
        pitched("bass", "Double bass", "music.note", 28, 59),
        pitched("cello", "Cello", "music.note", 36, 76),
        pitched("strings", "String section", "music.note", 55, 96),
        pitched("horn", "French horn", "music.note", 34, 64),
        pitched("trumpet", "Trumpet", "music.note", 52, 84),
        pitched("harp", "Harp", "music.note", 24, 103),
        pitched("marimba", "Marimba", "music.note", 45, 96),
        pitched("glockenspiel", "Glockenspiel", "music.note", 79, 108),
        pitched("fm-bell", "Electric bell", "music.note", 48, 96),
        pitched("glass-pad", "Glass", "music.note", 36, 84),
        pitched("pulse-bass", "Retro bass", "music.note", 28, 60),
        pitched("saw-lead", "Buzzy lead", "music.note", 48, 84),
        pitched("bowed-metal", "Bowed metal", "music.note", 36, 84),
        pitched("glitch-synth", "Glitch", "music.note", 48, 84),
        pitched("space-drone", "Space drone", "music.note", 24, 60),
        StudioInstrumentInfo{
            "drums",
            "Drum kit",
            "drums",
            36,
            70,
            {{49, "Crash"}, {42, "Hi-hat"}, {70, "Shaker"}, {48, "Tom"}, {38, "Snare"}, {36, "Kick"}}},
        StudioInstrumentInfo{"percussion",
                             "Percussion",
                             "drums",
                             39,
                             76,
                             {{76, "Woodblock"},
                              {56, "Cowbell"},
                              {54, "Tambourine"},
                              {39, "Claps"},
                              {63, "Conga"},
                              {41, "Timpani"}}},
    };
}

// Every pitch here is also a lane of the "drums" entry. Moving a lane there without this table
// would leave an old id pointing at a pitch that rowName cannot name.
constexpr std::array<std::pair<std::string_view, std::int64_t>, 6> kLegacyDrumLanes{{
    {"bass-drum", 36},
    {"snare-drum", 38},
    {"closed-hat", 42},
    {"cymbal", 49},
    {"shaker", 70},
    {"tenor-drum", 48},
}};

// The remainder takes the sign of the pitch, so −1 % 12 is −1 and becomes 11 (B). The result is
// within 0…11 and can index a table.
std::int64_t pitchClass(std::int64_t pitch) {
    const std::int64_t c = pitch % 12;
    return c < 0 ? c + 12 : c;
}

} // namespace

const std::vector<StudioInstrumentInfo>& StudioInstrumentInfo::all() {
    static const std::vector<StudioInstrumentInfo> catalogue = makeCatalogue();
    return catalogue;
}

const StudioInstrumentInfo* StudioInstrumentInfo::find(std::string_view id) {
    // The lane is lost in this step: "snare-drum" and "cymbal" both give the same kit entry.
    const std::string_view wanted = isLegacyDrumLane(id) ? std::string_view("drums") : id;
    for (const StudioInstrumentInfo& info : all()) {
        if (info.id == wanted) {
            return &info;
        }
    }
    // An unknown id, the empty one included, gives null, so callers have to test the result before
    // using it.
    return nullptr;
}

// Both ends of a pitched range are included: the piano gives 108 down to 21, which is 88 rows.
// Lanes are not sorted by pitch; the drums start 49, 42, 70.
std::vector<std::int64_t> StudioInstrumentInfo::pitches() const {
    std::vector<std::int64_t> result;
    if (isKit()) {
        for (const Lane& lane : lanes) {
            result.push_back(lane.pitch);
        }
        return result;
    }
    // Highest first, as the rows of the piano roll stand.
    for (std::int64_t pitch = high; pitch >= low; --pitch) {
        result.push_back(pitch);
    }
    return result;
}

std::optional<std::string> StudioInstrumentInfo::rowName(std::int64_t pitch) const {
    if (!isKit()) {
        // The pitch is not compared with low and high, so a pitched instrument also names notes
        // outside its range.
        return noteName(pitch);
    }
    for (const Lane& lane : lanes) {
        if (lane.pitch == pitch) {
            return lane.name;
        }
    }
    return std::nullopt;
}

std::string noteName(std::int64_t pitch) {
    static constexpr std::array<const char*, 12> names{"C", "C\u266F", "D", "D\u266F", "E", "F", "F\u266F",
                                                       "G", "G\u266F", "A", "A\u266F", "B"};
    const std::int64_t octave = pitch / 12 - 1; // division truncates toward zero
    // For 70 the pitch class is 10 and the octave 70 / 12 − 1 = 4, which gives "A♯4".
    return std::string(names[static_cast<std::size_t>(pitchClass(pitch))]) + std::to_string(octave);
}

bool isBlackKey(std::int64_t pitch) {
    const std::int64_t c = pitchClass(pitch);
    return c == 1 || c == 3 || c == 6 || c == 8 || c == 10;
}

std::optional<std::int64_t> legacyDrumLanePitch(std::string_view id) {
    for (const auto& [lane, pitch] : kLegacyDrumLanes) {
        if (lane == id) {
            return pitch;
        }
    }
    return std::nullopt;
}

// Asks the same table as the pitch lookup, so an id that find sends to the drums has a lane pitch
// as well.
bool isLegacyDrumLane(std::string_view id) {
    return legacyDrumLanePitch(id).has_value();
}

} // namespace zav
