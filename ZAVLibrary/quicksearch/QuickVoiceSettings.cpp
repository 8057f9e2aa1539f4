/*
 * Reads the four voice settings from stored JSON, names them for tiles and menus, steps them and
 * writes them back. Stored values pass through `member` and the typed readers below, so a missing
 * key, a wrong kind or an unusable number ends in a default. Labels, menus and stepping draw on
 * the same pace, pitch and room tables, which keeps what a tile shows in line with what its menu
 * offers. No function changes its settings argument or keeps state; each returns new values for
 * the caller to apply.
 */
#include "quicksearch/QuickVoiceSettings.h"

#include "model/NativeStateValues.h"
#include "platform/Utf8.h"
#include "search/SearchText.h"
#include "voice/VoiceFormat.h"
#include "voice/VoicePlace.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>

namespace zav {

namespace {

// Gives null alike for a null pointer, a value that is no dictionary and a missing key, so callers
// can hand the result straight to a stored reader. The pointer leads into `dictionary` and is
// valid only while that stays alive and unchanged.
const nlohmann::json* member(const nlohmann::json* dictionary, const char* key) {
    if (dictionary == nullptr || !dictionary->is_object()) {
        return nullptr;
    }
    const auto found = dictionary->find(key);
    return found == dictionary->end() ? nullptr : &*found;
}

std::optional<std::string> storedText(const nlohmann::json* value) {
    return storedString(value);
}

// A voice number is a stored integer that fits in 32 bits; a larger one names no voice.
std::optional<std::int32_t> storedVoiceNumber(const nlohmann::json* value) {
    const auto number = storedInteger(value);
    // The range is checked before the cast: 4294967297 would otherwise narrow to 1 and pick
    // another voice.
    if (!number || *number < std::numeric_limits<std::int32_t>::min() ||
        *number > std::numeric_limits<std::int32_t>::max()) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(*number);
}

// A pace or pitch is a stored number that is finite.
std::optional<double> storedFiniteNumber(const nlohmann::json* value) {
    const auto number = storedNumber(value);
    // A NaN compares false with every table entry, which would leave `nearestPace` and
    // `nearestPitch` at position 0.
    if (!number || !std::isfinite(*number)) {
        return std::nullopt;
    }
    return number;
}

// An id that no room has counts as position 0, so a step Down from it lands on the second room.
std::size_t roomPosition(std::string_view place) {
    for (std::size_t i = 0; i < VoicePlace::presets.size(); ++i) {
        if (place == VoicePlace::presets[i].id) {
            return i;
        }
    }
    return 0;
}

int clampedPosition(std::size_t position, int step, std::size_t count) {
    // The sum is made in a signed type: with an unsigned position, 0 - 1 would wrap to a huge
    // value and clamp to the far end. With five paces, 4 + 1 gives 5 and is held at 4. `count`
    // must be at least 1, or the upper bound falls below the lower one.
    const long long moved = static_cast<long long>(position) + step;
    return static_cast<int>(std::clamp<long long>(moved, 0, static_cast<long long>(count) - 1));
}

// Every field has its own default, so an empty entry still makes a usable preset. The voice
// default is 0 here, not the first voice of the list as in `restoredVoiceSettings`.
VoicePreset presetFrom(const nlohmann::json& entry, const std::vector<SpeechVoice>& voices) {
    VoicePreset preset;
    preset.settings.voice = storedVoiceNumber(member(&entry, "voice")).value_or(0);
    preset.settings.speed = storedFiniteNumber(member(&entry, "speed")).value_or(1.0);
    preset.settings.pitch = storedFiniteNumber(member(&entry, "pitch")).value_or(0.0);
    preset.settings.place = storedText(member(&entry, "place")).value_or("dry");
    preset.name = storedText(member(&entry, "name")).value_or("Preset");
    // The summary is built from the settings after the defaults are filled in, so it describes
    // exactly what choosing the preset applies.
    const auto values = tileValues(preset.settings, voices);
    preset.summary = values[0] + " · " + values[1] + " · " + values[2] + " · " + values[3];
    return preset;
}

void appendPresets(std::vector<VoicePreset>& presets, const nlohmann::json* list,
                   const std::vector<SpeechVoice>& voices) {
    // Only an array of dictionaries counts; anything else contributes nothing.
    if (list == nullptr || !list->is_array()) {
        return;
    }
    // One entry of another kind drops the whole list, its well-formed entries included.
    if (!std::all_of(list->begin(), list->end(),
                     [](const nlohmann::json& entry) { return entry.is_object(); })) {
        return;
    }
    for (const auto& entry : *list) {
        presets.push_back(presetFrom(entry, voices));
    }
}

} // namespace

std::string voiceName(std::int32_t number, const std::vector<SpeechVoice>& voices) {
    // The first voice with the number wins. A number missing from the list still gets a text, such
    // as "Voice 7".
    for (const auto& voice : voices) {
        if (voice.sid == number) {
            return voice.name;
        }
    }
    return "Voice " + std::to_string(number);
}

std::string speedLabel(double speed) {
    // The closest two paces lie 0.1 apart, so a tolerance of 0.02 can match one of them at most. A
    // speed of 1.01 reads "Natural", while 1.05 matches none and reads "1.05×".
    for (const auto& pace : QuickVoiceTables::kPaces) {
        if (std::abs(pace.factor - speed) <= 0.02) {
            return pace.label;
        }
    }
    return formatDouble("%.2f×", speed);
}

std::string pitchText(double pitch) {
    if (std::abs(pitch) < 0.05) {
        return "Natural";
    }
    // The sign is always printed and the value rounded to a whole number: 2.4 reads "+2
    // semitones".
    return formatDouble("%+.0f semitones", pitch);
}

std::string placeName(std::string_view place) {
    for (const auto& room : VoicePlace::presets) {
        if (place == room.id) {
            return std::string(room.name);
        }
    }
    return "No room";
}

std::array<std::string, 4> tileValues(const VoiceSettings& settings, const std::vector<SpeechVoice>& voices) {
    return {voiceName(settings.voice, voices), speedLabel(settings.speed), pitchText(settings.pitch),
            placeName(settings.place)};
}

VoiceSettings restoredVoiceSettings(const nlohmann::json* form, const std::vector<SpeechVoice>& voices) {
    VoiceSettings settings;
    // Tests for presence, not for a non-zero value, so a stored voice 0 is kept. The number is not
    // looked up in `voices` either: one the list lacks stays as stored.
    if (const auto voice = storedVoiceNumber(member(form, "voice"))) {
        settings.voice = *voice;
    } else {
        settings.voice = voices.empty() ? 0 : voices.front().sid;
    }
    settings.speed = storedFiniteNumber(member(form, "speed")).value_or(1.0);
    settings.pitch = storedFiniteNumber(member(form, "pitch")).value_or(0.0);
    settings.place = storedText(member(form, "place")).value_or("dry");
    return settings;
}

nlohmann::json savedVoiceForm(const nlohmann::json* form, const VoiceSettings& settings) {
    // Works on a copy, so the caller's form stays as it was until the result is stored.
    nlohmann::json saved = form != nullptr && form->is_object() ? *form : nlohmann::json::object();
    saved["voice"] = settings.voice;
    saved["speed"] = settings.speed;
    saved["pitch"] = settings.pitch;
    saved["place"] = settings.place;
    return saved;
}

std::size_t nearestPace(double speed) {
    std::size_t best = 0;
    for (std::size_t i = 1; i < QuickVoiceTables::kPaces.size(); ++i) {
        // A speed of 1.2 is 0.05 from 1.15 and 0.1 from 1.3, so position 3 is returned.
        if (std::abs(QuickVoiceTables::kPaces[i].factor - speed) <
            std::abs(QuickVoiceTables::kPaces[best].factor - speed)) {
            best = i;
        }
    }
    return best;
}

std::size_t nearestPitch(double pitch) {
    std::size_t best = 0;
    for (std::size_t i = 1; i < QuickVoiceTables::kPitches.size(); ++i) {
        // The strict comparison lets the earlier entry win a tie: a pitch of 1 is equally near 0
        // and 2 and gives position 3, the 0.
        if (std::abs(QuickVoiceTables::kPitches[i] - pitch) <
            std::abs(QuickVoiceTables::kPitches[best] - pitch)) {
            best = i;
        }
    }
    return best;
}

std::optional<VoiceSettings> steppedVoiceSettings(const VoiceSettings& settings, int tile, int step,
                                                  const std::vector<SpeechVoice>& voices) {
    // The three other settings carry over from this copy. A step at the end of a table still
    // returns a value, not none, so a caller that must know whether anything changed has to
    // compare.
    VoiceSettings stepped = settings;
    switch (tile) {
    case 0: {
        if (voices.empty()) {
            return std::nullopt;
        }
        const auto found = std::find_if(voices.begin(), voices.end(), [&](const SpeechVoice& voice) {
            return voice.sid == settings.voice;
        });
        // A voice that is not in the list is treated as the first one, so Down from it chooses the
        // second voice if there is one.
        const long long position = found == voices.end() ? 0 : found - voices.begin();
        const long long count = static_cast<long long>(voices.size());
        // `%` keeps the sign of its left side in C++. Up from the first of three voices gives -1;
        // adding 3 and taking `%` again gives 2, the last voice.
        const long long wrapped = ((position + step) % count + count) % count;
        stepped.voice = voices[static_cast<std::size_t>(wrapped)].sid;
        return stepped;
    }
    case 1:
        // A speed outside the table snaps to its nearest pace before the step: 1.2 counts as 1.15,
        // so Down gives 1.3 and Up gives 1.0.
        stepped.speed =
            QuickVoiceTables::kPaces[static_cast<std::size_t>(clampedPosition(
                                         nearestPace(settings.speed), step, QuickVoiceTables::kPaces.size()))]
                .factor;
        return stepped;
    case 2:
        stepped.pitch = QuickVoiceTables::kPitches[static_cast<std::size_t>(
            clampedPosition(nearestPitch(settings.pitch), step, QuickVoiceTables::kPitches.size()))];
        return stepped;
    case 3:
        stepped.place = VoicePlace::presets[static_cast<std::size_t>(
                                                     clampedPosition(roomPosition(settings.place), step,
                                                                     VoicePlace::presets.size()))]
                            .id;
        return stepped;
    default:
        return std::nullopt;
    }
}

std::vector<VoicePreset> voicePresets(const nlohmann::json* form, const nlohmann::json* catalogPresets,
                                      const nlohmann::json* customPresets,
                                      const std::vector<SpeechVoice>& voices) {
    std::vector<VoicePreset> presets;
    if (form != nullptr && form->is_object()) {
        nlohmann::json lastUsed = *form;
        // Set on a copy and over any name the form holds, since `presetFrom` takes the preset's
        // name from this key.
        lastUsed["name"] = "Last used";
        presets.push_back(presetFrom(lastUsed, voices));
    }
    appendPresets(presets, catalogPresets, voices);
    appendPresets(presets, customPresets, voices);
    return presets;
}

std::vector<VoiceMenuItem> tileMenu(int tile, const VoiceSettings& settings,
                                    const std::vector<SpeechVoice>& voices) {
    std::vector<VoiceMenuItem> items;
    switch (tile) {
    case 0: {
        // The map orders the languages by their text, while voices within a language keep the
        // order of the list. It holds pointers into `voices`, used only during this call.
        std::map<std::string, std::vector<const SpeechVoice*>> byLanguage;
        for (const auto& voice : voices) {
            byLanguage[voice.language].push_back(&voice);
        }
        for (const auto& [language, members] : byLanguage) {
            // The language row has no choice of its own; only the voices in its submenu apply
            // something.
            VoiceMenuItem group{language, false, false, std::nullopt, {}};
            for (const SpeechVoice* voice : members) {
                VoiceMenuItem item;
                item.title = voice->gender ? voice->name + " · " + *voice->gender : voice->name;
                item.checked = voice->sid == settings.voice;
                // The language is marked mixed as soon as one of its voices is the current one.
                group.mixed = group.mixed || item.checked;
                // Each item carries all four settings as they were when the menu was built, with
                // one replaced. A menu kept open across another change would bring the older
                // values back, so build it afresh from the current settings.
                VoiceSettings chosen = settings;
                chosen.voice = voice->sid;
                item.choice = chosen;
                group.submenu.push_back(std::move(item));
            }
            items.push_back(std::move(group));
        }
        break;
    }
    case 1:
        for (const auto& pace : QuickVoiceTables::kPaces) {
            VoiceSettings chosen = settings;
            chosen.speed = pace.factor;
            // Uses the tolerance of `speedLabel`, so the checked item is the pace the tile names;
            // a speed of 1.05 checks none.
            items.push_back({pace.label, std::abs(pace.factor - settings.speed) <= 0.02, false, chosen, {}});
        }
        break;
    case 2:
        for (const double pitch : QuickVoiceTables::kPitches) {
            VoiceSettings chosen = settings;
            chosen.pitch = pitch;
            // A pitch between the table's values, such as 1, leaves every item unchecked.
            items.push_back({pitchText(pitch), std::abs(pitch - settings.pitch) <= 0.05, false, chosen, {}});
        }
        break;
    case 3:
        for (const auto& room : VoicePlace::presets) {
            VoiceSettings chosen = settings;
            chosen.place = room.id;
            items.push_back({std::string(room.name), settings.place == room.id, false, chosen, {}});
        }
        break;
    default:
        break;
    }
    return items;
}

std::vector<VoiceMenuItem> presetsMenu(const std::vector<VoicePreset>& presets) {
    std::vector<VoiceMenuItem> items;
    for (const auto& preset : presets) {
        items.push_back({preset.name + " — " + preset.summary, false, false, preset.settings, {}});
    }
    // Without presets the menu still gets one row, which has no choice and so applies nothing.
    if (items.empty()) {
        items.push_back({"No presets yet", false, false, std::nullopt, {}});
    }
    return items;
}

SpokenText spokenText(std::string_view line) {
    // The limit counts characters, not bytes, so accented text is not cut early. A line of exactly
    // 500 is spoken whole and not reported as cut.
    if (searchCharacterCount(line) <= kSpokenCharacterLimit) {
        return {std::string(line), false};
    }
    return {firstCharacters(line, kSpokenCharacterLimit), true};
}

} // namespace zav
