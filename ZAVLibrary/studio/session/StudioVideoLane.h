#pragma once

#include "platform/Task.h"
#include "platform/VideoReader.h"
#include "studio/session/StudioVideoPreviewPort.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// What the editor keeps of the reference video between lane refreshes: the analyses finished in this run,
// the file the preview shows, the person's Hide Video, what the lane and the pane show, and the running
// analysis. Main thread only.
namespace zav {

struct StudioVideoLane {
    struct Moments {
        std::vector<double> cuts;
        std::vector<double> hits;
    };

    std::map<std::string, Moments> analyses;  // by the video's path
    std::optional<std::string> shownPath;     // loaded into the preview; a refresh for it loads nothing
    bool previewHidden = false;               // the person chose Hide Video
    bool laneShown = false;                   // the lane over the timeline, 52 points high
    double total = 0;                         // the lane's length in seconds
    bool missing = false;                     // the preview found no file
    bool paneShown = false;                   // the pane the preview shows in
    Job<void> analysisTask;
    std::vector<VideoReader::Picture> frames; // the film strip, by the time asked for (`time`), in order
    std::uint64_t framesGeneration = 0;       // counts every change of `frames`
    Job<void> filmStripTask;
    std::optional<std::string> analysisActivity;
    std::string analysisMixID; // the sound the running analysis was started for
    std::shared_ptr<StudioVideoPreviewPort> preview = std::make_shared<StudioResolvedVideo>();

    static constexpr double kLaneHeight = 52;
};

} // namespace zav
