#pragma once

#include <nlohmann/json.hpp>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Still pictures of the open sound's reference video for the AI: the frame-detail setting, reading the
// pictures, and the JPEG copies kept per sound in the frame root while the AI works. The files are
// written and deleted on the main thread only; reading pictures runs off it.
namespace zav {

inline constexpr std::string_view kStudioAIFrameDetailKey = "native:studio-ai-frame-detail";
// How old, in seconds, the frames of a sound may grow before they are deleted.
inline constexpr double kStudioAIFrameAge = 600;

// The stored frame detail (the smallest step in video frames between pictures) when it is exactly 1, 4
// or 10; else 4. `state`: the library model's state dictionary.
int studioAIFrameDetail(const nlohmann::json& state);

// One picture: the time asked for (seconds from the video's start) and its JPEG bytes.
struct StudioAIFrame {
    double time = 0;
    std::string jpeg;
    friend bool operator==(const StudioAIFrame&, const StudioAIFrame&) = default;
};

// The frame root, "zav-ai-frames" in the private temporary folder (not created here).
std::filesystem::path studioAIFrameRoot();

// The file name of a frame at `time`: "%010.3f.jpg" (1.76 s gives "000001.760.jpg").
std::string studioAIFrameFileName(double time);

// The pictures of `video` at `times`, in that order: times outside 0…`duration` (and not numbers) are
// skipped, as are times no frame can be decoded at; each picture upright, fitted into 512 × 512 without
// enlarging, JPEG at quality 80. A video that cannot be read gives none. Blocks: call it off the main
// thread.
std::vector<StudioAIFrame> readVideoFramesForAI(const std::filesystem::path& video, const std::vector<double>& times,
                                                double duration);

// Writes the frames of the sound `soundID` into its folder under `root` (the later of two frames with
// the same name wins), then prunes the root. Every failure is ignored.
void saveAIFrames(const std::vector<StudioAIFrame>& frames, const std::string& soundID,
                  const std::filesystem::path& root = studioAIFrameRoot());

// Deletes the folder of the sound `soundID`. Nothing when there is none, or when the id is not a UUID
// (it names a folder, so nothing else may reach outside the root).
void removeAIFrameFolder(const std::string& soundID, const std::filesystem::path& root = studioAIFrameRoot());

// Deletes every direct entry of `root` last modified more than `maximumAge` seconds ago; an entry whose
// date cannot be read counts as old, one exactly that old stays. A missing root changes nothing. `now`:
// the file clock's now unless given.
void pruneAIFrames(double maximumAge, const std::filesystem::path& root = studioAIFrameRoot(),
                   std::optional<std::filesystem::file_time_type> now = std::nullopt);

} // namespace zav
