// The composition settings sheet's answer applied to the open sound: duration, name, time units,
// loudness target, tempo and beat length, each change its own undo step.
#include "studio/session/StudioSession.h"

#include "composition/model/StudioLimits.h"
#include "composition/model/StudioTimeUnits.h"
#include "studio/session/viewmodels/StudioCompositionSettings.h"
#include "studio/session/viewmodels/StudioTypedNumber.h"

#include <algorithm>
#include <cmath>

namespace zav {

namespace {

constexpr double kCompositionSlowestTempo = 40;
constexpr double kCompositionFastestTempo = 240;

std::string trimmedCompositionField(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

} // namespace

void StudioSession::applyCompositionSettings(const StudioCompositionAnswer& answer) {
    // The sheet answers for the sound it was opened on; another sound open by now takes nothing.
    if (!answer.done || answer.mixID != document_.mix.id) {
        return;
    }
    const StudioCompositionForm& chosen = answer.chosen;

    const std::optional<double> duration = studioCompositionDuration(chosen);
    if (!duration || !studioCompositionDurationFits(*duration, document_.mix)) {
        postLayerNotice(kCompositionDurationRefusal, true);
        return;
    }
    if (*duration != studioCompositionCurrentDuration(document_.mix)) {
        StudioMix changed = document_.mix;
        changed.compositionDuration = *duration;
        commitMix(std::move(changed));
        setCue(std::min(*duration, document_.cue));
        refreshLanes();
        refreshInspector(true);
    }

    if (const std::string name = trimmedCompositionField(chosen.name); !name.empty() && name != document_.mix.name) {
        rename(name);
    }

    const std::vector<StudioTimeUnits>& units = StudioTimeUnits::choices();
    if (chosen.timeIndex < units.size()) {
        const StudioTimeUnits current =
            document_.unitsRate ? StudioTimeUnits::frames(*document_.unitsRate) : StudioTimeUnits::seconds();
        if (units[chosen.timeIndex] != current) {
            chooseTimeUnits(units[chosen.timeIndex].rate());
        }
    }

    // A target the entries do not list opens as "Off": left untouched, it stays.
    if (chosen.loudnessIndex != answer.opened.loudnessIndex) {
        const std::optional<double> target = StudioCompositionEntries::loudnessTarget(chosen.loudnessIndex);
        if (target != document_.mix.loudness && !document_.mix.layers.empty()) {
            setLoudnessTarget(target);
        }
    }

    if (const auto tempo = readStudioTypedNumber(trimmedCompositionField(chosen.tempo));
        tempo && *tempo >= kCompositionSlowestTempo && *tempo <= kCompositionFastestTempo) {
        // Compared as stored, so that a fraction that rounds to the tempo makes no empty step.
        const double rounded = std::round(*tempo);
        if (rounded != document_.mix.tempo) {
            StudioMix changed = document_.mix;
            changed.tempo = rounded;
            applyBeatMix(std::move(changed), true);
        }
    }

    const auto bars = static_cast<std::int64_t>(std::clamp<std::size_t>(chosen.barsIndex + 1, 1, kStudioMaxBars));
    if (bars != document_.mix.bars) {
        StudioMix changed = document_.mix;
        changed.bars = bars;
        applyBeatMix(std::move(changed), true);
    }
}

} // namespace zav
