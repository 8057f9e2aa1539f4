/*
 * Turns control changes and recipes read from JSON into one set of values that is saved as a form.
 * The setters store a value and end in formDidChange(), which updates the labels and restarts the
 * timer that writes currentForm() to the host. Presets and the stored form share one JSON shape,
 * so applySelectedPreset() loads both. The language list derives from voices_ and the voice list
 * from the chosen language, so they are rebuilt in that order. Row 0 of the preset menu means no
 * preset, so row i stands for recipes_[i - 1].
 */
#include "voice/VoicePageModel.h"

#include "model/NativeStateValues.h"
#include "platform/Utf8.h"
#include "platform/Uuid.h"
#include "voice/SpeechEngine.h"
#include "voice/VoiceFormat.h"
#include "voice/VoicePlace.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

namespace zav {
namespace {

constexpr const char* kCustomSettings = "Custom settings";
constexpr const char* kDefaultLanguage = "en-US";

// The result points into `recipe`, so it holds only while that JSON lives unchanged. Null means a
// missing key or a recipe that is no object.
const nlohmann::json* recipeMember(const nlohmann::json& recipe, const char* key) {
    if (!recipe.is_object()) {
        return nullptr;
    }
    const auto found = recipe.find(key);
    return found == recipe.end() ? nullptr : &*found;
}

std::optional<std::string> recipeText(const nlohmann::json& recipe, const char* key) {
    return storedString(recipeMember(recipe, key));
}

// A whole number that fits a voice's 32-bit `sid`.
std::optional<std::int32_t> recipeVoice(const nlohmann::json& recipe) {
    const auto value = storedInteger(recipeMember(recipe, "voice"));
    // The bounds are tested before the cast narrows the value: 2147483648 is refused here instead
    // of turning into a negative sid that could match another voice.
    if (!value || *value < std::numeric_limits<std::int32_t>::min() ||
        *value > std::numeric_limits<std::int32_t>::max()) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(*value);
}

std::optional<double> recipeNumber(const nlohmann::json& recipe, const char* key) {
    const auto value = storedNumber(recipeMember(recipe, key));
    if (!value || !std::isfinite(*value)) {
        return std::nullopt;
    }
    return value;
}

// A slider's value: kept inside its range; a value that is not a number leaves it where it was.
double sliderValue(double value, double minimum, double maximum, double current) {
    // Comparisons with NaN are false, so std::clamp alone would not bring it into range. Infinity
    // also keeps `current`, while 3.0 on a slider from 0.5 to 2.0 becomes 2.0.
    if (!std::isfinite(value)) {
        return current;
    }
    return std::clamp(value, minimum, maximum);
}

std::string voiceMenuTitle(const SpeechVoice& voice) {
    return voice.gender ? voice.name + " (" + *voice.gender + ")" : voice.name;
}

bool validIndex(int index, std::size_t count) {
    return index >= 0 && static_cast<std::size_t>(index) < count;
}

} // namespace

VoicePageModel::VoicePageModel(VoicePageHost& host, MainQueue& queue, VoiceLibrary& library,
                               VoiceRenderer renderSpeech)
    : host_(host)
    , queue_(queue)
    , library_(library)
    , renderSpeech_(std::move(renderSpeech))
    , voices_(SpeechEngine::noVoices()) {
    draft_.cancel();
    // Until the first change the pitch reads without a sign.
    speedLabel_ = formatDouble("%.2f×", speed_);
    pitchLabel_ = "0 semitones";
}

// The draft timer's callback holds a weak_ptr to alive_, which expires with the model, so a late
// callback returns before it reads a member.
VoicePageModel::~VoicePageModel() {
    draft_.cancel();
    task_.cancel();
}

// The menus come first because loading a recipe looks up its language, voice and row in them. Row
// 1 is the first catalogue preset, or the user's first when the catalogue is empty. Setting built_
// allows saveForm() to write.
void VoicePageModel::build() {
    built_ = true;
    refreshLanguages();
    refreshPresets();
    if (host_.stateValue(std::string(kVoiceFormKey)) == nullptr && !recipes_.empty()) {
        presetIndex_ = 1;
        applySelectedPreset();
    } else {
        restoreForm();
    }
    refreshControls();
}

void VoicePageModel::setVoices(std::vector<SpeechVoice> voices) {
    voices_ = std::move(voices);
    refreshLanguages();
    host_.controlsChanged();
}

void VoicePageModel::setReady(bool ready) {
    ready_ = ready;
    refreshControls();
}

std::vector<std::string> VoicePageModel::placeTitles() const {
    std::vector<std::string> titles;
    for (const auto& place : VoicePlace::presets) {
        titles.emplace_back(place.name);
    }
    return titles;
}

// ---- User changes ------------------------------------------------------------------------------------

void VoicePageModel::setScript(std::string text) {
    script_ = std::move(text);
    formDidChange();
}

void VoicePageModel::setName(std::string text) {
    name_ = std::move(text);
    formDidChange();
}

// The voice list is rebuilt before the change is reported; otherwise currentForm() could pair the
// new language with a voice of the old one.
void VoicePageModel::chooseLanguage(int index) {
    languageIndex_ = validIndex(index, languageCodes_.size()) ? index : -1;
    refreshOfferedVoices();
    formDidChange();
}

void VoicePageModel::chooseVoice(int index) {
    voiceIndex_ = validIndex(index, offeredVoices_.size()) ? index : -1;
    formDidChange();
}

void VoicePageModel::choosePlace(int index) {
    placeIndex_ = index;
    formDidChange();
}

void VoicePageModel::setSpeed(double value) {
    speed_ = sliderValue(value, kSpeedMinimum, kSpeedMaximum, speed_);
    formDidChange();
}

void VoicePageModel::setPitch(double value) {
    pitch_ = sliderValue(value, -kPitchRange, kPitchRange, pitch_);
    formDidChange();
}

// Row 0 makes applySelectedPreset() return early with the controls untouched, so the sample button
// is refreshed here too.
void VoicePageModel::choosePreset(int index) {
    presetIndex_ = index;
    applySelectedPreset();
    host_.refreshPresetSampleButton();
}

// ---- The form ----------------------------------------------------------------------------------------

nlohmann::json VoicePageModel::currentForm() const {
    // Language, voice and place are stored as code, sid and id, not as menu positions, so a saved
    // form still fits when the menus change order. Without a valid selection en-US, 0 and dry are
    // written.
    nlohmann::json form = nlohmann::json::object();
    form["text"] = script_;
    form["name"] = name_;
    form["languageCode"] =
        validIndex(languageIndex_, languageCodes_.size()) ? languageCodes_[languageIndex_] : kDefaultLanguage;
    form["voice"] = validIndex(voiceIndex_, offeredVoices_.size()) ? offeredVoices_[voiceIndex_].sid : 0;
    form["place"] = validIndex(placeIndex_, VoicePlace::presets.size())
                        ? std::string(VoicePlace::presets[static_cast<std::size_t>(placeIndex_)].id)
                        : std::string("dry");
    form["speed"] = speed_;
    form["pitch"] = pitch_;
    return form;
}

void VoicePageModel::formDidChange() {
    if (applying_) {
        return;
    }
    speedLabel_ = formatDouble("%.2f×", speed_);
    pitchLabel_ = formatDouble("%+.0f semitones", pitch_);
    refreshControls();
    // Cancelling the previous timer merges quick changes into one write: five letters typed 0.1 s
    // apart are saved once, 0.25 s after the last. The form is read when the timer fires, so it
    // includes values set after this call.
    draft_.cancel();
    draft_ = queue_.after(MainQueue::Seconds(kDraftDelay), [this, alive = std::weak_ptr<int>(alive_)] {
        if (alive.expired()) {
            return;
        }
        draft_.cancel();
        host_.setStateValue(std::string(kVoiceFormKey), currentForm());
    });
}

// Copies the selected recipe into the controls. A missing or unknown language or voice, or a
// missing text, keeps the current value, while missing speed, pitch and place become 1.0, 0 and
// row 0. The name is left alone.
void VoicePageModel::applySelectedPreset() {
    const int index = presetIndex_;
    if (index <= 0 || static_cast<std::size_t>(index) > recipes_.size()) {
        return;
    }
    const Recipe recipe = recipes_[static_cast<std::size_t>(index - 1)];
    applying_ = true;
    // Language goes before voice: the sid is looked up in offeredVoices_, which holds the voices
    // of the chosen language, so the reverse order could miss it.
    if (const auto code = recipeText(recipe, "languageCode")) {
        const auto found = std::find(languageCodes_.begin(), languageCodes_.end(), *code);
        if (found != languageCodes_.end()) {
            languageIndex_ = static_cast<int>(found - languageCodes_.begin());
            refreshOfferedVoices();
        }
    }
    if (const auto sid = recipeVoice(recipe)) {
        const auto found = std::find_if(offeredVoices_.begin(), offeredVoices_.end(),
                                        [&](const SpeechVoice& voice) { return voice.sid == *sid; });
        if (found != offeredVoices_.end()) {
            voiceIndex_ = static_cast<int>(found - offeredVoices_.begin());
        }
    }
    // Stored numbers pass the slider limits as well: a speed of 3.0 becomes 2.0 and a pitch of -20
    // becomes -12.
    speed_ = sliderValue(recipeNumber(recipe, "speed").value_or(1.0), kSpeedMinimum, kSpeedMaximum, 1.0);
    pitch_ = sliderValue(recipeNumber(recipe, "pitch").value_or(0.0), -kPitchRange, kPitchRange, 0.0);
    placeIndex_ = 0;
    if (const auto place = recipeText(recipe, "place")) {
        for (std::size_t i = 0; i < VoicePlace::presets.size(); ++i) {
            if (VoicePlace::presets[i].id == *place) {
                placeIndex_ = static_cast<int>(i);
                break;
            }
        }
    }
    if (auto text = recipeText(recipe, "text")) {
        script_ = std::move(*text);
    }
    // Cleared first, or formDidChange() would return without refreshing the labels or starting the
    // save.
    applying_ = false;
    formDidChange();
    host_.refreshPresetSampleButton();
    host_.preparePresetSample(false);
}

// Loads the stored form by adding it as a temporary last preset and selecting it. With 3 recipes
// it becomes the fourth, at row 4; refreshPresets() then rebuilds 3 recipes and rows 0 to 3, so
// row 4 is out of range and the selection falls back to row 0.
void VoicePageModel::restoreForm() {
    const nlohmann::json* stored = storedObject(host_.stateValue(std::string(kVoiceFormKey)));
    if (stored == nullptr) {
        return;
    }
    const nlohmann::json form = *stored;
    recipes_.push_back(form);
    presetTitles_.emplace_back("Saved settings");
    presetToolTips_.push_back(recipeSummary(form));
    presetIndex_ = static_cast<int>(recipes_.size());
    applySelectedPreset();
    // applySelectedPreset() does not read the name, so it is restored here; the save started there
    // runs later and includes it.
    name_ = recipeText(form, "name").value_or("");
    refreshPresets();
}

void VoicePageModel::saveForm() {
    ++renderGeneration_;
    if (renderActivity_) {
        host_.cancelActivity(*renderActivity_);
        renderActivity_.reset();
    }
    host_.abandonPresetSample();
    host_.setHistoryState(VoiceHistoryState::cancelled, "", false, 0);
    draft_.cancel();
    // Before build() the controls hold their defaults, and writing those would replace the stored
    // form.
    if (built_) {
        host_.setStateValue(std::string(kVoiceFormKey), currentForm());
    }
    task_.cancel();
}

void VoicePageModel::refreshLanguages() {
    // Read before the list is replaced, since the index may mean another language afterwards.
    // Without a selection en-US is sought.
    const std::string remembered =
        validIndex(languageIndex_, languageCodes_.size()) ? languageCodes_[languageIndex_] : kDefaultLanguage;
    // The set sorts the codes and drops repeats: voices in en-US, de-DE and en-US give de-DE at
    // row 0 and en-US at row 1. The codes come from voices_, so the title search below finds a
    // match.
    std::set<std::string> codes;
    for (const auto& voice : voices_) {
        codes.insert(voice.languageCode);
    }
    languageCodes_.assign(codes.begin(), codes.end());
    languageTitles_.clear();
    for (const auto& code : languageCodes_) {
        const auto first = std::find_if(voices_.begin(), voices_.end(),
                                        [&](const SpeechVoice& voice) { return voice.languageCode == code; });
        languageTitles_.push_back(first->language);
    }
    const auto found = std::find(languageCodes_.begin(), languageCodes_.end(), remembered);
    if (found != languageCodes_.end()) {
        languageIndex_ = static_cast<int>(found - languageCodes_.begin());
    } else {
        languageIndex_ = languageCodes_.empty() ? -1 : 0;
    }
    refreshOfferedVoices();
}

// Fills the voice menu for the selected language and keeps the voice if its sid is still offered,
// else takes the first. Without a valid language it returns with the old list in place.
void VoicePageModel::refreshOfferedVoices() {
    std::optional<std::int32_t> remembered;
    if (validIndex(voiceIndex_, offeredVoices_.size())) {
        remembered = offeredVoices_[voiceIndex_].sid;
    }
    if (!validIndex(languageIndex_, languageCodes_.size())) {
        return;
    }
    const std::string& code = languageCodes_[languageIndex_];
    offeredVoices_.clear();
    voiceTitles_.clear();
    for (const auto& voice : voices_) {
        if (voice.languageCode == code) {
            offeredVoices_.push_back(voice);
            voiceTitles_.push_back(voiceMenuTitle(voice));
        }
    }
    voiceIndex_ = offeredVoices_.empty() ? -1 : 0;
    if (remembered) {
        const auto found = std::find_if(offeredVoices_.begin(), offeredVoices_.end(),
                                        [&](const SpeechVoice& voice) { return voice.sid == *remembered; });
        if (found != offeredVoices_.end()) {
            voiceIndex_ = static_cast<int>(found - offeredVoices_.begin());
        }
    }
}

// Returns a copy, so callers can edit it and hand the whole array to writePresets(). Without a
// stored array it is empty.
nlohmann::json VoicePageModel::storedPresets() const {
    const nlohmann::json* stored = storedArray(host_.stateValue(std::string(kVoicePresetsKey)));
    return stored != nullptr ? *stored : nlohmann::json::array();
}

// Catalogue presets come before the user's, an order selectedCustomPresetIndex() relies on. Titles
// and tool tips begin with the row for custom settings, so they are one longer than recipes_. The
// selection is kept by position; a row past the end becomes 0.
void VoicePageModel::refreshPresets() {
    const int remembered = presetIndex_;
    recipes_.clear();
    if (const nlohmann::json* catalog = storedArray(host_.catalogPresets())) {
        recipes_.insert(recipes_.end(), catalog->begin(), catalog->end());
    }
    const nlohmann::json custom = storedPresets();
    recipes_.insert(recipes_.end(), custom.begin(), custom.end());
    presetTitles_.assign(1, kCustomSettings);
    presetToolTips_.assign(1, "");
    for (const auto& recipe : recipes_) {
        presetTitles_.push_back(recipeText(recipe, "name").value_or("Preset"));
        presetToolTips_.push_back(recipeSummary(recipe));
    }
    presetIndex_ = validIndex(remembered, presetTitles_.size()) ? remembered : 0;
    host_.refreshPresetSampleButton();
    host_.controlsChanged();
}

// Searches voices_ rather than offeredVoices_, so presets in other languages show their voice too.
// An empty recipe gives "Voice · 1.00× · +0 st · Dry".
std::string VoicePageModel::recipeSummary(const Recipe& recipe) const {
    std::string voiceName = "Voice";
    if (const auto sid = recipeVoice(recipe)) {
        const auto found = std::find_if(voices_.begin(), voices_.end(),
                                        [&](const SpeechVoice& voice) { return voice.sid == *sid; });
        if (found != voices_.end()) {
            voiceName = found->name;
        }
    }
    std::string placeName = "Dry";
    if (const auto place = recipeText(recipe, "place")) {
        for (const auto& preset : VoicePlace::presets) {
            if (preset.id == *place) {
                placeName = std::string(preset.name);
                break;
            }
        }
    }
    return voiceName + " · " + formatDouble("%.2f×", recipeNumber(recipe, "speed").value_or(1.0)) + " · " +
           formatDouble("%+.0f st", recipeNumber(recipe, "pitch").value_or(0.0)) + " · " + placeName;
}

// Converts the menu row to a position in the user's array by taking off the catalogue and row 0.
// With 3 catalogue presets, row 5 gives 5 - 3 - 1 = 1, the second user preset. Row 3 gives -1, a
// catalogue preset, hence none; the signed type keeps that from wrapping.
std::optional<std::size_t> VoicePageModel::selectedCustomPresetIndex() const {
    std::size_t catalogCount = 0;
    if (const nlohmann::json* catalog = storedArray(host_.catalogPresets())) {
        catalogCount = catalog->size();
    }
    const long long d = static_cast<long long>(presetIndex_) - static_cast<long long>(catalogCount) - 1;
    if (d < 0 || static_cast<std::size_t>(d) >= storedPresets().size()) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(d);
}

// ---- The user's presets --------------------------------------------------------------------------------

void VoicePageModel::writePresets(nlohmann::json presets) {
    host_.setStateValue(std::string(kVoicePresetsKey), std::move(presets));
    refreshPresets();
    host_.preparePresetSample(false);
}

std::optional<std::size_t> VoicePageModel::selectedCustomPresetOrSay(const char* message) {
    auto index = selectedCustomPresetIndex();
    if (!index) {
        host_.showMessage(message, true);
    }
    return index;
}

std::optional<std::string> VoicePageModel::promptedPresetName(const char* message, const std::string& text) {
    const auto answer = host_.promptForText(message, text, "");
    if (!answer) {
        return std::nullopt;
    }
    std::string name = trimmedWhitespaceAndNewlines(*answer);
    if (name.empty()) {
        return std::nullopt;
    }
    return name;
}

void VoicePageModel::savePreset() {
    const auto name = promptedPresetName("Save voice preset", "");
    if (!name) {
        return;
    }
    nlohmann::json presets = storedPresets();
    // The form carries the page's name field, which the preset's name replaces below.
    nlohmann::json preset = currentForm();
    preset["name"] = *name;
    preset["id"] = newUuidText();
    presets.push_back(std::move(preset));
    writePresets(std::move(presets));
}

void VoicePageModel::deletePreset() {
    const auto index = selectedCustomPresetOrSay("Select a custom preset to delete.");
    if (!index) {
        return;
    }
    nlohmann::json presets = storedPresets();
    const std::string name = recipeText(presets[*index], "name").value_or("Preset");
    const int answer = host_.presentAlert("Delete the preset \u2018" + name + "\u2019?",
                                          "Voice lines made with it stay. The preset can't be brought back.",
                                          {"Delete preset", "Cancel"});
    // 1000 is the first button, "Delete preset"; a different answer leaves the presets as they
    // are.
    if (answer != 1000) {
        return;
    }
    presets.erase(presets.begin() + static_cast<std::ptrdiff_t>(*index));
    writePresets(std::move(presets));
}

void VoicePageModel::updatePreset() {
    const auto index = selectedCustomPresetOrSay("Choose one of your own presets to update.");
    if (!index) {
        return;
    }
    const int answer =
        host_.presentAlert("Update this custom preset with the current settings?", "", {"Update", "Cancel"});
    if (answer != 1000) {
        return;
    }
    nlohmann::json presets = storedPresets();
    const nlohmann::json old = presets[*index];
    // The form's name comes from the page's name field, so it is dropped and the preset keeps its
    // old name and id, where it has them.
    nlohmann::json updated = currentForm();
    updated.erase("name");
    for (const char* key : {"name", "id"}) {
        if (const nlohmann::json* value = recipeMember(old, key)) {
            updated[key] = *value;
        }
    }
    presets[*index] = std::move(updated);
    writePresets(std::move(presets));
}

void VoicePageModel::renamePreset() {
    const auto index = selectedCustomPresetOrSay("Choose one of your own presets to rename.");
    if (!index) {
        return;
    }
    nlohmann::json presets = storedPresets();
    const auto name =
        promptedPresetName("Rename voice preset", recipeText(presets[*index], "name").value_or(""));
    if (!name) {
        return;
    }
    // Assigning by key to a JSON string, number or array throws, so such an entry first becomes an
    // empty object.
    if (!presets[*index].is_object()) {
        presets[*index] = nlohmann::json::object();
    }
    presets[*index]["name"] = *name;
    writePresets(std::move(presets));
}

} // namespace zav
