/*
 * Turns values of the sound model into what the inspector displays, and a chosen segment back into
 * a character. Both segment functions use the same ordered table, so its order alone decides which
 * segment means what. The menu and tile builders return fresh values that keep no link to the
 * sound they came from, while the summary and the overview sound start from the default sound when
 * there is no other to describe.
 */
#include "studio/session/viewmodels/StudioSoundCharacter.h"

#include "composition/model/StudioTimeUnits.h"
#include "studio/session/viewmodels/StudioEditorControls.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace zav {
namespace {

constexpr double kOverviewShortest = 0.05;

template <typename... Numbers>
std::string printed(const char* format, Numbers... numbers) {
    // snprintf stops at the buffer's size and ends the text with a null, so a longer result is cut
    // to 199 bytes.
    char text[200];
    std::snprintf(text, sizeof text, format, numbers...);
    return text;
}

// A key value as the summary reads it: the middle for one that is not finite.
double summaryKeyValue(double v) {
    return std::isfinite(v) ? v : 0.5;
}

} // namespace

std::optional<StudioSound::Character> studioTextureCharacter(std::size_t segment) {
    const auto& characters = studioTextureCharacters();
    if (segment >= characters.size()) {
        return std::nullopt;
    }
    return characters[segment];
}

std::size_t studioTextureSegment(StudioSound::Character character) {
    const auto& characters = studioTextureCharacters();
    // A character that is not in the table gives the table's size, one past the last segment,
    // which studioTextureCharacter() answers with none.
    return static_cast<std::size_t>(std::find(characters.begin(), characters.end(), character) - characters.begin());
}

StudioMenuModel studioLookMenu(std::optional<StudioSound::Look> current,
                               const std::function<void(StudioSound::Look)>& choose) {
    using L = StudioSound::Look;
    const L checked = current.value_or(L::none);
    StudioMenuModel menu;
    // The list is written out by hand: a look missing from it is neither offered nor checked when
    // it is the current one.
    for (const L look : {L::none, L::radio, L::telephone, L::underwater, L::giant, L::tiny, L::robot, L::farAway, L::hall}) {
        // The action owns a copy of `choose`, so it does not depend on the caller's function
        // object living on.
        StudioMenuEntry item = StudioMenuEntry::item(lookTitle(look), [choose, look] {
            if (choose) {
                choose(look);
            }
        });
        item.state = look == checked ? StudioMenuEntry::State::on : StudioMenuEntry::State::off;
        menu.push_back(std::move(item));
    }
    return menu;
}

std::vector<StudioVariationTile> studioVariationTiles(const StudioSound& sound, std::uint64_t seed) {
    std::vector<StudioVariationTile> tiles;
    std::size_t number = 1;
    for (StudioSound& variant : StudioSound::variants(sound, kStudioVariationCount, seed)) {
        const std::string title = "Variation " + std::to_string(number++);
        // `title` is used for both texts, and the variant is moved into its tile rather than
        // copied.
        tiles.push_back({title, "Use " + title, std::move(variant)});
    }
    return tiles;
}

StudioSound studioOverviewSound(const StudioMix& mix) {
    StudioSound sound = StudioSound::makeDefault();
    const double end = mix.audibleEnd();
    // The finite test has to come first: std::max would return a NaN given as its first argument
    // and would let infinity through.
    sound.length = std::isfinite(end) ? std::max(end, kOverviewShortest) : kOverviewShortest;
    return sound;
}

std::string studioOutputSummary(const std::optional<StudioSound>& selected, std::optional<double> rate) {
    const StudioSound sound = selected.value_or(StudioSound::makeDefault());
    // Only the first and last keys are read, so a rise or dip between them does not show in the
    // summary.
    const double p0 = sound.pitchKeys.empty() ? 0.5 : summaryKeyValue(sound.pitchKeys.front().v);
    const double p1 = sound.pitchKeys.empty() ? 0.5 : summaryKeyValue(sound.pitchKeys.back().v);
    std::string text;
    // The full key range spans 48 semitones around the middle: 0.5 reads +0.0, 0.75 reads +12.0
    // and 0 reads -24.0.
    if (sound.kind == "recording") {
        // Adding 0 turns a negative zero into +0.0.
        text = printed("Pitch %+.1f → %+.1f semitones · ", (p0 - 0.5) * 48 + 0.0, (p1 - 0.5) * 48 + 0.0);
    } else {
        const double repeats = std::isfinite(sound.repeats) ? sound.repeats : 0;
        // The copies share the length equally and the peak is timed within one of them: 1 s with
        // `repeats` at 1 makes 12 copies of about 83 ms, so a peak position of 0.25 reads 21 ms. A
        // `repeats` near −0.09 makes the count 0, which the test below keeps out of the division.
        const double copies = std::round(11 * repeats) + 1;
        const double length = std::isfinite(sound.length) ? sound.length : 0;
        const double peak = copies != 0 ? length * sound.peakPosition() / copies * 1000 : 0;
        // The frequency scale is exponential: a key at 0 gives 30 Hz, 0.5 about 424 Hz and 1 gives
        // 6000 Hz.
        text = printed("%.0f Hz → %.0f Hz · peak at %.0f ms · ", 30 * std::pow(200, p0), 30 * std::pow(200, p1),
                       peak + 0.0);
    }
    text += std::to_string(sound.pitchKeys.size()) + " pitch keys · " + std::to_string(sound.loudKeys.size()) +
            " loudness keys";
    // A zero, negative or non-finite rate is treated like a missing one, so formatTime() gets a
    // positive rate or none.
    const std::optional<double> usable = rate && std::isfinite(*rate) && *rate > 0 ? rate : std::nullopt;
    text += " · " + StudioTimeUnits::formatTime(true, usable, sound.length) + " · 48 kHz · 24-bit stereo";
    return text;
}

} // namespace zav
