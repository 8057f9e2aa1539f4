#pragma once

#include "composition/model/StudioLayer.h"
#include "composition/model/StudioSound.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zav {

// One entry of the built-in Studio catalogue: a building block, a preset sound, a music bed or a motion
// preset. Single-sound entries carry only their sound; music beds and motion presets also carry their
// layers, and motion presets the time at which the hits of those layers meet.
//
// The catalogue's lists are built once, on first use, from the shipped catalogue resource (see
// StudioCatalog) and never change afterwards; every accessor is safe from any thread.
struct StudioKind {
    // The groups the entries are shown in. The raw value of a section is its display title.
    enum class Section {
        presets,
        interface,
        feedback,
        success,
        error,
        haptic,
        motion,
        sweep,
        rise,
        glitch,
        sparkle,
        ambient,
        music,
        games,
    };

    // One titled group of building blocks, holding block ids in display order.
    struct BlockGroup {
        std::string title;
        std::vector<std::string> ids;
        friend bool operator==(const BlockGroup&, const BlockGroup&) = default;
    };

    // One row of a motion preset: a preset id and the level of its layer.
    struct MotionRow {
        std::string id;
        double level = 1;
    };

    // One row of a music bed: a block or preset id, an optional 16-step pattern ("x" plays, "." rests)
    // and the level of its layer.
    struct BedRow {
        std::string id;
        std::optional<std::string> pattern;
        double level = 1;
    };

    std::string id; // unique across blocks, presets, music beds and motion presets
    std::string name;
    Section section = Section::interface;
    StudioSound sound;                              // for a multi-layer entry, the sound of its tile
    std::optional<std::vector<StudioLayer>> recipe; // music beds and motion presets only
    std::optional<double> hit;                      // motion presets only: seconds to the main hit

    // --- Making sounds

    // A fresh take of the entry: its sound named after the entry, of kind `id`, varied by `seed` (a new
    // random non-zero seed when none is given) and named "<name> <n>" when n is 2 or more.
    StudioSound makeSound(int n = 1, std::optional<std::uint64_t> seed = std::nullopt) const;

    // --- Search

    // Whether every blank-separated word of the lower-cased query occurs, as a substring, in the entry's
    // lower-cased name, its lower-cased section title and its search words. Only the space character
    // separates words; a query without words matches every entry.
    bool matches(std::string_view query) const;

    // The search words of the presets that have them, by preset id.
    static const std::map<std::string, std::vector<std::string>, std::less<>>& keywords();

    // --- The catalogue's lists

    // The 51 building blocks, in display order. Not part of `all()`.
    static const std::vector<StudioKind>& blocks();
    // The six block groups, in display order.
    static const std::vector<BlockGroup>& blockGroups();
    // The 124 preset sounds, in catalogue order.
    static const std::vector<StudioKind>& catalogue();
    // The six music beds and the six motion presets.
    static const std::vector<StudioKind>& musicBeds();
    static const std::vector<StudioKind>& motionPresets();
    // The presets, then the music beds, then the motion presets.
    static const std::vector<StudioKind>& all();

    // The first entry of `all()` with this id, else the first block with it, else none.
    static std::optional<StudioKind> lookup(std::string_view id);

    // --- Multi-layer entries

    // A motion preset: the layers of the rows' presets (rows naming no preset are skipped), each placed
    // so that its hit lands on the anchor, the latest hit time plus 0.25 s. Section presets, hit = anchor;
    // the sound is the first layer's, lasting until the last layer ends (the default sound without
    // layers).
    static StudioKind motionPreset(std::string id, std::string name, std::span<const MotionRow> rows);

    // A music bed: one layer per row that names a block or preset (others are skipped); section music, no
    // hit, the first layer's sound (the default sound without layers).
    static StudioKind musicBed(std::string id, std::string name, std::span<const BedRow> rows);

    // The layer of one bed row: the block, else the preset, with that id, at offset 0 and the row's level;
    // with a pattern its steps, without one the sound lasts 4 s. None when neither list holds the id.
    static std::optional<StudioLayer> bedLayer(const BedRow& row);

    // The seconds from the start of a sound to its main hit: length × peak position ÷ the number of copies
    // its repeats make (round(repeats × 11) + 1, at least 1).
    static double hitTime(const StudioSound& sound);

    // One flag per character of a step pattern, true exactly at "x".
    static std::vector<bool> patternFlags(std::string_view pattern);
};

// The section's display title ("Motion presets", "Interface", …).
std::string_view rawValue(StudioKind::Section section);

// The section's title, which is its raw value.
inline std::string_view title(StudioKind::Section section) {
    return rawValue(section);
}

// The section whose raw value is exactly `text`.
std::optional<StudioKind::Section> sectionFromRawValue(std::string_view text);

// Every section, in display order.
std::span<const StudioKind::Section> allSections();

} // namespace zav
