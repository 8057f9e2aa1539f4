#pragma once

#include "composition/engine/StudioVideoAnalysis.h"
#include "composition/model/StudioVideo.h"
#include "platform/VideoReader.h"

#include <filesystem>
#include <functional>
#include <stop_token>
#include <vector>

namespace zav {

// The film strip of the movie at `movie` (40 thumbnails fitted into 192 × 64 pixels).
std::vector<VideoReader::Picture> studioFilmStripFrames(const std::filesystem::path& movie, double duration,
                                                        std::stop_token stop);

// The reference-video work the session hands to the background: reading a movie into a record and making
// its 1080p copy. The engine's by default; tests put quick stand-ins in. Called off the main thread.
struct StudioVideoWork {
    std::function<StudioVideo(const std::filesystem::path& movie)> inspect = StudioVideoAnalysis::inspect;
    std::function<std::filesystem::path(const std::filesystem::path& movie, const std::filesystem::path& folder,
                                        const std::function<void(double)>& progress, std::stop_token stop)>
        convert = StudioVideoAnalysis::convertTo1080p;
    // The cuts and hits of a movie (seconds of video time).
    std::function<StudioVideoAnalysis::Moments(const std::filesystem::path& movie, double duration, double frameRate,
                                               std::stop_token stop)>
        analyse = [](const std::filesystem::path& movie, double duration, double frameRate, std::stop_token stop) {
            return StudioVideoAnalysis::analyse(movie, duration, frameRate, stop);
        };
    // The film strip's thumbnails of a movie `duration` seconds long, each `time` the moment asked for;
    // frames that do not decode are left out.
    std::function<std::vector<VideoReader::Picture>(const std::filesystem::path& movie, double duration,
                                                    std::stop_token stop)>
        filmStrip = studioFilmStripFrames;
    // Where copies go; empty: "Studio Videos" in Application Support.
    std::filesystem::path copiesFolder;
};

} // namespace zav
