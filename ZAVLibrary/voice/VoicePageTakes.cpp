/*
 * Turns the page's form into a spoken take, then plays it as a preview or imports it into the
 * library. `startGeneration` checks the form, raises `renderGeneration_` and spawns `runTake` with
 * its own copy of that number. After each wait `runTake` first asks whether the page still exists,
 * and reports a result only while its number is the current one. `takeEnded` or `cancelGeneration`
 * then leaves the busy state, and `refreshControls` derives the buttons from the flags.
 */
#include "voice/VoicePageModel.h"

#include "platform/Utf8.h"
#include "platform/Uuid.h"
#include "voice/VoiceFormat.h"
#include "voice/VoiceGeneratorError.h"
#include "voice/VoiceName.h"
#include "voice/VoicePlace.h"

#include <exception>

namespace zav {

std::vector<std::string> VoicePageModel::takeDetails(const std::string& voiceTitle, double speed,
                                                     int placeIndex, const std::filesystem::path& take) {
    std::vector<std::string> details{"Voice: " + voiceTitle, "Speed: " + formatDouble("%.2f×", speed)};
    // Index 0 is the dry place and gets no line; index 4 gives "Place: Small room". The upper
    // bound protects the table lookup.
    if (placeIndex > 0 && static_cast<std::size_t>(placeIndex) < VoicePlace::presets.size()) {
        details.push_back("Place: " +
                          std::string(VoicePlace::presets[static_cast<std::size_t>(placeIndex)].name));
    }
    if (const auto seconds = audioFileSeconds(take)) {
        details.push_back("Length: " + formatElapsed(*seconds));
    }
    return details;
}

std::string VoicePageModel::selectedVoiceTitle() const {
    return voiceIndex_ >= 0 && static_cast<std::size_t>(voiceIndex_) < voiceTitles_.size()
               ? voiceTitles_[static_cast<std::size_t>(voiceIndex_)]
               : std::string();
}

void VoicePageModel::startGeneration(bool save) {
    // Both indexes are used as subscripts further down without another test, so an index out of
    // range has to stop here. These cases return silently; only an empty script tells the user why
    // nothing starts.
    if (busy_ || !ready_ || voiceIndex_ < 0 ||
        static_cast<std::size_t>(voiceIndex_) >= offeredVoices_.size() || placeIndex_ < 0 ||
        static_cast<std::size_t>(placeIndex_) >= VoicePlace::presets.size()) {
        return;
    }
    const std::string script = trimmedWhitespaceAndNewlines(script_);
    if (script.empty()) {
        host_.showMessage("Enter text to speak.", true);
        return;
    }
    formDidChange();
    host_.abandonPresetSample();

    busy_ = true;
    // Raising the number makes every earlier take stale: its copy no longer matches, so it cannot
    // report over this one.
    const std::uint64_t generation = ++renderGeneration_;
    const std::string id = "voice-render:" + newUuidText();
    renderActivity_ = id;
    host_.beginActivity(id, save ? "Generating voice…" : "Preparing voice preview…");
    refreshControls();
    message_ = save ? "Generating voice…" : "Preparing preview…";
    if (save) {
        host_.setHistoryState(VoiceHistoryState::loading, "Generating voice", host_.historyHasRows(),
                              kHistoryOverlayDelay);
    } else {
        host_.setHistoryState(VoiceHistoryState::loading, "Preparing voice preview", true,
                              kHistoryOverlayDelay);
    }

    // The request is filled in before the task is spawned, so edits to the form during rendering
    // do not change what is spoken.
    NativeVoiceRecipe recipe;
    recipe.text = script;
    recipe.voice = offeredVoices_[static_cast<std::size_t>(voiceIndex_)].sid;
    recipe.speed = static_cast<float>(speed_);
    recipe.pitch = pitch_;
    recipe.place = std::string(VoicePlace::presets[static_cast<std::size_t>(placeIndex_)].id);
    const std::string baseName = voiceNameFromText(name_.empty() ? script : name_);
    task_ = spawn(queue_, runTake(this, alive_, id, generation, std::move(recipe), baseName, save));
}

// Static, with a weak pointer beside `self`, because the page can be destroyed while the coroutine
// is suspended. `self` may be used only after `alive` has been tested following the latest wait.
Task<> VoicePageModel::runTake(VoicePageModel* self, std::weak_ptr<int> alive, std::string id,
                               std::uint64_t generation, NativeVoiceRecipe recipe, std::string baseName,
                               bool save) {
    const std::stop_token stop = co_await currentStopToken();
    // Returning without `takeEnded` leaves the page's flags alone: when `cancelGeneration` asked
    // for the stop, it has already reset them.
    if (alive.expired() || stop.stop_requested()) {
        co_return;
    }
    // Read before the render is awaited, so the history details do not pick up a voice, speed or
    // place chosen while it runs.
    const std::string voiceTitle = self->selectedVoiceTitle();
    const double speed = self->speed_;
    const int placeIndex = self->placeIndex_;
    std::optional<std::filesystem::path> take;
    std::exception_ptr failure;
    try {
        auto rendering = renderToTemporaryFile(std::move(recipe), baseName, self->renderSpeech_);
        take = co_await rendering;
        if (alive.expired()) {
            // The page is gone, so nothing else will take over the rendered file; its folder is
            // removed without touching `self`.
            removeTemporaryFolder(*take);
            co_return;
        }
        // A stale take discards its file and closes its own activity, but leaves `busy_` alone,
        // since that flag may now belong to a newer take.
        if (generation != self->renderGeneration_) {
            removeTemporaryFolder(*take);
            self->host_.cancelActivity(id);
            if (self->renderActivity_ == id) {
                self->renderActivity_.reset();
            }
            co_return;
        }
        if (!save) {
            self->library_.playExternalAudio(*take, "Voice preview");
            self->message_ = "Preview ready";
            // Playback has just been started from this file, so its folder is passed to the
            // library instead of being removed here.
            self->library_.keepTemporaryAudioFolder(take->parent_path());
            self->host_.finishActivity(id, self->message_, true, {}, false);
            self->host_.setHistoryState(VoiceHistoryState::ready, self->message_, false, 0);
        } else {
            // The length is measured from the take's file, so the details are collected before the
            // import is given that path.
            std::vector<std::string> details = takeDetails(voiceTitle, speed, placeIndex, *take);
            // From here on `cancelGeneration` returns at once, so an import that has begun is not
            // cancelled halfway.
            self->saving_ = true;
            self->refreshControls();
            auto importing = importVoiceFile(*take, self->library_);
            const std::vector<std::string> paths = co_await importing;
            if (alive.expired()) {
                co_return;
            }
            if (generation == self->renderGeneration_) {
                for (const auto& path : paths) {
                    details.push_back("Saved as " + std::filesystem::path(path).filename().string());
                }
                self->message_ = "Saved " + std::to_string(paths.size()) + " voice to your library.";
                self->host_.finishActivity(id, "Generated a voice", true, details, true);
                self->host_.setHistoryState(VoiceHistoryState::ready, self->message_, false, 0);
            }
        }
    } catch (...) {
        // The exception is kept for later so that the test of `alive` comes before any use of the
        // page.
        failure = std::current_exception();
    }
    if (alive.expired()) {
        if (take) {
            removeTemporaryFolder(*take);
        }
        co_return;
    }
    if (failure) {
        if (take) {
            removeTemporaryFolder(*take);
        }
        if (generation == self->renderGeneration_) {
            // `cancelGeneration` raises the number before it stops the task, so a stop seen with a
            // current number was requested some other way. The activity is not finished here in
            // that case; `takeEnded` cancels it.
            const bool cancelled = stop.stop_requested();
            const std::string description = voiceFailureMessage(failure);
            self->host_.showMessage(cancelled ? "Generation cancelled" : description, !cancelled);
            if (!cancelled) {
                self->host_.finishActivity(id, description, false, {}, true);
            }
            self->host_.setHistoryState(cancelled ? VoiceHistoryState::cancelled : VoiceHistoryState::error,
                                        cancelled ? "" : description, false, 0);
        }
    }
    self->takeEnded(id, generation);
}

// The flags are cleared only for the current take. The host receives `cancelActivity` even for an
// id that `finishActivity` has just closed, so it has to accept that order.
void VoicePageModel::takeEnded(const std::string& id, std::uint64_t generation) {
    if (generation == renderGeneration_) {
        busy_ = false;
        saving_ = false;
        refreshControls();
    }
    host_.cancelActivity(id);
    if (renderActivity_ == id) {
        renderActivity_.reset();
    }
}

void VoicePageModel::cancelGeneration() {
    if (!busy_ || saving_) {
        return;
    }
    // The number is raised before the task is cancelled, so the take is already stale when it
    // resumes. For the same reason `takeEnded` will not clear `busy_` for it, and this method does
    // so itself.
    ++renderGeneration_;
    task_.cancel();
    if (renderActivity_) {
        host_.cancelActivity(*renderActivity_);
        renderActivity_.reset();
    }
    busy_ = false;
    message_ = "Generation cancelled";
    host_.setHistoryState(VoiceHistoryState::cancelled, "", false, 0);
    refreshControls();
}

void VoicePageModel::refreshControls() {
    const bool hasScript = !trimmedWhitespaceAndNewlines(script_).empty();
    Buttons buttons;
    // `saving_` is tested first because `busy_` is still set during the import.
    if (saving_) {
        buttons.generateTitle = "Saving…";
        buttons.generateAccessibilityLabel = "Saving generated voice";
    } else if (busy_) {
        buttons.generateTitle = "Cancel";
        buttons.generateAccessibilityLabel = "Cancel voice generation";
    }
    // While a take runs this button is the cancel button, so it stays enabled even if the script
    // is emptied; the preview button does not.
    buttons.generateEnabled = ready_ && !saving_ && (busy_ || hasScript);
    buttons.previewEnabled = ready_ && !busy_ && hasScript;
    // Stored before the host is notified, so a host that reads the buttons from these calls sees
    // the new state.
    buttons_ = buttons;
    host_.refreshPresetSampleButton();
    host_.controlsChanged();
}

} // namespace zav
