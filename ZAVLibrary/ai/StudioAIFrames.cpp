/*
 * Takes still pictures from a video for the AI and keeps them as files, one folder per sound,
 * under a private temporary root. The reader returns JPEGs in memory; the saver writes them into
 * the sound's folder and then prunes the root by age. A sound's id must have the form of a UUID
 * before a path is built from it. File errors are swallowed, so callers are not told when a
 * picture could not be saved or removed.
 */
#include "ai/StudioAIFrames.h"

#include "platform/AtomicFile.h"
#include "platform/Places.h"
#include "platform/VideoStills.h"

#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <exception>
#include <system_error>

namespace zav {

namespace {

constexpr int kLongestAIFrameSide = 512;
constexpr int kAIFrameQuality = 80;

// The canonical text of a UUID in either letter case: 8-4-4-4-12 hexadecimal digits.
bool isUuidText(const std::string& text) {
    if (text.size() != 36) {
        return false;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        // The cast is needed because isxdigit is undefined for negative values, which non-ASCII
        // bytes can be.
        if (dash ? c != '-' : !std::isxdigit(static_cast<unsigned char>(c))) {
            return false;
        }
    }
    return true;
}

} // namespace

int studioAIFrameDetail(const nlohmann::json& state) {
    if (!state.is_object()) {
        return 4;
    }
    const auto found = state.find(kStudioAIFrameDetailKey);
    // A number stored as a float, such as 10.0, is not an integer here and gives the default of 4.
    if (found == state.end() || !found->is_number_integer()) {
        return 4;
    }
    // Read at 64 bits and compared before narrowing, so a huge number cannot wrap into one of the
    // allowed values.
    const auto value = found->get<std::int64_t>();
    return value == 1 || value == 4 || value == 10 ? static_cast<int>(value) : 4;
}

std::filesystem::path studioAIFrameRoot() {
    return privateTemporaryFolder() / "zav-ai-frames";
}

std::string studioAIFrameFileName(double time) {
    char name[64];
    // Padding with zeros to ten characters makes names sort by time: 1.2 gives 000001.200.jpg.
    // Times that round to the same millisecond share a name, so the later picture replaces the
    // earlier.
    std::snprintf(name, sizeof name, "%010.3f.jpg", time);
    return name;
}

std::vector<StudioAIFrame> readVideoFramesForAI(const std::filesystem::path& video, const std::vector<double>& times,
                                                double duration) {
    std::vector<StudioAIFrame> frames;
    auto stills = VideoStills::open(video);
    if (!stills) {
        return frames;
    }
    for (const double time : times) {
        // Written as a negated range test so that NaN is skipped too.
        if (!(time >= 0 && time <= duration)) {
            continue;
        }
        if (auto jpeg = stills->jpegAt(time, kLongestAIFrameSide, kLongestAIFrameSide, kAIFrameQuality)) {
            frames.push_back({time, std::move(*jpeg)});
        }
    }
    return frames;
}

void saveAIFrames(const std::vector<StudioAIFrame>& frames, const std::string& soundID,
                  const std::filesystem::path& root) {
    // With any other id nothing is written, but the pruning below still runs.
    if (isUuidText(soundID)) {
        const auto folder = root / soundID;
        std::error_code ignored;
        std::filesystem::create_directories(folder, ignored);
        for (const auto& frame : frames) {
            // The try is inside the loop, so one failed write does not stop the remaining frames.
            try {
                writeFileAtomically(folder / studioAIFrameFileName(frame.time), frame.jpeg);
            } catch (const std::exception&) {
            }
        }
    }
    pruneAIFrames(kStudioAIFrameAge, root);
}

void removeAIFrameFolder(const std::string& soundID, const std::filesystem::path& root) {
    // Guards the recursive removal: an empty id would make the path the root itself, and ".." the
    // folder above it.
    if (!isUuidText(soundID)) {
        return;
    }
    std::error_code ignored;
    std::filesystem::remove_all(root / soundID, ignored);
}

void pruneAIFrames(double maximumAge, const std::filesystem::path& root,
                   std::optional<std::filesystem::file_time_type> givenNow) {
    std::error_code error;
    const auto now = givenNow.value_or(std::filesystem::file_time_type::clock::now());
    // A missing or unreadable root sets `error` and ends the loop quietly. Each entry is judged
    // whole: a sound's folder goes by its own modification time, not by the dates of its files.
    for (std::filesystem::directory_iterator entry(root, error), end; !error && entry != end; entry.increment(error)) {
        std::error_code timeError;
        bool old = true; // a link planted in the root is removed as a link
        // Links are caught first because last_write_time follows them and would give the target's
        // date. An entry whose status cannot be read also stays marked as old.
        if (std::filesystem::symlink_status(entry->path(), timeError).type() != std::filesystem::file_type::symlink &&
            !timeError) {
            const auto modified = entry->last_write_time(timeError);
            // In seconds as doubles: a date at the clock's far ends cannot overflow the difference.
            const double age = std::chrono::duration<double>(now.time_since_epoch()).count() -
                               std::chrono::duration<double>(modified.time_since_epoch()).count();
            // An unreadable date counts as old; an entry exactly at the maximum age is kept.
            old = timeError || age > maximumAge;
        }
        if (old) {
            std::error_code removeError;
            std::filesystem::remove_all(entry->path(), removeError);
        }
    }
}

} // namespace zav
