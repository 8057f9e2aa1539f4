/*
 * Finds the moments of a movie that a sound can be lined up with, and brings a chosen movie into
 * Studio. Sound is reduced to RMS levels of about 10 ms each, and sudden rises among them become
 * hits; the audio readers and `audioHits` share that path and end in `envelopeHits`. Picture cuts
 * come from comparing small grey frames, first coarsely over the whole movie, then frame by frame
 * around each jump. `analyse` runs both searches at once. The import half checks a movie's size
 * and access, or has the ffmpeg tool write a smaller copy under a partial name that gets its final
 * name only once complete.
 */
#include "composition/engine/StudioVideoAnalysis.h"

#include "composition/engine/SeparationResampler.h"
#include "platform/AudioFileReader.h"
#include "platform/ChildProcess.h"
#include "platform/MovieFile.h"
#include "platform/StateFiles.h"
#include "platform/Task.h"
#include "platform/VideoReader.h"
#include "platform/WavFile.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <future>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace zav::StudioVideoAnalysis {

namespace {

// Counted in windows of 10 ms: a rise is measured against the 50 ms before it, and 12 windows
// passed over after a peak make the same 0.12 s as `kHitSpacing`.
constexpr std::size_t kHitLookBack = 5;
constexpr std::size_t kHitSkipWindows = 12;
constexpr float kHitMedianFactor = 8;
constexpr float kHitLevelShare = 0.15f;
constexpr double kHitSpacing = 0.12;

// The two values meet at 150 s (1,200 × 0.125). A longer movie is sampled at about 1,200 places,
// so its coarse pass costs no more frames; a shorter one is sampled every 0.125 s.
constexpr double kCoarseFrames = 1200;
constexpr double kShortestCoarseStep = 0.125;
constexpr double kCutMedianFactor = 6;
constexpr double kLeastCutScore = 0.035;
constexpr double kCandidateSpacing = 0.3;

constexpr const char* kNoAccessToVideo =
    "Studio can't keep access to this video. Move it into a folder you own (such as Movies) and choose it again.";
constexpr const char* kCannotConvert =
    "This video can't be converted. Export a 1080p copy from your editor and choose that.";

// Sums squares into back-to-back windows as samples arrive.
class HitWindowLevels {
public:
    // A window of 0 becomes 1, as the count is raised before it is compared and would never match
    // 0.
    explicit HitWindowLevels(std::size_t window)
        : window_(std::max<std::size_t>(window, 1)) {}

    // The open window's sum and count stay in the object between calls, so the levels do not
    // depend on how the samples are split into blocks. A NaN or infinite sample counts as silence;
    // otherwise it would spoil the sum of its window.
    void add(std::span<const float> samples) {
        for (const float sample : samples) {
            const float value = std::isfinite(sample) ? sample : 0.0f;
            sum_ += value * value;
            if (++count_ == window_) {
                levels_.push_back(std::sqrt(sum_ / static_cast<float>(window_)));
                sum_ = 0;
                count_ = 0;
            }
        }
    }

    // Works on an expiring object only, as it moves the levels out. Samples in a last window that
    // never filled up are left out.
    std::vector<float> take() && { return std::move(levels_); }

private:
    std::size_t window_;
    std::size_t count_ = 0;
    float sum_ = 0;
    std::vector<float> levels_;
};

double roundedToHundredths(double seconds) {
    return std::round(seconds * 100.0) / 100.0;
}

// The mean absolute difference of two grey frames, 0…1.
double frameDifference(const GreyPixels& one, const GreyPixels& other) {
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < one.size(); ++i) {
        sum += static_cast<std::uint32_t>(std::abs(static_cast<int>(one[i]) - static_cast<int>(other[i])));
    }
    // Dividing by the pixel count and 255 gives the share of the full range: frames that differ by
    // 51 in each pixel score 0.2.
    return static_cast<double>(sum) / (static_cast<double>(one.size()) * 255.0);
}

} // namespace

// Expects 100 levels per second, as index l is turned into l / 100 seconds. A hit is a local peak
// among the rises, not among the levels, so a long loud passage counts where it begins.
std::vector<double> envelopeHits(std::span<const float> envelope) {
    const std::size_t count = envelope.size();
    if (count < kHitLookBack + 1) {
        return {};
    }
    std::vector<float> values(envelope.begin(), envelope.end());
    for (float& value : values) {
        value = std::isfinite(value) ? value : 0.0f;
    }
    // The first five entries stay 0, as they have no full look-back; a sound already loud at the
    // start therefore gives no hit there.
    std::vector<float> rises(count, 0.0f);
    std::vector<float> positive;
    for (std::size_t i = kHitLookBack; i < count; ++i) {
        // Comparing with the loudest of the five windows, not just the last one, keeps a ripple
        // inside a decaying sound from counting as a rise.
        const float before = *std::max_element(values.begin() + static_cast<std::ptrdiff_t>(i - kHitLookBack),
                                                values.begin() + static_cast<std::ptrdiff_t>(i));
        rises[i] = std::max(values[i] - before, 0.0f);
        if (rises[i] > 0) {
            positive.push_back(rises[i]);
        }
    }
    if (positive.empty()) {
        return {};
    }
    // For an even count this is the upper of the two middle values. `nth_element` reorders
    // `positive`, which is no longer needed in time order.
    const std::size_t middle = positive.size() / 2;
    std::nth_element(positive.begin(), positive.begin() + static_cast<std::ptrdiff_t>(middle), positive.end());
    const float loudest = *std::max_element(values.begin(), values.end());
    // The rise must stand out from the usual rises and matter beside the loudest level. With a
    // median rise of 0.01 and a loudest level of 0.8 the limits are 0.08 and 0.12, so 0.12 holds.
    // The median is above 0, so windows without a rise never pass.
    const float threshold = std::max(kHitMedianFactor * positive[middle], kHitLevelShare * loudest);
    std::vector<double> hits;
    std::size_t l = 1;
    // Keeps l + 1 inside the array; l starts at 1 so that l - 1 is inside too.
    while (l + 2 <= count) {
        // Of two equal neighbouring rises the earlier one wins, as the later one falls into the
        // windows skipped after it.
        if (rises[l] >= threshold && rises[l] >= rises[l - 1] && rises[l] >= rises[l + 1]) {
            const double time = static_cast<double>(l) / 100.0;
            if (hits.empty() || time - hits.back() >= kHitSpacing) {
                hits.push_back(roundedToHundredths(time));
            }
            l += kHitSkipWindows;
        } else {
            l += 1;
        }
    }
    return hits;
}

std::vector<float> windowLevels(std::span<const float> samples, std::size_t window) {
    HitWindowLevels levels(window);
    levels.add(samples);
    return std::move(levels).take();
}

std::vector<double> audioHits(std::span<const float> samples, double sampleRate) {
    // 44,100 Hz gives windows of 441 samples. Rates below 100 Hz, and NaN or infinite ones, fall
    // back to one sample per window; the upper bound keeps the conversion to an integer in range.
    const double perWindow = std::isfinite(sampleRate) ? std::floor(sampleRate / 100) : 1.0;
    const std::size_t window = perWindow >= 1 ? static_cast<std::size_t>(std::min(perWindow, 1e9)) : 1;
    return envelopeHits(windowLevels(samples, window));
}

// Levels are built as the sound streams in, so this function never holds the whole soundtrack. No
// hits come back when the read reports failure.
std::vector<double> hitsInFile(const std::filesystem::path& movie, std::stop_token stop) {
    HitWindowLevels levels(kStudioHitFileWindow);
    const bool read = readMovieSoundMono(movie, kStudioHitFileRate, stop,
                                         [&levels](std::span<const float> samples) { levels.add(samples); });
    if (!read) {
        return {};
    }
    return envelopeHits(std::move(levels).take());
}

// Like `hitsInFile`, but for audio files, which are mixed to mono and resampled here block by
// block. Failure to read, an unusable format and a requested stop all give an empty list, just as
// a file without hits does.
std::vector<double> audioHitsOfFile(const std::filesystem::path& file, std::stop_token stop) {
    try {
        const std::unique_ptr<AudioFileReader> reader = openAudioFile(file);
        const AudioFileFormat format = reader->format();
        const double rate = std::round(format.sampleRate);
        // Written as a negation so that a NaN rate is refused too. The bounds also keep the
        // conversion to int below in range.
        if (!(rate >= 1) || rate > AudioFileLimits::maxSampleRate || format.channelCount == 0) {
            return {};
        }
        const SeparationResampler resampler(static_cast<int>(rate), kStudioHitFileRate);
        // The length passed while the end is not known yet: no output before the end reaches it.
        constexpr std::size_t unknownLength = std::numeric_limits<std::size_t>::max() / 4;
        const std::size_t chunk = AudioFileLimits::readChunkFrames;
        std::vector<std::vector<float>> channels(format.channelCount, std::vector<float>(chunk));
        // Points into the buffers of `channels`, which must not be resized while the reader fills
        // them.
        std::vector<float*> pointers;
        for (auto& channel : channels) {
            pointers.push_back(channel.data());
        }
        std::vector<float> input;     // mono samples from `inputStart` on
        std::size_t inputStart = 0;   // the index of input[0] in the whole signal
        std::size_t produced = 0;     // resampled samples made so far
        std::vector<float> resampled;
        HitWindowLevels levels(kStudioHitFileWindow);
        // Makes the output samples from `produced` up to `end`, then drops the input that the next
        // output sample no longer reaches. `inputStart` moves by the number dropped, so that
        // input[0] keeps its place in the whole signal.
        const auto resampleUpTo = [&](std::size_t end, std::size_t length) {
            if (end <= produced) {
                return;
            }
            resampled.resize(end - produced);
            resampler.resample(input, inputStart, length, produced, resampled);
            levels.add(resampled);
            produced = end;
            const std::size_t keep = std::max(inputStart, resampler.firstTap(produced));
            input.erase(input.begin(), input.begin() + static_cast<std::ptrdiff_t>(keep - inputStart));
            inputStart = keep;
        };
        const double channelShare = 1.0 / static_cast<double>(format.channelCount);
        while (true) {
            if (stop.stop_requested()) {
                return {};
            }
            const std::size_t frames = reader->read(pointers, chunk);
            if (frames == 0) {
                break;
            }
            for (std::size_t i = 0; i < frames; ++i) {
                double sum = 0;
                for (const auto& channel : channels) {
                    sum += std::isfinite(channel[i]) ? channel[i] : 0.0f;
                }
                // The average, not the sum: the same signal on both channels of a stereo file
                // keeps its level.
                input.push_back(static_cast<float>(sum * channelShare));
            }
            const std::size_t available = inputStart + input.size();
            std::size_t end = produced;
            // A first estimate of how far the output can go with 32 input samples held back. The
            // loop below lowers it until the last output sample needs no input beyond what has
            // been read. An estimate that is too low loses nothing, as later blocks or the final
            // call make the rest.
            if (available > 32) {
                end = static_cast<std::size_t>(static_cast<double>(available - 32) * kStudioHitFileRate / rate);
            }
            while (end > produced && resampler.endTap(end - 1, unknownLength) > available) {
                --end;
            }
            resampleUpTo(end, unknownLength);
        }
        // The true length is known only now, so the outputs held back at the end can be made
        // against it.
        const std::size_t length = inputStart + input.size();
        resampleUpTo(resampler.outputLength(length), length);
        const std::vector<float> found = std::move(levels).take();
        return envelopeHits(found);
    } catch (const std::exception&) {
        return {};
    }
}


// Searches in two passes, as reading each frame of a long movie would be slow: coarse steps find
// where the picture jumped, then single frames around each jump find when. Returns nothing on a
// stop, even if some cuts were already found.
std::vector<double> cutTimes(const GreyFrameSource& frames, double duration, double frameRate, std::stop_token stop) {
    if (!(duration > 0) || !std::isfinite(duration)) {
        return {};
    }
    // A movie of 3,600 s is sampled every 3 s; one of 60 s every 0.125 s, not every 0.05 s.
    const double step = std::max(duration / kCoarseFrames, kShortestCoarseStep);
    struct Score {
        double time;
        double score;
    };
    std::vector<Score> scores;
    std::optional<GreyPixels> earlier;
    for (double time = 0; time < duration; time += step) {
        if (stop.stop_requested()) {
            return {};
        }
        const auto frame = frames(time);
        // An unreadable frame is passed over and `earlier` stays, so the next score spans the gap.
        if (!frame) {
            continue;
        }
        if (earlier) {
            scores.push_back({time, frameDifference(*frame, *earlier)});
        }
        earlier = frame;
    }
    if (scores.empty()) {
        return {};
    }
    // A sorted copy for the median; `scores` itself must stay in time order for the spacing test
    // below.
    std::vector<double> sorted;
    sorted.reserve(scores.size());
    for (const Score& score : scores) {
        sorted.push_back(score.score);
    }
    std::sort(sorted.begin(), sorted.end());
    // Measured against the movie's own motion: a median of 0.01 asks for more than 0.06. In a
    // nearly still movie the fixed minimum of 0.035 takes over, so that slight noise is not taken
    // for a cut.
    const double threshold = std::max(kCutMedianFactor * sorted[sorted.size() / 2], kLeastCutScore);
    std::vector<double> candidates;
    for (const Score& score : scores) {
        if (score.score > threshold && (candidates.empty() || score.time - candidates.back() >= kCandidateSpacing)) {
            candidates.push_back(score.time);
        }
    }
    // Rates below 1, NaN and infinite ones count as 1 frame per second, which keeps the division
    // and the fine steps finite.
    const double frameDuration = 1.0 / std::max(std::isfinite(frameRate) ? frameRate : 1.0, 1.0);
    std::vector<double> cuts;
    for (const double candidate : candidates) {
        if (stop.stop_requested()) {
            return {};
        }
        // Stays at the coarse time when no two neighbouring frames differ enough, as in a gradual
        // change.
        double found = candidate;
        std::optional<GreyPixels> earlierFine;
        // Half a frame of slack, so that rounding errors in the repeated addition cannot stop the
        // loop short of the candidate itself.
        const double last = candidate + frameDuration * 0.5;
        // The jump lies between the previous coarse sample and the candidate. Starting one frame
        // earlier still gives the first frame of that stretch something to be compared with.
        for (double time = std::max(candidate - step - frameDuration, 0.0); time <= last; time += frameDuration) {
            const auto frame = frames(time);
            if (!frame) {
                continue;
            }
            if (earlierFine && frameDifference(*frame, *earlierFine) > threshold) {
                found = time;
                break;
            }
            earlierFine = frame;
        }
        // Puts the cut on the frame grid: at 25 frames per second, 3.13 s becomes frame 78, or
        // 3.12 s.
        cuts.push_back(std::round(found / frameDuration) * frameDuration);
    }
    return cuts;
}

std::vector<double> cutTimes(const std::filesystem::path& movie, double duration, double frameRate, std::stop_token stop) {
    auto reader = VideoReader::open(movie);
    if (!reader) {
        return {};
    }
    // Holds the reader by reference, so it may only be used while `reader` lives; the call below
    // finishes with it before returning.
    const GreyFrameSource frames = [&reader](double seconds) -> std::optional<GreyPixels> {
        const auto frame = reader->greyNear(seconds);
        if (!frame) {
            return std::nullopt;
        }
        return frame->pixels;
    };
    return cutTimes(frames, duration, frameRate, stop);
}

Moments analyse(const std::filesystem::path& movie, double duration, double frameRate, std::stop_token stop) {
    // The hits are found on a thread of their own, with their own copies of the path and the stop
    // token. Should `cutTimes` throw, the future's destructor still waits for that thread.
    auto hits = std::async(std::launch::async, [movie, stop] { return hitsInFile(movie, stop); });
    Moments moments;
    moments.cuts = cutTimes(movie, duration, frameRate, stop);
    moments.hits = hits.get();
    // After a stop one half may be complete and the other empty; neither is passed on, so a
    // partial result cannot look like a finished one.
    if (stop.stop_requested()) {
        return {};
    }
    return moments;
}

// ---- Import

TooLarge::TooLarge(int width, int height)
    : Failure("This video is " + std::to_string(width) + " × " + std::to_string(height) +
              ". Studio takes videos up to 1080p.")
    , width_(width)
    , height_(height) {}

StudioVideo inspect(const std::filesystem::path& file) {
    const MovieFacts facts = readMovieFacts(file);
    // Compares sides by length, not by direction, so 1080 × 1920 passes like 1920 × 1080, while
    // 2560 × 1080 fails on its longer side.
    const int longer = std::max(std::abs(facts.width), std::abs(facts.height));
    const int shorter = std::min(std::abs(facts.width), std::abs(facts.height));
    if (shorter > 1080 || longer > 1920) {
        throw TooLarge(longer, shorter);
    }
    auto bookmark = studioVideoBookmark(file);
    if (!bookmark) {
        throw Failure(kNoAccessToVideo);
    }
    StudioVideo video;
    video.name = file.stem().string();
    video.path = file.string();
    video.bookmark = std::move(bookmark);
    video.duration = facts.duration;
    // An unknown rate is stored as 30, so later code never gets zero or a negative value from
    // here.
    video.frameRate = facts.frameRate > 0 ? facts.frameRate : 30;
    video.analysed = false;
    video.offset = 0;
    video.hasAudio = facts.hasAudio;
    return video;
}

// Tries "Clip 1080p.mov", then "Clip 1080p 2.mov" and so on. The move itself reports a taken name,
// so no separate check can be outdated by the time the file is moved.
std::filesystem::path nameVideoCopy(const std::filesystem::path& partial, const std::filesystem::path& folder,
                                    const std::filesystem::path& source) {
    const std::string base = source.stem().string() + " 1080p";
    for (int number = 1; number <= 10'000; ++number) {
        const std::filesystem::path candidate =
            folder / (number == 1 ? base + ".mov" : base + " " + std::to_string(number) + ".mov");
        switch (moveWithoutReplacing(partial, candidate)) {
        case NoReplaceMove::moved:
            return candidate;
        case NoReplaceMove::destinationExists:
            continue;
        case NoReplaceMove::failed:
            // `break` leaves only the switch; setting the last number ends the loop as well, since
            // another name would not help a move that failed for a different reason.
            number = 10'000;
            break;
        }
    }
    throw Failure("Studio couldn't make a file for the 1080p copy. Check that its folder can be written to: " +
                  folder.string());
}

namespace {

// Whether the ffmpeg tool here has the encoders the copy needs.
bool converterCanEncode(const std::filesystem::path& tool) {
    try {
        ChildProcessOptions options;
        options.captureStandardOutput = true;
        const ChildProcessResult listed =
            runChildProcess(tool, {"-hide_banner", "-nostdin", "-encoders"}, options, ChildProcess::Seconds(20));
        if (!listed.succeeded()) {
            return false;
        }
        // The blanks make these whole names: "libx264rgb" alone does not count as "libx264".
        return listed.standardOutput.find(" libx264 ") != std::string::npos &&
               listed.standardOutput.find(" aac ") != std::string::npos;
    } catch (const std::exception&) {
        return false;
    }
}

// The last "out_time_us=" of the tool's progress report, in seconds.
std::optional<double> reportedTime(const std::string& report) {
    // Searched from the end, as the report repeats the key with each update. 2500000 gives 2.5 s;
    // a value that is no number, such as "N/A", gives nothing.
    constexpr std::string_view key = "out_time_us=";
    const std::size_t at = report.rfind(key);
    if (at == std::string::npos) {
        return std::nullopt;
    }
    const char* begin = report.c_str() + at + key.size();
    char* end = nullptr;
    const long long micros = std::strtoll(begin, &end, 10);
    if (end == begin || micros < 0) {
        return std::nullopt;
    }
    return static_cast<double>(micros) / 1e6;
}

} // namespace

// Blocks until the tool has ended, calling `progress` on the calling thread; `progress` must hold
// a function. Folder, tool and encoders are checked first, so a missing one is reported before any
// file is made.
std::filesystem::path convertTo1080p(const std::filesystem::path& source, const std::filesystem::path& folder,
                                     const std::function<void(double)>& progress, std::stop_token stop) {
    // The copies show what the person is working on: their folder and files are the owner's alone.
    if (!preparePrivateFolder(folder)) {
        throw Failure("Studio couldn't make its folder for video copies. Check that it can be written to: " +
                      folder.string());
    }
    const auto tool = findExecutable("ffmpeg");
    if (!tool || !converterCanEncode(*tool)) {
        throw Failure(kCannotConvert);
    }
    const MovieFacts facts = readMovieFacts(source);
    if (stop.stop_requested()) {
        throw CancellationError();
    }
    // Written under a locked partial name (noted in the journal of partial files, so that the next start
    // removes what a kill left) and named only once whole; the tool ends with the program however it ends.
    std::optional<LockedPartialFile> partial;
    try {
        partial.emplace(folder);
    } catch (const std::filesystem::filesystem_error&) {
        throw Failure("Studio couldn't make a file for the 1080p copy. Check that its folder can be written to: " +
                      folder.string());
    }
    // "file:" keeps a colon in a path from being read as a protocol. 0:V:0 takes the first real
    // video stream, not cover art, and the "?" lets a movie without sound through. The format is
    // named because the partial file's ending need not tell it, and "-y" allows writing over an
    // existing file, as no one can answer a question. A 3840 × 2160 movie becomes 1920 × 1080; a
    // 1280 × 720 one keeps its size.
    std::vector<std::string> arguments{
        "-nostdin", "-hide_banner", "-loglevel", "error", "-nostats", "-protocol_whitelist", "file",
        "-i", "file:" + source.string(), "-map", "0:V:0", "-map", "0:a:0?",
        // Fitted into 1920 × 1080 (1080 × 1920 upright), never enlarged, proportions kept, even sides for
        // H.264.
        "-vf",
        "scale=w='min(iw,if(gte(iw,ih),1920,1080))':h='min(ih,if(gte(iw,ih),1080,1920))':"
        "force_original_aspect_ratio=decrease:force_divisible_by=2",
        "-c:v", "libx264", "-preset", "veryfast", "-crf", "20", "-pix_fmt", "yuv420p", "-c:a", "aac", "-b:a", "192k",
        "-f", "mov", "-progress", "pipe:1", "-y", "file:" + partial->path().string()};
    ChildProcessOptions options;
    options.captureStandardOutput = true;
    options.captureStandardError = true;
    options.captureLimit = 64 * 1024;
    std::optional<ChildProcessResult> result;
    try {
        ChildProcess child(*tool, arguments, options);
        while (!(result = child.poll())) {
            if (stop.stop_requested()) {
                child.sendSignal(SIGTERM);
                // Gives the tool up to 2 s (40 × 50 ms) to end by itself. `result` stays empty on
                // this way out.
                for (int waited = 0; waited < 40 && !child.poll(); ++waited) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
                }
                break; // the child's owner ends it with SIGKILL when it is still running
            }
            // Without a known duration there is no fraction to report, so the caller hears nothing
            // until the final 1.
            if (const auto time = reportedTime(child.takePolledOutput()); time && facts.duration > 0) {
                progress(std::clamp(*time / facts.duration, 0.0, 1.0));
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
    } catch (const std::exception&) {
        throw Failure(kCannotConvert);
    }
    // Must come before the result is looked at: a tool ended by the stop would otherwise be
    // reported as a failed conversion.
    if (stop.stop_requested()) {
        throw CancellationError();
    }
    if (!result || !result->succeeded()) {
        throw Failure("FFmpeg could not convert the video. Export a 1080p copy from your editor and choose that.");
    }
    // Released only after the move, so that when no name can be had, `partial` is still in charge
    // of its file as the exception leaves.
    const std::filesystem::path copy = nameVideoCopy(partial->path(), folder, source);
    partial->release();
    progress(1.0); // the whole movie is written
    return copy;
}

} // namespace zav::StudioVideoAnalysis
