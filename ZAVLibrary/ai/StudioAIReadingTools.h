#pragma once

#include "platform/Task.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <optional>
#include <vector>

// The tools that read the open sound, search the library, listen and look at the reference video. None
// changes the sound or takes a checkpoint; those that measure or read pictures suspend while their
// background work runs and finish on the main thread.
namespace zav {

class StudioAIHost;

Task<nlohmann::json> aiGetProject(StudioAIHost& host, nlohmann::json arguments);
Task<nlohmann::json> aiListBlocks(StudioAIHost& host, nlohmann::json arguments);
Task<nlohmann::json> aiListInstruments(StudioAIHost& host, nlohmann::json arguments);
Task<nlohmann::json> aiListEffects(StudioAIHost& host, nlohmann::json arguments);
Task<nlohmann::json> aiSearchLibrary(StudioAIHost& host, nlohmann::json arguments);
Task<nlohmann::json> aiFindSounds(StudioAIHost& host, nlohmann::json arguments);
Task<nlohmann::json> aiDescribeSound(StudioAIHost& host, nlohmann::json arguments);
Task<nlohmann::json> aiCheckMix(StudioAIHost& host, nlohmann::json arguments);
Task<nlohmann::json> aiVideoFrames(StudioAIHost& host, nlohmann::json arguments);

// The picture times video_frames asks for: the first 12, how many more there are and the first of those.
struct StudioAIFrameTimes {
    std::vector<double> times;
    std::size_t remaining = 0;
    std::optional<double> firstRemaining;
};

// The times of the call's arguments: the finite numbers of "times" when it is an array of numbers; else
// the stretch from "from" (at least 0) to "to" (at most the duration) in steps of the larger of the
// frame detail and "every_frames" video frames (the frame rate counted as at least 1), the end included
// only when it falls on a step; one time when the stretch is empty. Worked out without listing every time.
StudioAIFrameTimes videoFrameTimesForAI(const nlohmann::json& arguments, double duration, double frameRate,
                                        int frameDetail);

} // namespace zav
