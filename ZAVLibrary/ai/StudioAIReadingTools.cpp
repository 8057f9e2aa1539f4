/*
 * Answers the AI's reading calls by gathering data from the host, shaping it as JSON and wrapping
 * it in a reply. Listings and the word search finish without waiting, while the search by meaning,
 * the measurements and the video pictures suspend. Work sent to the background gets its own copies
 * of paths, times or audio, because the host belongs to the main thread and its mix can change
 * during a wait. Picture times are worked out first by videoFrameTimesForAI, then read, and
 * missingFramesText explains a call that produced no picture.
 */
#include "ai/StudioAIReadingTools.h"

#include "ai/StudioAIArguments.h"
#include "ai/StudioAIExecutor.h"
#include "ai/StudioAIFilters.h"
#include "ai/StudioAIFrames.h"
#include "ai/StudioAIHost.h"
#include "ai/StudioAILibrarySounds.h"
#include "ai/StudioAIListening.h"
#include "ai/StudioAIProject.h"
#include "composition/engine/StudioSeparator.h"
#include "composition/model/StudioCoding.h"
#include "platform/TextCase.h"
#include "platform/ThreadPool.h"
#include "platform/Utf8.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace zav {

using nlohmann::json;

namespace {

// Bounds the times handed to the video reader, and so the pictures in one reply; times beyond it
// are only counted.
constexpr std::size_t kStudioAIPicturesPerCall = 12;
constexpr std::string_view kAIDescribeYourSound =
    "Describe the sound you need, e.g. \"short metallic impact\" or \"soft airy whoosh\".";
constexpr std::string_view kAISearchNotReady =
    "The library search isn't ready yet; try search_library by words, or again in a moment.";
constexpr std::string_view kAINoSuchSound = "No sound with that id.";
constexpr std::string_view kAISoundUnopened = "That sound couldn't be opened.";
constexpr std::string_view kAISoundUnread = "That sound couldn't be read.";
constexpr std::string_view kAIGiveSoundOrLayer = "Give sound_id (from find_sounds) or layer_id (from get_project).";
constexpr std::string_view kAINoReferenceVideo =
    "This sound has no reference video. Ask the person to add one (Layers \u25b8 Add \u25b8 Reference Video\u2026).";

// Callables run here are off the main thread, so they must not reach into the host.
Executor& readingExecutor() {
    return ThreadPool::shared().executor(TaskPriority::userInitiated);
}

// An integer argument held within lowest…highest; `fallback` when absent or not a number.
std::int64_t aiLimitArgument(const json& arguments, std::int64_t fallback, std::int64_t lowest, std::int64_t highest) {
    return std::clamp(aiIntegerArgument(arguments, "limit").value_or(fallback), lowest, highest);
}

// `format` must hold exactly one conversion for a double. The buffer fits even the largest double
// written with "%.2f", which takes 309 digits, a point, two decimals and perhaps a sign; snprintf
// would cut anything longer.
std::string formattedForAI(const char* format, double value) {
    char text[512];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

} // namespace

Task<json> aiGetProject(StudioAIHost& host, json arguments) {
    (void)arguments;
    co_return studioAIJSONReply(projectForAI(host));
}

Task<json> aiListBlocks(StudioAIHost& host, json arguments) {
    (void)host;
    // Stays empty when no group is given, which the catalogue filter receives as a separate case
    // from a group text.
    std::optional<std::string> group;
    if (const auto text = aiStringArgument(arguments, "group")) {
        group = unicodeLowercased(*text);
    }
    // Starts as an array rather than a default json value, so that a group without kinds is
    // encoded as [] and not as null.
    json blocks = json::array();
    for (const StudioKind& kind : catalogueKindsInGroup(StudioKind::all(), group)) {
        blocks.push_back(blockForAI(kind));
    }
    co_return studioAIJSONReply(json{{"blocks", std::move(blocks)}});
}

Task<json> aiListInstruments(StudioAIHost& host, json arguments) {
    (void)arguments;
    json instruments = json::array();
    for (const StudioInstrumentInfo& instrument : StudioInstrumentInfo::all()) {
        instruments.push_back(instrumentForAI(instrument));
    }
    co_return studioAIJSONReply(json{{"instruments", std::move(instruments)}, {"tempo", host.mix().tempo}});
}

Task<json> aiListEffects(StudioAIHost& host, json arguments) {
    (void)host;
    (void)arguments;
    json effects = json::array();
    // The listing depends on the running build: without voice separation the isolation kinds are
    // left out, so the AI is not offered them.
    for (const StudioEffect::Kind kind : listedEffectKinds(StudioSeparator::isAvailable())) {
        effects.push_back(effectKindForAI(kind));
    }
    co_return studioAIJSONReply(json{{"effects", std::move(effects)}});
}

Task<json> aiSearchLibrary(StudioAIHost& host, json arguments) {
    const std::vector<std::string> words = librarySearchWords(aiStringArgument(arguments, "query").value_or(""));
    // The clamp to 1…50 comes before the cast, so a negative limit becomes 1 instead of wrapping
    // to a huge size.
    const auto limit = static_cast<std::size_t>(aiLimitArgument(arguments, 15, 1, 50));
    json sounds = json::array();
    // Takes matches in the library's own order and stops at the limit, so these are the first
    // matches and not the best ones. Testing the size first spares matching further sounds once
    // the list is full.
    for (const LibrarySnapshot::Item& sound : host.libraryItems()) {
        if (sounds.size() >= limit) {
            break;
        }
        if (librarySoundMatches(host, sound, words)) {
            sounds.push_back(librarySoundForAI(host, sound));
        }
    }
    co_return studioAIJSONReply(json{{"sounds", std::move(sounds)}});
}

Task<json> aiFindSounds(StudioAIHost& host, json arguments) {
    // Trimming first makes a query of blanks count as missing, so it is refused before any search
    // starts.
    const std::string query = trimmedWhitespaceAndNewlines(aiStringArgument(arguments, "query").value_or(""));
    if (query.empty()) {
        co_return studioAIErrorReply(kAIDescribeYourSound);
    }
    const auto limit = static_cast<int>(aiLimitArgument(arguments, 12, 1, 30));
    const std::optional<StudioAIFoundSounds> found = co_await host.aiSearch(query, limit);
    // No value means the search could not run. A search that ran but found nothing close still has
    // a value, with closeMatch false, and is answered below as a success with a different note.
    if (!found) {
        co_return studioAIErrorReply(kAISearchNotReady);
    }
    json sounds = json::array();
    for (const LibrarySnapshot::Item& sound : found->sounds) {
        // Holds the reply to the limit even if the search gives back more sounds than it was asked
        // for.
        if (sounds.size() >= static_cast<std::size_t>(limit)) {
            break;
        }
        sounds.push_back(foundSoundForAI(host, sound));
    }
    co_return studioAIJSONReply(json{
        {"close_match", found->closeMatch},
        {"note", found->closeMatch ? "Ranked by meaning and by how they sound."
                                   : "Nothing matches closely; these are the nearest. Try other words, or "
                                     "describe_sound a few."},
        {"sounds", std::move(sounds)}});
}

// Measures either a library file or one layer's rendered sound. When both ids are given sound_id
// wins, and an unknown sound_id is an error rather than a fall back to the layer.
Task<json> aiDescribeSound(StudioAIHost& host, json arguments) {
    if (const auto soundID = aiStringArgument(arguments, "sound_id")) {
        const LibrarySnapshot::Item* sound = librarySoundWithID(host.libraryItems(), *soundID);
        if (sound == nullptr) {
            co_return studioAIErrorReply(kAINoSuchSound);
        }
        // `sound` points into the host's library items, so the name and the path are copied out
        // before the first suspension and the pointer is not used after it.
        const std::string name = host.displayName(*sound);
        std::filesystem::path file;
        {
            auto access = host.accessSourceRoot();
            if (!access) {
                co_return studioAIErrorReply(kAISoundUnopened);
            }
            file = librarySoundFile(access->folder(), *sound);
        } // the folder's access ends before the measuring starts
        // A call given up on stops reading the file.
        std::stop_token stop = co_await currentStopToken();
        auto measuring = [file, stop] { return measureFileForAI(file, stop); };
        const StudioAIMeasurement measured = co_await runOn(readingExecutor(), std::move(measuring));
        if (!measured.profile) {
            co_return studioAIErrorReply(kAISoundUnread);
        }
        co_return studioAIJSONReply(describeSoundForAI(*measured.profile, measured.hits, name));
    }
    const auto index = aiLayerIndex(host, arguments);
    if (!index) {
        co_return studioAIErrorReply(kAIGiveSoundOrLayer);
    }
    // A copy, because the layer may be edited, moved or removed during the two waits below. The
    // hit times and the name then belong to the same layer state that was rendered.
    const StudioLayer layer = host.mix().layers[*index];
    const StudioAudio output = co_await layerSoundForAI(host, layer);
    // The callable keeps its own copy of the audio handle, so the samples it reads do not depend
    // on this function's variable.
    auto measuring = [output] { return measureRenderForAI(output->left, output->right); };
    const StudioAIMeasurement measured = co_await runOn(readingExecutor(), std::move(measuring));
    // Unlike a file that cannot be read, a render without a profile is no error here: it is
    // described with the neutral profile.
    json description = describeSoundForAI(measured.profile.value_or(AcousticProfile::neutral(0)), measured.hits,
                                          layer.sound.name);
    // The measured hits count from the start of the render; these are the same hits placed on the
    // whole sound's timeline, in the same order.
    json inSound = json::array();
    for (const double hit : measured.hits) {
        inSound.push_back(hitTimeInSound(hit, layer));
    }
    description["hits_in_sound"] = std::move(inSound);
    co_return studioAIJSONReply(description);
}

Task<json> aiCheckMix(StudioAIHost& host, json arguments) {
    (void)arguments;
    const json reply = co_await checkMixForAI(host);
    co_return studioAIJSONReply(reply);
}

namespace {

std::string joinedTimeLabels(const std::vector<std::string>& labels) {
    std::string joined;
    for (std::size_t i = 0; i < labels.size(); ++i) {
        joined += (i == 0 ? "" : ", ") + labels[i];
    }
    return joined;
}

// Why the asked times gave no picture, as sentences: those before the video's start and past its end
// are counted (an asked time can be any number, and is not written out), those inside it that could not
// be read are listed.
std::string missingFramesText(const std::vector<double>& asked, const std::vector<StudioAIFrame>& frames,
                              double duration) {
    std::size_t before = 0;
    std::size_t past = 0;
    std::vector<StudioAIFrame> unread;
    std::size_t next = 0; // the reader keeps the asked order, leaving out what it skips
    for (const double time : asked) {
        // Matches a picture to its asked time by exact equality, which needs the reader to hand
        // back the time unchanged. Without pictures, each asked time falls into one of the three
        // groups below.
        if (next < frames.size() && frames[next].time == time) {
            ++next;
        } else if (time < 0) {
            ++before;
        } else if (!(time <= duration)) {
            ++past;
        } else {
            unread.push_back({time, {}});
        }
    }
    const auto times = [](std::size_t count) {
        return count == 1 ? std::string("1 time asked for lies") : std::to_string(count) + " times asked for lie";
    };
    const std::string runs = ", which runs from 0.00 s to " + formattedForAI("%.2f", duration) + " s.";
    // The running time of the video is stated once, in the first sentence that needs it. For -1, 3
    // and 12 asked of a 10 s video, the text names one time past the end with the range 0.00 s to
    // 10.00 s, then one before the start, then the unread picture at 3.
    std::string text;
    if (past > 0) {
        text = times(past) + " past the end of the video" + runs;
    }
    if (before > 0) {
        text += std::string(text.empty() ? "" : " ") + times(before) + " before the start of the video" +
                (past > 0 ? "." : runs);
    }
    if (!unread.empty()) {
        text += std::string(text.empty() ? "" : " ") + "No picture could be read at " +
                joinedTimeLabels(frameTimeLabels(unread)) + ".";
    }
    // Reached when no time fell into a group, as with an empty list of times.
    if (text.empty()) {
        text = "no time was asked for; give times within the video" + runs;
    }
    return text;
}

} // namespace

StudioAIFrameTimes videoFrameTimesForAI(const json& arguments, double duration, double frameRate, int frameDetail) {
    StudioAIFrameTimes picked;
    // Of 15 listed times the first 12 are kept, `remaining` becomes 3 and `firstRemaining` is the
    // thirteenth.
    const auto keep = [&picked](double time) {
        if (picked.times.size() < kStudioAIPicturesPerCall) {
            picked.times.push_back(time);
        } else {
            if (picked.remaining == 0) {
                picked.firstRemaining = time;
            }
            ++picked.remaining;
        }
    };
    // A list of numbers overrides "from", "to" and "every_frames"; anything else under "times" is
    // ignored and the stretch is used. Listed times are not held within the video, so those
    // outside it use up places among the 12 too.
    if (arguments.is_object() && arguments.contains("times") && isArrayOfNumbers(arguments.at("times"))) {
        for (const double time : finiteValues(doubleValues(arguments.at("times")))) {
            keep(time);
        }
        return picked;
    }
    const std::int64_t every = aiIntegerArgument(arguments, "every_frames").value_or(frameDetail);
    // The AI can ask for coarser steps than the host's frame detail but not finer: with a detail
    // of 15, every_frames 5 still gives 15.
    const double frames = static_cast<double>(std::max<std::int64_t>(frameDetail, every));
    const double from = std::max(0.0, aiNumberArgument(arguments, "from").value_or(0.0));
    const double to = std::min(aiNumberArgument(arguments, "to").value_or(duration), duration);
    // Also true when "from" lies past the end. In a 10 s video, from 12 yields the single time 12,
    // which missingFramesText can then report as past the end.
    if (!(from < to)) {
        keep(from);
        return picked;
    }
    // A rate that is 1 or less, or no number at all, counts as 1.
    const double rate = std::isfinite(frameRate) && frameRate > 1 ? frameRate : 1.0;
    const double step = frames / rate;
    // How many times from + i × step stay within `to`, counted rather than listed.
    double count = std::floor((to - from) / step) + 1;
    // The division is rounded, so the floor can land one off; these two tests compare the real
    // last and next times with `to` and correct the count.
    if (count > 1 && from + (count - 1) * step > to) {
        count -= 1;
    }
    if (from + count * step <= to) {
        count += 1;
    }
    const double shown = std::min(count, static_cast<double>(kStudioAIPicturesPerCall));
    for (std::size_t i = 0; static_cast<double>(i) < shown; ++i) {
        picked.times.push_back(from + static_cast<double>(i) * step);
    }
    if (count > shown) {
        // The cap keeps the value within what size_t can hold, since converting a larger double
        // would be undefined. A tiny frame step over a huge duration could otherwise get there.
        picked.remaining = static_cast<std::size_t>(std::min(count - shown, 1e15));
        picked.firstRemaining = from + shown * step;
    }
    return picked;
}

Task<json> aiVideoFrames(StudioAIHost& host, json arguments) {
    const auto file = host.videoPreviewFile();
    const auto& video = host.mix().video;
    if (!file || !video) {
        co_return studioAIErrorReply(kAINoReferenceVideo);
    }
    // `video` refers into the host's mix, which can change while the pictures are read, so the
    // values needed after the wait are copied now.
    const double duration = video->duration;
    const double offset = video->offset;
    const std::string soundID = host.mix().id;
    const StudioAIFrameTimes picked = videoFrameTimesForAI(arguments, duration, video->frameRate, host.aiFrameDetail());
    auto reading = [path = *file, times = picked.times, duration] { return readVideoFramesForAI(path, times, duration); };
    const std::vector<StudioAIFrame> frames = co_await runOn(readingExecutor(), std::move(reading));
    // Uses the id taken before the wait, so the pictures go with the sound they were read for even
    // if another is open by now.
    saveAIFrames(frames, soundID);
    std::string text;
    if (!frames.empty()) {
        text = "Frames at " + joinedTimeLabels(frameTimeLabels(frames)) + " of the video (it starts at " +
               formattedForAI("%.2f", offset) + " s in the sound).";
        // Tells the AI where to continue: in the 10 s example above, "9 more" with from 6.000,
        // which carries on the same row of steps.
        if (picked.remaining > 0 && picked.firstRemaining) {
            // A time of the AI's own list can be any number: one outside the video is written as its
            // nearer end, so the text never carries a number of twenty digits.
            const double latest = std::isfinite(duration) && duration > 0 ? duration : 0.0;
            text += " " + std::to_string(picked.remaining) + " more: call video_frames again with from " +
                    formattedForAI("%.3f", std::clamp(*picked.firstRemaining, 0.0, latest)) +
                    " (same to and every_frames).";
        }
    } else {
        // Not one picture: the reply is an error that says why.
        text = "No frames: " + missingFramesText(picked.times, frames, duration);
    }
    json content = json::array({json{{"text", text}, {"type", "text"}}});
    for (json& picture : frameImagesForAI(frames)) {
        content.push_back(std::move(picture));
    }
    // One picture is enough for success; times that gave none are then simply missing from the
    // text's list.
    co_return json{{"content", std::move(content)}, {"isError", frames.empty()}};
}

} // namespace zav
