#pragma once

#include "composition/model/StudioProjectEntry.h"

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace zav {

class NativeLibraryModel;

// The manifest of a project package ("project.zavproj"): the project's own fields and one entry per
// sound, in cue order. A plain value, copied freely to background work. Its JSON keys are the field
// names; optional fields without a value are left out, never written as null.
struct ProjectManifest {
    struct Link {
        std::string label;
        std::string url;
        friend bool operator==(const Link&, const Link&) = default;
    };

    struct Info {
        struct Counts {
            std::optional<std::int64_t> sounds;
            std::optional<double> durationSec;
            std::optional<std::int64_t> sizeKb;
            friend bool operator==(const Counts&, const Counts&) = default;
        };

        std::string name;
        std::string description;
        std::string author;
        std::string created;
        std::string updated;
        std::optional<std::string> notes;
        std::optional<std::string> color;
        std::optional<std::string> colorName; // read when present, never written by the builder
        std::optional<std::vector<std::string>> tags;
        std::optional<std::vector<Link>> links;
        std::optional<std::vector<Link>> urls; // the older key of `links`; read, never written
        std::optional<Counts> counts;
        friend bool operator==(const Info&, const Info&) = default;
    };

    struct Entry {
        std::string rel;
        std::string name;
        std::string pool;
        std::optional<std::string> category;
        std::optional<double> dur;
        std::optional<std::int64_t> sizeKb;
        std::optional<std::string> file;
        friend bool operator==(const Entry&, const Entry&) = default;
    };

    static constexpr const char* kFormat = "zavlib-project";
    static constexpr std::int64_t kVersion = 2;

    std::string format = kFormat;
    std::int64_t version = kVersion;
    std::string exportedAt;
    std::string app;
    std::optional<std::string> libraryRoot;
    Info project;
    std::vector<Entry> sounds;
    bool includesAudio = false;
    std::optional<std::vector<StudioProjectEntry>> studio;

    friend bool operator==(const ProjectManifest&, const ProjectManifest&) = default;

    // The sums of the entries' `dur` and `sizeKb` that are present (0 when none).
    double totalDuration() const;
    std::int64_t totalSizeKb() const;

    nlohmann::json toJSON() const;
    // Pretty-printed UTF-8 JSON, keys sorted, "/" not escaped.
    std::string encoded() const;
    // The manifest in `value`, or none when a required key is missing or any known key has a value of
    // the wrong kind; unknown keys are ignored.
    static std::optional<ProjectManifest> fromJSON(const nlohmann::json& value);
};

// The writing application as a manifest names it: "ZAV Vorlek", or "ZAV Vorlek A-251" in any comparison
// build of `info` (the application's information dictionary).
std::string manifestAppName(const nlohmann::json& info);

// The sound's stored waveform duration, none without a waveform. Main thread.
std::optional<double> storedDuration(const NativeLibraryModel& model, const std::string& soundID);

// One entry of a cue: from the library sound it resolves to, else from the cue itself. Main thread.
ProjectManifest::Entry manifestEntry(NativeLibraryModel& model, const nlohmann::json& cue);

// The manifest of a project record (without its audio unless `includeAudio`); never fails. Main thread.
ProjectManifest makeManifest(NativeLibraryModel& model, const nlohmann::json& project, bool includeAudio);

} // namespace zav
