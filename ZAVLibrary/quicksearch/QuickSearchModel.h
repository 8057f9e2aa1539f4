#pragma once

#include "quicksearch/QuickSearchLibrary.h"
#include "quicksearch/QuickVoice.h"

#include <nlohmann/json_fwd.hpp>

#include <functional>
#include <memory>
#include <string>

// What the quick search panel needs of the library model: stored state, playback, the activity center
// and Quick Voice's generation. Closures left empty do nothing. Main thread only.
namespace zav {

class MainQueue;

struct QuickSearchModel {
    std::function<const nlohmann::json*(const std::string&)> stateValue;
    std::function<void(const std::string&, const nlohmann::json&)> setStateValue;
    std::function<bool()> isPlaying;
    std::function<void()> stopPlayback;
    std::function<void(bool)> setTransportSuspended;
    std::function<void()> warmUp;
    // Begins and at once fails an activity (id, title, message).
    std::function<void(const std::string&, const std::string&, const std::string&)> failActivity;
    // The activity center: begins (id, title, total), finishes (id, message, succeeded), cancels (id).
    std::function<void(const std::string&, const std::string&, int)> beginActivity;
    std::function<void(const std::string&, const std::string&, bool)> finishActivity;
    std::function<void(const std::string&)> cancelActivity;
    // Quick Voice's generation of a take saved into the library; none: the voice generator's shared
    // engine without a library to save into.
    QuickVoice::GenerateVoice generateVoice;
    // The library, its projects and playback as the list reads them; none reads as an empty library.
    std::shared_ptr<QuickSearchLibrary> library;
    // Where the refresh, autoplay and ticker timers run; none: the application's event loop.
    MainQueue* queue = nullptr;
};

} // namespace zav
