#include "storage/files/PlayableDamage.h"

#include "platform/AudioFileReader.h"
#include "storage/library/WaveformPeaks.h"

#include <memory>

namespace zav::FormatBridge {

namespace {

std::unique_ptr<AudioFileReader> openedOrNone(const std::filesystem::path& file) {
    try {
        return openAudioFile(file);
    } catch (const AudioFileError&) {
        return nullptr;
    }
}

// Seconds of a stated length; none when the file states none.
std::optional<double> statedSeconds(const AudioFileFormat& format) {
    if (!format.frameCount || !(format.sampleRate > 0)) {
        return std::nullopt;
    }
    return static_cast<double>(*format.frameCount) / format.sampleRate;
}

} // namespace

bool playableIsDamaged(const std::filesystem::path& source, const Outcome& outcome, std::stop_token stop) {
    const std::unique_ptr<AudioFileReader> playable = openedOrNone(outcome.url);
    if (!playable) {
        return false;
    }
    if (playable->completeness().cutShort) {
        return true;
    }
    if (!needsConversion(source)) {
        return false;
    }
    if (outcome.kind == Outcome::Kind::native) {
        // Only a length stated exactly can be found short; a compressed stream's ends where it ends.
        if (!playable->completeness().exactLength) {
            return false;
        }
        const PeakReading reading = readPeaks(*playable, 1, stop);
        return !reading.whole && !stop.stop_requested();
    }
    const std::unique_ptr<AudioFileReader> original = openedOrNone(source);
    if (!original || !original->completeness().exactLength) {
        return false;
    }
    const std::optional<double> wanted = statedSeconds(original->format());
    const std::optional<double> copied = statedSeconds(playable->format());
    // A copy at another rate may round to a frame or so less; a tenth of a percent and 10 ms allow for it.
    return wanted && copied && *copied < *wanted - (0.01 + *wanted * 0.001);
}

} // namespace zav::FormatBridge
