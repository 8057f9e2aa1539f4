#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// The practice sounds shipped with the application for first-run setup: "practice.json" (an array of
// objects with "name", "duration" and "peaks") beside one WAV file per sound named after it. Plain
// values, no Qt.
namespace zav {

struct PracticeSound {
    std::string name;                 // also the id; the file is the name and ".wav"
    double duration = 0;              // seconds
    std::vector<std::uint8_t> peaks;  // each value rounded and clamped to 0…255

    friend bool operator==(const PracticeSound&, const PracticeSound&) = default;
};

// The practice folder: "Practice" among the shipped resources when it holds practice.json, else the one
// this build rendered; none when neither exists.
std::optional<std::filesystem::path> practiceResourcesFolder();

// The sounds of a decoded practice.json, in file order. None when the top level is not an array. An
// entry that is not an object, lacks a key or holds one of another type is left out, as is a name that
// is not a single plain file name (empty, ".", "..", or holding "/", "\" or a NUL) and a name met before.
// Durations that are not finite or below zero count as 0.
std::optional<std::vector<PracticeSound>> decodePracticeSounds(const nlohmann::json& document);

// practice.json of `folder` read and decoded; none when it cannot be read, is no JSON or is no array.
std::optional<std::vector<PracticeSound>> readPracticeSounds(const std::filesystem::path& folder);

// The audio file of a sound in `folder`, when it is a regular file (a folder of that name is no sound).
std::optional<std::filesystem::path> practiceSoundFile(const std::filesystem::path& folder,
                                                      const std::string& name);

} // namespace zav
