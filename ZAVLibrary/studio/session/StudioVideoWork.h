#pragma once

#include "studio/engine/StudioVideoAnalysis.h"
#include "studio/model/StudioVideo.h"

#include <filesystem>
#include <functional>
#include <stop_token>

namespace zav {

// The reference-video work the session hands to the background: reading a movie into a record and making
// its 1080p copy. The engine's by default; tests put quick stand-ins in. Called off the main thread.
struct StudioVideoWork {
    std::function<StudioVideo(const std::filesystem::path& movie)> inspect = StudioVideoAnalysis::inspect;
    std::function<std::filesystem::path(const std::filesystem::path& movie, const std::filesystem::path& folder,
                                        const std::function<void(double)>& progress, std::stop_token stop)>
        convert = StudioVideoAnalysis::convertTo1080p;
    // Where copies go; empty: "Studio Videos" in Application Support.
    std::filesystem::path copiesFolder;
};

} // namespace zav
