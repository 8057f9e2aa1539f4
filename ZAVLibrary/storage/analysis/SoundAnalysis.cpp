/*
 * Works out the longest span the requested analyses need, decodes that much once and hands each
 * analysis the part it would have read alone. The file form opens a reader and passes it to the
 * reader form, which does the work. A decode without errors feeds the print and the classes
 * directly; after a failed read both skip the shared samples and read again from frame 0. The
 * profile comes from the shared decode either way.
 */
#include "storage/analysis/SoundAnalysis.h"

#include "platform/AudioFileReader.h"
#include "storage/analysis/AudioFileStart.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

namespace zav {
namespace {

bool rewind(AudioFileReader& reader) {
    try {
        reader.seek(0);
        return true;
    } catch (const AudioFileError&) {
        return false;
    }
}

} // namespace

SoundAnalysis analyzeSound(AudioFileReader& reader, SoundAnalysisKinds kinds,
                           SoundClassifier::RequestPool& pool) {
    SoundAnalysis analysis;
    const AudioFileFormat format = reader.format();
    const double rate = format.sampleRate;
    // The negated comparison also turns away a rate that is not a number. An absent frame count
    // passes: the length is then unknown and counts as infinite below.
    if (!kinds.any() || !(rate > 0) || format.channelCount == 0 ||
        (format.frameCount && *format.frameCount <= 0)) {
        return analysis;
    }
    const double stated =
        format.frameCount ? static_cast<double>(*format.frameCount) : std::numeric_limits<double>::infinity();
    // What each reading of its own would ask for.
    const auto profileWanted = static_cast<std::size_t>(std::min(rate * kAcousticProfileSeconds, stated));
    const auto printWanted = static_cast<std::size_t>(static_cast<std::uint32_t>(
        std::min({rate * AudioPrint::kSeconds, stated,
                  static_cast<double>(std::numeric_limits<std::uint32_t>::max())})));
    const auto classesWanted =
        static_cast<std::size_t>(std::min(std::trunc(rate * SoundClassifier::kAnalysedSeconds), stated));

    // The longest request wins: at 44,100 Hz a long file needs 1,323,000 frames for the profile's
    // 30 s, which also covers the print's 352,800 and the classes' 661,500.
    std::size_t wanted = 0;
    wanted = kinds.profile ? std::max(wanted, profileWanted) : wanted;
    wanted = kinds.print ? std::max(wanted, printWanted) : wanted;
    wanted = kinds.classes ? std::max(wanted, classesWanted) : wanted;
    const AudioFileStart start = readAudioStartInChunks(reader, wanted);

    if (kinds.print && start.clean && printWanted > 0) {
        const std::size_t frames = std::min(printWanted, start.frames);
        std::vector<float> storage;
        analysis.print = AudioPrint::compute(monoByScaledSum(start.channels, frames, storage), rate);
    }
    if (kinds.classes && start.clean) {
        const std::size_t frames = std::min(classesWanted, start.frames);
        if (frames > 0) {
            analysis.classes = SoundClassifier::classifyChannels(start.channels, frames, rate, pool);
        }
    }
    // With profile wanted the shared decode asked for exactly the profile's frames, in the profile's
    // requests, so it is the profile's own reading even when some read failed.
    if (kinds.profile && start.frames > 64) {
        // The decode ends with the span asked for, so the length of the whole file is found
        // separately; the profile is given that duration, not the decoded one.
        const std::int64_t fileFrames = wholeFrameCount(reader, start, wanted);
        std::vector<float> storage;
        analysis.profile = AcousticProfile::analyze(monoByMean(start.channels, start.frames, storage), rate,
                                                    static_cast<double>(fileFrames) / rate);
    }
    if (!start.clean) {
        // A failed rewind skips the second reading and leaves that result none. Both readings
        // rewind for themselves, since the one before has moved the reader.
        if (kinds.print && rewind(reader)) {
            analysis.print = AudioPrint::read(reader);
        }
        if (kinds.classes && rewind(reader)) {
            analysis.classes = SoundClassifier::classify(reader, pool);
        }
    }
    return analysis;
}

SoundAnalysis analyzeSoundFile(const std::filesystem::path& file, SoundAnalysisKinds kinds,
                               SoundClassifier::RequestPool& pool) {
    std::unique_ptr<AudioFileReader> reader;
    try {
        reader = openAudioFile(file);
    } catch (const AudioFileError&) {
        return {};
    }
    return analyzeSound(*reader, kinds, pool);
}

} // namespace zav
