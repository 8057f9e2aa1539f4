#pragma once

#include "composition/model/StudioKind.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace zav {

// The tables of the built-in Studio catalogue as the shipped resource "catalog.json" holds them, under
// its keys "studioBlocks", "studioBlockGroups", "studioPresets", "studioKeywords", "studioMusicBeds" and
// "studioMotionPresets" (the file's other keys belong to search and are not read here).
//
// A block or preset is one object: "id", "name", "section" (the section's title), "character", "length",
// either "pitch" [start, middle, end] with an optional "middle" time or "pitchKeys" [[t, v, ease], …],
// "envelope" [attack, release, sustain], an optional "reverse" and any of the amounts "tone" … "detune".
// Its sound is the default sound with those values; the loudness keys are the envelope's keys.
struct StudioCatalog {
    struct MotionPresetDefinition {
        std::string id;
        std::string name;
        std::vector<StudioKind::MotionRow> rows;
    };

    struct MusicBedDefinition {
        std::string id;
        std::string name;
        std::vector<StudioKind::BedRow> rows;
    };

    std::vector<StudioKind> blocks;
    std::vector<StudioKind::BlockGroup> blockGroups;
    std::vector<StudioKind> presets;
    std::map<std::string, std::vector<std::string>, std::less<>> keywords;
    std::vector<MotionPresetDefinition> motionPresets;
    std::vector<MusicBedDefinition> musicBeds;

    // Reads the Studio tables of a catalogue object. Every table is required and read strictly: a missing
    // table, an unknown key in an entry, a value of the wrong kind, an unknown section, character or ease,
    // or a repeated id throws StudioDecodeError naming where it sits ("studioPresets[3].length").
    static StudioCatalog fromJson(const nlohmann::json& catalog);

    // fromJson of the file at `path`; a file that is missing, unreadable or not JSON throws
    // StudioDecodeError too.
    static StudioCatalog read(const std::filesystem::path& path);

    // The catalogue of this run, read once from "catalog.json" in resourcesFolder() on first use (safe
    // when first uses race). A resource that does not read is logged once and gives empty tables, so
    // Studio still opens, without ready-made sounds.
    static const StudioCatalog& shared();
};

} // namespace zav
