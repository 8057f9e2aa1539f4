/*
 * Turns a tool call's JSON arguments into changes on the host and answers with a text or an error
 * reply. Setting the tempo or the loudness clamps the number, hands it to the host and reads it
 * back, so the reply tells the value the host holds. Markers go into a copy of the mix that is
 * committed once, and playback sets the cue before it starts. A missing tempo or loudness is an
 * error that leaves the host untouched, while missing marker times mean no markers and a missing
 * start position means zero.
 */
#include "ai/StudioAIArguments.h"
#include "ai/StudioAIExecutor.h"
#include "ai/StudioAIFilters.h"
#include "ai/StudioAIHost.h"
#include "ai/StudioAISoundTools.h"
#include "composition/model/StudioMarker.h"
#include "platform/Utf8.h"

#include <algorithm>
#include <cmath>

namespace zav {

using nlohmann::json;

namespace {

constexpr std::string_view kAIGiveBPM = "Give bpm.";
constexpr std::string_view kAIAddLayerFirst = "Add a layer first.";
constexpr std::string_view kAIGiveMatchLoudness =
    "Give match_loudness: a target in LUFS (\u221214 for streaming and social, \u221216 voice, \u221223 "
    "broadcast), true for \u221214, or false.";
constexpr std::size_t kAIMostMarkers = 100;
constexpr std::size_t kAIMarkerNameCharacters = 60;

// A whole number as reply texts write it.
std::string aiWholeNumberText(double value) {
    // std::round takes halves away from zero, so -14.5 reads as -15.
    return std::to_string(aiIntegerValue(std::round(value)));
}

} // namespace

json aiSetTempo(StudioAIHost& host, const json& arguments) {
    const auto bpm = aiNumberArgument(arguments, "bpm");
    if (!bpm) {
        return studioAIErrorReply(kAIGiveBPM);
    }
    // A request for 300 is held at 180 and answered with the held tempo, not refused.
    host.setTempo(true, std::clamp(*bpm, 60.0, 180.0));
    return studioAITextReply("Tempo is " + aiWholeNumberText(host.mix().tempo) + " BPM.");
}

json aiSetMix(StudioAIHost& host, const json& arguments) {
    if (host.mix().layers.empty()) {
        return studioAIErrorReply(kAIAddLayerFirst);
    }
    double target = -14;
    const auto given = arguments.find("match_loudness");
    // false switches matching off, true keeps the preset -14 and a number replaces it. A missing
    // key gives no boolean either, so it goes on to the number test and ends in the error.
    const auto boolean = given != arguments.end() ? aiBooleanValue(*given) : std::nullopt;
    if (boolean && !*boolean) {
        host.setMatchLoudness(std::nullopt);
        return studioAITextReply("Match loudness is off.");
    }
    if (!boolean) {
        const auto number = aiNumberArgument(arguments, "match_loudness");
        if (!number) {
            return studioAIErrorReply(kAIGiveMatchLoudness);
        }
        target = *number;
    }
    host.setMatchLoudness(std::clamp(target, -30.0, -8.0));
    const double stored = host.mix().loudness.value_or(std::clamp(target, -30.0, -8.0));
    return studioAITextReply("The finished sound is matched to " + aiWholeNumberText(stored) +
                             " LUFS, peaks kept below \u22121 dB.");
}

json aiAddMarkers(StudioAIHost& host, const json& arguments) {
    // Times are converted one by one and only until the first 100 in range are found.
    std::vector<double> times;
    const auto timesValue = arguments.find("times");
    if (timesValue != arguments.end() && isArrayOfNumbers(*timesValue)) {
        for (const auto& entry : *timesValue) {
            // The dereference relies on isArrayOfNumbers having accepted the whole array.
            const double time = *aiNumberValue(entry);
            if (isMarkerTimeInRange(time)) {
                times.push_back(time);
                if (times.size() == kAIMostMarkers) {
                    break;
                }
            }
        }
    }
    // Names are read only as far as there are times to name.
    std::vector<std::string> names;
    const auto namesValue = arguments.find("names");
    // One entry that is not a string drops the whole list, and the markers are then added without
    // names.
    if (namesValue != arguments.end() && namesValue->is_array() &&
        std::all_of(namesValue->begin(), namesValue->end(), [](const json& name) { return name.is_string(); })) {
        const std::size_t count = std::min(namesValue->size(), times.size());
        for (std::size_t i = 0; i < count; ++i) {
            names.push_back(firstCharacters((*namesValue)[i].get_ref<const std::string&>(), kAIMarkerNameCharacters));
        }
    }
    StudioMix working = host.mix();
    for (std::size_t i = 0; i < times.size(); ++i) {
        StudioMarker marker;
        marker.name = i < names.size() ? names[i] : std::string();
        marker.kind = StudioMarker::Kind::ai;
        // The range test saw the unrounded time; 1.2345 is stored at 1.23.
        working.addMarker(std::round(times[i] * 100) / 100, marker);
    }
    host.commitMix(std::move(working));
    host.refreshLanes();
    return studioAITextReply("Added " + std::to_string(times.size()) + " markers.");
}

json aiPlay(StudioAIHost& host, const json& arguments) {
    if (aiBoolArgument(arguments, "stop") == true) {
        // The toggle is called only while something plays, so a stop request on a silent host
        // changes nothing.
        if (host.isPlaying()) {
            host.togglePlayback();
        }
        return studioAITextReply("Stopped.");
    }
    host.setCue(std::max(aiNumberArgument(arguments, "from").value_or(0), 0.0));
    host.startPlayback();
    // Told "Playing" while nothing can be heard, the AI would go on as if the person listened.
    if (!host.isPlaying()) {
        if (const auto failure = host.playbackFailure()) {
            return studioAIErrorReply(*failure);
        }
    }
    return studioAITextReply("Playing from " + studioAITimeText(host, host.cue()) + ".");
}

} // namespace zav
