#pragma once

#include "composition/model/StudioKey.h"
#include "composition/model/StudioLayer.h"
#include "composition/model/StudioMix.h"
#include "studio/session/StudioLayerValues.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The detail rows under an open lane as plain values: which rows a layer gets (level, pan, the fades, the
// duck under its target, one per effect with parameters), their names, tips, identifiers, shapes, resets
// and value texts, and what each row shows of the open sound. Pure, any thread.
namespace zav {

enum class StudioDetailShape { span, fadeIn, fadeOut };

// What a row shows of the layer, read again after every edit.
struct StudioDetailReading {
    double position = 0; // the slider's position
    double amount = 0;   // the fade in seconds; 0 for the other rows
    bool active = true;  // an effect row is inactive while its effect is bypassed or gone
    std::optional<std::vector<StudioKey>> keys; // level and pan rows: their keys, or none

    friend bool operator==(const StudioDetailReading&, const StudioDetailReading&) = default;
};

struct StudioDetailRowModel {
    StudioDetailTarget target;
    std::string name;       // the slider's name
    std::string identifier; // "studioDetail-" and the name
    std::string tip;        // the slider's tip
    std::string rowTip;     // the keyframe hint of the level and pan rows; empty for the others
    StudioDetailShape shape = StudioDetailShape::span;
    double reset = 0;
    bool animatable = false;
    std::optional<std::int64_t> colour; // the layer's palette index
    StudioDetailReading reading;
};

// Rows of the whole timeline: the seconds it spans and where the layer lies on it.
struct StudioDetailSpan {
    double total = 0;    // min(max(content end, composition), 600)
    double offset = 0;   // the layer's start
    double duration = 0; // its played time

    friend bool operator==(const StudioDetailSpan&, const StudioDetailSpan&) = default;
};

// The rows of `layer` in display order, each read at the cue.
std::vector<StudioDetailRowModel> makeDetailRows(const StudioLayer& layer, const StudioMix& mix, double cue);

// What a row shows of `layer` at the cue.
StudioDetailReading readDetailRow(const StudioDetailTarget& target, const StudioLayer& layer, const StudioMix& mix,
                                  double cue);

// Where the layer lies on the rows' timeline.
StudioDetailSpan detailRowSpan(const StudioLayer& layer, const StudioMix& mix);

// The value text of a row at `position`.
std::string detailRowText(const StudioDetailTarget& target, double position);

} // namespace zav
