/*
 * Turns the controls of a sound effects panel into settings, value texts and playback in a shared
 * model. The control handlers write a field of settings_ and call scheduleApply(), so a burst of
 * changes ends in one apply() after the debounce, while bypass, reset and clearing the region call
 * apply() directly. The region is held as crop_ for the model, as two slider values and as
 * waveformRegion_; a new crop_ is carried into the others before the labels are refreshed. Snap
 * and save run as coroutines that hold the controller weakly across their awaits. Drawing goes
 * through contents_, which is null until a panel is built, so the same paths work without a
 * window.
 */
#include "player/views/NativeFXController.h"

#include "controls/dialogs/ErrorPresentation.h"
#include "design/ColourHelpers.h"
#include "design/NativePalette.h"
#include "platform/ThreadPool.h"
#include "platform/Uuid.h"
#include "player/SoundFXValues.h"
#include "player/ZeroCrossings.h"
#include "player/views/NativeFXPanel.h"
#include "storage/files/FormatBridge.h"
#include "storage/library/LibraryStore.h"

#include <QDebug>

#include <cmath>
#include <fstream>
#include <sstream>

namespace zav {

namespace {

QString qText(const std::string& text) {
    return QString::fromStdString(text);
}

const DynamicColour& problemColour() {
    static const DynamicColour colour = adaptiveHexColour("D70015", "FF6961");
    return colour;
}

// Reads in binary mode so that no line-ending translation alters the audio bytes. An empty file
// gives an empty string, not a failure.
std::string readBytes(const std::filesystem::path& file) {
    std::ifstream stream(file, std::ios::binary);
    if (!stream) {
        throw Failure("The rendered variation could not be read.");
    }
    std::ostringstream bytes;
    bytes << stream.rdbuf();
    if (!stream && !stream.eof()) {
        throw Failure("The rendered variation could not be read.");
    }
    // Calling str() on an rvalue stream moves the buffer out, which avoids a second copy of a
    // whole sound file.
    return std::move(bytes).str();
}

} // namespace

// The rows must keep the order of channelLayouts_ (none, swap, mono): setChannels() and
// selectedChannelIndex() translate row numbers through that list, not through this one.
const std::vector<NativeFXController::Choice>& NativeFXController::channelChoices() {
    static const std::vector<Choice> choices{{"none", QStringLiteral("Original")},
                                             {"swap", QStringLiteral("Swap L / R")},
                                             {"mono", QStringLiteral("Mono")}};
    return choices;
}

// The row number is the position in this list for both setRoom() and selectedRoomIndex(). The id
// "none" has a meaning of its own, as roomAmountEnabled() compares against it.
const std::vector<NativeFXController::Choice>& NativeFXController::roomChoices() {
    static const std::vector<Choice> choices{{"none", QStringLiteral("No room")},
                                             {"small", QStringLiteral("Small room")},
                                             {"medium", QStringLiteral("Medium room")},
                                             {"hall", QStringLiteral("Hall")},
                                             {"cathedral", QStringLiteral("Cathedral")}};
    return choices;
}

NativeFXController::NativeFXController(std::shared_ptr<SoundFXModel> model, LibrarySnapshot::Item target,
                                       Environment environment, QObject* parent)
    : QObject(parent)
    , model_(std::move(model))
    , target_(std::move(target))
    , environment_(std::move(environment))
    , messageColour_(NativePalette::textSecondary()) {
    // Checked before the first use of model_ below; the queue is dereferenced later by
    // scheduleApply() and by the snap and save tasks without another test.
    if (!model_ || !environment_.queue) {
        throw std::invalid_argument("A Sound FX controller needs a model and a main queue.");
    }
    // Initial settings: the sound's own edit, else the last applied one, else the defaults.
    bool applyLast = false;
    // A saved edit is already in the model and needs no apply. Only settings carried over from the
    // last use have to be written for this sound, and only if hasEffects() says they do something.
    if (const auto saved = model_->effects(target_.id)) {
        settings_ = *saved;
    } else if (const auto last = lastSettings(*model_)) {
        settings_ = *last;
        applyLast = last->hasEffects();
    }
    // Initial region: the model's, only for its current sound.
    if (const auto current = model_->currentItem(); current && current->id == target_.id) {
        crop_ = model_->region();
    }
    const auto peaks = model_->peaks(target_.id);
    // Missing peaks or a duration of 0 give 0.01, so the sliders never get an empty range; a 2.5 s
    // sound gives 2.5.
    regionMaximum_ = std::max(peaks ? peaks->d : 0.0, 0.01);
    startValue_ = crop_ ? crop_->lower : 0;
    endValue_ = crop_ ? crop_->upper : regionMaximum_;
    waveformRegion_ = crop_;
    refreshValueTexts();
    updateRegionLabels();

    // The callback is kept by the model, which is shared and may outlive this controller, so it
    // captures a QPointer and does nothing once the controller is gone.
    QPointer<NativeFXController> self(this);
    model_->observePreviewPreparation(observerToken_, [self] {
        if (self) {
            self->updatePreviewStatus();
        }
    });
    // Scheduled last, when the region and the texts are in place. The debounce also means that a
    // change made right after opening replaces this apply instead of adding a second one.
    if (applyLast) {
        scheduleApply();
    }
}

NativeFXController::~NativeFXController() {
    pending_.cancel();
}

int NativeFXController::selectedChannelIndex() const {
    const auto found = std::find(channelLayouts_.begin(), channelLayouts_.end(), settings_.channels);
    return found == channelLayouts_.end() ? 0 : static_cast<int>(found - channelLayouts_.begin());
}

int NativeFXController::selectedRoomIndex() const {
    const auto& rooms = roomChoices();
    for (std::size_t i = 0; i < rooms.size(); ++i) {
        if (rooms[i].first == settings_.room) {
            return static_cast<int>(i);
        }
    }
    return 0;
}

// ---- Value texts -----------------------------------------------------------------------------------

void NativeFXController::setValueText(Control control, const std::string& text,
                                      const std::string& accessibility) {
    valueTexts_[static_cast<std::size_t>(control)] = qText(text);
    accessibilityValues_[static_cast<std::size_t>(control)] = qText(accessibility);
    if (contents_) {
        contents_->showValueText(control);
    }
}

// Rebuilds the texts from the stored settings, for the constructor and for syncControls(), where
// no slider position is at hand. The start and end texts are not covered; updateRegionLabels()
// writes those.
void NativeFXController::refreshValueTexts() {
    const auto put = [this](Control control, const FXControlValue& value) {
        setValueText(control, value.text, value.accessibility);
    };
    put(Control::pitch, fxPitchValue(settings_.pitch));
    // fxSpeedValue() takes the base-2 logarithm, as setSpeed() does, while the setting holds the
    // factor: 2 becomes 1, 0.5 becomes -1. A stored value of 0 or less is read as 1, giving 0,
    // because its logarithm is not a finite number.
    put(Control::speed, fxSpeedValue(std::log2(settings_.speed > 0 ? settings_.speed : 1)));
    put(Control::gain, fxGainValue(settings_.gainDb));
    put(Control::peakLevel, fxPeakLevelValue(settings_.peakDb));
    put(Control::fadeLength, fxFadeLengthValue(settings_.fadeMs));
    // The cut texts show the stored values, whatever the slider's position for "off".
    setValueText(Control::lowCut, formatFrequency(settings_.lowCut),
                 settings_.lowCut > 0 ? formatNumber("%.0f hertz", settings_.lowCut) : "Off");
    setValueText(Control::highCut, formatFrequency(settings_.highCut),
                 settings_.highCut > 0 ? formatNumber("%.0f hertz", settings_.highCut) : "Off");
    put(Control::roomAmount, fxRoomAmountValue(settings_.roomMix));
    put(Control::echoTime, fxEchoTimeValue(settings_.echoTime));
    put(Control::repeats, fxRepeatsValue(settings_.echoFeedback));
}

// ---- Handlers --------------------------------------------------------------------------------------

void NativeFXController::setPitch(double position) {
    // The field takes value.value, not the raw position, so the stored setting and the text shown
    // come from the same conversion. The other slider handlers follow this pattern.
    const auto value = fxPitchValue(position);
    settings_.pitch = value.value;
    setValueText(Control::pitch, value.text, value.accessibility);
    scheduleApply();
}

void NativeFXController::setSpeed(double log2Speed) {
    const auto value = fxSpeedValue(log2Speed);
    settings_.speed = value.value;
    setValueText(Control::speed, value.text, value.accessibility);
    scheduleApply();
}

void NativeFXController::setReverse(bool on) {
    settings_.reverse = on;
    scheduleApply();
}

void NativeFXController::setGain(double position) {
    const auto value = fxGainValue(position);
    settings_.gainDb = value.value;
    setValueText(Control::gain, value.text, value.accessibility);
    scheduleApply();
}

void NativeFXController::setNormalize(bool on) {
    settings_.normalize = on;
    scheduleApply();
}

void NativeFXController::setPeakLevel(double position) {
    const auto value = fxPeakLevelValue(position);
    settings_.peakDb = value.value;
    setValueText(Control::peakLevel, value.text, value.accessibility);
    scheduleApply();
}

void NativeFXController::setFade(bool on) {
    settings_.fade = on;
    scheduleApply();
}

void NativeFXController::setFadeLength(double position) {
    const auto value = fxFadeLengthValue(position);
    settings_.fadeMs = value.value;
    setValueText(Control::fadeLength, value.text, value.accessibility);
    scheduleApply();
}

void NativeFXController::setLowCut(double position) {
    const auto value = fxLowCutValue(position);
    settings_.lowCut = value.value;
    setValueText(Control::lowCut, value.text, value.accessibility);
    scheduleApply();
}

void NativeFXController::setHighCut(double position) {
    const auto value = fxHighCutValue(position);
    settings_.highCut = value.value;
    setValueText(Control::highCut, value.text, value.accessibility);
    scheduleApply();
}

void NativeFXController::setChannels(int index) {
    // An index outside the list changes nothing and schedules nothing, which covers the -1 that Qt
    // combo boxes use for no selection.
    if (index < 0 || static_cast<std::size_t>(index) >= channelLayouts_.size()) {
        return;
    }
    settings_.channels = channelLayouts_[static_cast<std::size_t>(index)];
    scheduleApply();
}

void NativeFXController::setRoom(int index) {
    const auto& rooms = roomChoices();
    if (index < 0 || static_cast<std::size_t>(index) >= rooms.size()) {
        return;
    }
    settings_.room = rooms[static_cast<std::size_t>(index)].first;
    // The new room must be stored before this call, since roomAmountEnabled() is worked out from
    // settings_.room.
    if (contents_) {
        contents_->showRoomAmountEnabled();
    }
    scheduleApply();
}

void NativeFXController::setRoomAmount(double position) {
    const auto value = fxRoomAmountValue(position);
    settings_.roomMix = value.value;
    setValueText(Control::roomAmount, value.text, value.accessibility);
    scheduleApply();
}

void NativeFXController::setEcho(bool on) {
    settings_.echo = on;
    scheduleApply();
}

void NativeFXController::setEchoTime(double position) {
    const auto value = fxEchoTimeValue(position);
    settings_.echoTime = value.value;
    setValueText(Control::echoTime, value.text, value.accessibility);
    scheduleApply();
}

void NativeFXController::setRepeats(double position) {
    const auto value = fxRepeatsValue(position);
    settings_.echoFeedback = value.value;
    setValueText(Control::repeats, value.text, value.accessibility);
    scheduleApply();
}

// ---- Debounce and apply ------------------------------------------------------------------------------

void NativeFXController::cancelPending() {
    pending_.cancel();
    pending_ = Job<void>();
}

void NativeFXController::scheduleApply() {
    cancelPending();
    // With changes at 0 s, 0.1 s and 0.2 s, the first two waits are cancelled and a single apply
    // runs at about 0.45 s.
    pending_ = spawn(*environment_.queue, debounce(QPointer<NativeFXController>(this), environment_.queue));
}

// Static, with its state passed in as parameters: these are copied into the coroutine frame, so
// the wait never touches a controller that was destroyed meanwhile.
Task<void> NativeFXController::debounce(QPointer<NativeFXController> self, MainQueue* queue) {
    try {
        auto wait = sleepFor(*queue, MainQueue::Seconds(kDebounce));
        co_await wait;
    } catch (const CancellationError&) {
        co_return;
    }
    const std::stop_token stop = co_await currentStopToken();
    // A stop can be requested after the sleep has ended normally, so the token is tested as well
    // as the exception caught above.
    if (!self || stop.stop_requested()) {
        co_return;
    }
    // The handle is dropped first because apply() calls cancelPending(), which would otherwise
    // cancel the very task that is running it.
    self->pending_ = Job<void>();
    self->apply(true);
}

// When the conversion yields no value, the entry stored earlier stays as it is.
void NativeFXController::storeLastSettings() {
    if (const auto value = lastFXSettingsStateValue(settings_)) {
        model_->setStateValue(kLastSettingsKey, *value);
    }
}

std::optional<NativeFXSettings> NativeFXController::lastSettings(const SoundFXModel& model) {
    return lastFXSettings(model.stateValue(kLastSettingsKey));
}

// The common end of the control changes and commands. Cancelling first keeps a waiting debounce
// from applying the same settings again a moment later.
void NativeFXController::apply(bool resume) {
    cancelPending();
    storeLastSettings();
    // Bypass removes only the model's entry. settings_ keeps the edit, so switching bypass off, or
    // teardown(), can put it back.
    if (bypassed_) {
        model_->removeEffects(target_.id);
    } else {
        model_->setEffects(target_.id, settings_);
    }
    // playSound() receives just the sound and the resume flag, so the effects and the region have
    // to be in the model before it is called.
    model_->setRegion(crop_);
    model_->playSound(target_, resume);
    // Also clears or replaces the status line, so a message meant to stay must be set after
    // apply(), as finishSnap() does.
    updatePreviewStatus();
}

void NativeFXController::preview() {
    cancelPending();
    apply(false);
}

void NativeFXController::toggleBypass() {
    bypassed_ = !bypassed_;
    if (contents_) {
        contents_->showBypass();
    }
    cancelPending();
    apply(true);
}

void NativeFXController::resetAll() {
    cancelPending();
    settings_ = NativeFXSettings();
    crop_.reset();
    // Bypass is switched off before apply(); otherwise apply() would remove the model's entry
    // instead of storing the default settings.
    if (bypassed_) {
        bypassed_ = false;
        if (contents_) {
            contents_->showBypass();
        }
    }
    syncControls();
    apply(true);
}

// Derives the slider values and the waveform region from crop_, so crop_ and settings_ must be
// final before the call. No region means the full range, 0 to regionMaximum_.
void NativeFXController::syncControls() {
    startValue_ = crop_ ? crop_->lower : 0;
    endValue_ = crop_ ? crop_->upper : regionMaximum_;
    waveformRegion_ = crop_;
    refreshValueTexts();
    updateRegionLabels();
    if (contents_) {
        contents_->syncControls();
    }
}

// ---- The region ------------------------------------------------------------------------------------

void NativeFXController::regionDidChange() {
    updateRegionLabels();
    if (contents_) {
        contents_->showRegion();
    }
}

void NativeFXController::updateRegionLabels() {
    setValueText(Control::start, fxRegionText(startValue_), fxRegionAccessibility(startValue_));
    setValueText(Control::end, fxRegionText(endValue_), fxRegionAccessibility(endValue_));
}

// The sliders return to the full range, but crop_ stays empty: the model is told that there is no
// region, not that there is one covering the whole sound.
void NativeFXController::clearRegion() {
    crop_.reset();
    startValue_ = 0;
    endValue_ = regionMaximum_;
    waveformRegion_.reset();
    regionDidChange();
    apply(true);
}

// Only the moved end gives way, so the other one stays where the user put it. Values are in
// seconds.
void NativeFXController::regionSliderChanged(bool startMoved, double value) {
    const double gap = std::min(regionMaximum_, 0.001);
    if (startMoved) {
        startValue_ = std::clamp(value, 0.0, regionMaximum_);
        // Keeps the start at least the gap before the end: with a maximum of 5 and the end at 2,
        // dragging the start to 3 stores 1.999.
        startValue_ = std::min(startValue_, std::max(endValue_ - gap, 0.0));
    } else {
        endValue_ = std::clamp(value, 0.0, regionMaximum_);
        // The mirror case: with the start at 1, dragging the end to 0.5 stores 1.001. The inner
        // minimum keeps the result within the range when the start is close to the maximum.
        endValue_ = std::max(endValue_, std::min(startValue_ + gap, regionMaximum_));
    }
    // Both values can still coincide, for instance when the start already sits at the maximum.
    // Then crop_ keeps its last value and only the labels and the sliders are refreshed.
    if (endValue_ > startValue_) {
        crop_ = SoundRegion{startValue_, endValue_};
        waveformRegion_ = crop_;
        regionDidChange();
        scheduleApply();
    } else {
        regionDidChange();
    }
}

void NativeFXController::waveformRegionChanged(std::optional<SoundRegion> region) {
    if (!region) {
        return;
    }
    crop_ = region;
    waveformRegion_ = region;
    // Only the slider values are clamped to their range; crop_ and waveformRegion_ keep the region
    // exactly as the waveform gave it.
    startValue_ = std::clamp(region->lower, 0.0, regionMaximum_);
    endValue_ = std::clamp(region->upper, 0.0, regionMaximum_);
    regionDidChange();
    scheduleApply();
}

// ---- Snap to zero ------------------------------------------------------------------------------------

void NativeFXController::snapToZero() {
    if (!crop_) {
        setMessage(QStringLiteral("Select a region first."), false);
        return;
    }
    // The region is passed by value, so the search works on the selection as it was at the click.
    snapTask_ = spawn(*environment_.queue, runSnap(QPointer<NativeFXController>(this), *crop_));
}

Task<void> NativeFXController::runSnap(QPointer<NativeFXController> self, SoundRegion region) {
    if (!self) {
        co_return;
    }
    // A shared pointer of its own keeps the model alive through the awaits below, even if the
    // panel is closed during the search.
    const std::shared_ptr<SoundFXModel> model = self->model_;
    const auto root = model->sourceRoot();
    if (!root) {
        co_return;
    }
    // Declared outside the try blocks so that the access lasts until the coroutine ends, covering
    // both the conversion and the search.
    FolderAccessScope access;
    try {
        access = model->accessSourceRoot();
    } catch (const std::exception&) {
        co_return; // access refused: nothing to say
    }
    std::optional<ZeroCrossingRegion> found;
    std::optional<Failure> failure;
    try {
        const auto file = LibraryStore::fileInside(*root, self->target_.rel);
        if (!file) {
            throw Failure("Sound file is unavailable");
        }
        auto conversion = FormatBridge::playableURL(*file);
        const FormatBridge::Outcome playable = co_await std::move(conversion);
        // Runs on a pool thread, so it captures copies of the path and the region and touches
        // neither the controller nor the model.
        std::function<ZeroCrossingRegion()> search = [path = playable.url, region] {
            return expandToZeroCrossings(path, region.lower, region.upper);
        };
        auto searching = runOn(ThreadPool::shared().executor(TaskPriority::userInitiated), std::move(search));
        found = co_await searching;
    } catch (const CancellationError&) {
        co_return;
    } catch (const Failure& error) {
        failure = error;
    } catch (const std::exception& error) {
        failure = Failure(error.what());
    }
    // The controller may have been destroyed during either await, so it is tested again before an
    // error or a result is delivered.
    if (!self) {
        co_return;
    }
    if (failure) {
        self->showError(*failure);
    } else if (found) {
        self->finishSnap(SoundRegion{found->start, found->end});
    }
}

void NativeFXController::finishSnap(SoundRegion region) {
    // Compared before crop_ is overwritten, since the message below depends on whether the search
    // moved anything.
    const bool changed = !crop_ || *crop_ != region;
    crop_ = region;
    waveformRegion_ = region;
    startValue_ = std::clamp(region.lower, 0.0, regionMaximum_);
    endValue_ = std::clamp(region.upper, 0.0, regionMaximum_);
    regionDidChange();
    apply(true);
    // Set after apply(), whose status update would wipe it. A region of 1.000 to 2.000 that grows
    // to 0.998 and 2.003 reads "Region expanded to 0.998–2.003 s".
    setMessage(changed ? QString::fromStdString(formatNumber("Region expanded to %.3f", region.lower) +
                                                formatNumber("–%.3f s", region.upper))
                       : QStringLiteral("No closer zero crossing within 50 ms."),
               false);
}

// ---- Save variation ----------------------------------------------------------------------------------

void NativeFXController::saveVariation() {
    // renderEditCopy() is given only the sound and the region, so the settings go into the model
    // first. This also covers a change whose debounce has not run out yet.
    model_->setEffects(target_.id, settings_);
    const QString preset = QString::fromStdString(model_->displayName(target_)) + QStringLiteral(" edited");
    const auto answer = environment_.askForName
                            ? environment_.askForName(QStringLiteral("Save variation"), preset)
                            : promptForText(QStringLiteral("Save variation"), preset);
    // A cancelled prompt and a name of nothing but spaces both end here, before an activity is
    // started.
    if (!answer || answer->trimmed().isEmpty()) {
        return;
    }
    const std::string name = answer->trimmed().toStdString();
    // A fresh id for each save keeps the activities of overlapping saves apart.
    const std::string activity = "task:" + newUuidText();
    model_->beginActivity(activity, "Saving variation…");
    saveTask_ = spawn(*environment_.queue, runSave(QPointer<NativeFXController>(this), name, activity));
}

Task<void> NativeFXController::runSave(QPointer<NativeFXController> self, std::string name,
                                       std::string activity) {
    if (!self) {
        co_return;
    }
    // The model, the sound and the region are copied before the first await, so a save goes on to
    // its end after the panel has been closed.
    const std::shared_ptr<SoundFXModel> model = self->model_;
    const LibrarySnapshot::Item target = self->target_;
    const std::optional<SoundRegion> crop = self->crop_;
    std::optional<Failure> failure;
    try {
        auto render = model->renderEditCopy(target, crop);
        const std::filesystem::path rendered = co_await std::move(render);
        const std::string bytes = readBytes(rendered);
        model->saveVariation(bytes, name);
    } catch (const CancellationError&) {
        // Cancellation, failure and success each finish the activity that saveVariation() began; a
        // new exit after this point has to do the same or the activity stays open.
        model->finishActivity(activity, "Cancelled", false);
        co_return;
    } catch (const Failure& error) {
        failure = error;
    } catch (const std::exception& error) {
        failure = Failure(error.what());
    }
    if (failure) {
        model->finishActivity(activity, failure->message(), false);
        // The activity reports the failure in any case; the error itself is shown only while the
        // controller still exists.
        if (self) {
            self->showError(*failure);
        }
        co_return;
    }
    model->finishActivity(activity, "Saved variation “" + name + "”", true);
    model->scanLibrary(false);
}

void NativeFXController::showError(const Failure& failure) {
    if (environment_.showError) {
        environment_.showError(failure);
    } else {
        presentError(failure);
    }
}

// ---- Preview status ----------------------------------------------------------------------------------

void NativeFXController::setMessage(QString text, bool problem) {
    message_ = std::move(text);
    messageIsProblem_ = problem;
    messageColour_ = problem ? problemColour() : NativePalette::textSecondary();
    if (contents_) {
        contents_->showMessage();
    }
}

void NativeFXController::setPreviewFeedback(NativeLoadingView::State state) {
    previewFeedback_ = std::move(state);
    if (contents_) {
        contents_->showPreviewFeedback();
    }
}

void NativeFXController::updatePreviewStatus() {
    messageColour_ = NativePalette::textSecondary();
    messageIsProblem_ = false;
    const NativePreviewPreparation state = model_->previewPreparation();
    using Case = NativePreviewPreparation::Case;
    // The model has one preparation state for all its sounds. When another sound is being
    // prepared, this panel keeps its text and feedback and only loses the problem colour. Idle
    // passes through whatever its sound id.
    if (state.kind != Case::idle && state.soundID != target_.id) {
        if (contents_) {
            contents_->showMessage();
        }
        return;
    }
    switch (state.kind) {
    case Case::idle:
        setPreviewFeedback(NativeLoadingView::State::idle());
        setMessage(QString(), false);
        break;
    case Case::preparing:
        setPreviewFeedback(NativeLoadingView::State::loading(QStringLiteral("Preparing FX preview")));
        setMessage(QStringLiteral("Preparing preview…"), false);
        break;
    case Case::ready:
        setPreviewFeedback(NativeLoadingView::State::ready(QStringLiteral("FX preview ready")));
        setMessage(QString(), false);
        break;
    case Case::failed:
        setPreviewFeedback(NativeLoadingView::State::error(QStringLiteral("FX preview could not start. ") +
                                                           qText(state.message)));
        setMessage(QStringLiteral("Preview could not start. ") + qText(state.message), true);
        break;
    }
}

} // namespace zav
