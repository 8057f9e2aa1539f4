#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zav {

// One instrument of the fixed catalogue that instrument parts play: a pitched instrument over a MIDI
// range, or a kit whose rows are named drum lanes at fixed pitches.
struct StudioInstrumentInfo {
    struct Lane {
        std::int64_t pitch = 0;
        std::string name;
        friend bool operator==(const Lane&, const Lane&) = default;
    };

    std::string id;     // stored in documents
    std::string name;   // display name
    std::string symbol; // symbol image name
    std::int64_t low = 0;
    std::int64_t high = 0;
    std::vector<Lane> lanes; // rows of a kit, top row first; empty for a pitched instrument

    bool isKit() const { return !lanes.empty(); }

    // The 21 instruments in menu order: 19 pitched, then "drums" and "percussion". Built once, on first use
    // from any thread.
    static const std::vector<StudioInstrumentInfo>& all();

    // The entry with exactly this id (case-sensitive); a legacy drum-lane id finds "drums".
    static const StudioInstrumentInfo* find(std::string_view id);

    // A kit's lane pitches in lane order; every pitch from high down to low for a pitched instrument.
    std::vector<std::int64_t> pitches() const;

    // A kit's first lane at that pitch, or none; the note name for a pitched instrument.
    std::optional<std::string> rowName(std::int64_t pitch) const;

    friend bool operator==(const StudioInstrumentInfo&, const StudioInstrumentInfo&) = default;
};

// "C4" for 60, "C♯4" for 61 (the musical sharp sign), "C-1" for 0, "B-1" for −1.
std::string noteName(std::int64_t pitch);

// True for the pitch classes C♯, D♯, F♯, G♯ and A♯.
bool isBlackKey(std::int64_t pitch);

// Documents of earlier versions stored one instrument per drum ("bass-drum", "snare-drum", "closed-hat",
// "cymbal", "shaker", "tenor-drum"); each means the kit "drums" at one pitch.
std::optional<std::int64_t> legacyDrumLanePitch(std::string_view id);
bool isLegacyDrumLane(std::string_view id);

} // namespace zav
