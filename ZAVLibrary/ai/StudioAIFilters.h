#pragma once

#include "composition/model/StudioEffect.h"
#include "composition/model/StudioKind.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Turning the AI's words into Studio's terms, and cutting the catalogues down to what it asked for and
// what this installation can do. None reports an error: a value that does not qualify is dropped or
// gives none. Pure functions, main thread.
namespace zav {

inline constexpr std::size_t kStudioAIMostNoteCharacters = 140;

// The effect kind an AI names: only the letters of the text, lower-cased, compared with each kind's raw
// value and then with the letters of its display name, kinds in declared order ("Pitch shift",
// "pitch_shift" and "PITCH" give pitch; "filter" gives filter before filterPad). None for no text or no
// match.
std::optional<StudioEffect::Kind> effectKindNamed(std::optional<std::string_view> text);

// `kinds` in order without the two isolation kinds when the voice separation model is missing.
std::vector<StudioEffect::Kind> availableEffectKinds(std::span<const StudioEffect::Kind> kinds,
                                                     bool separatorAvailable);

// The kinds whose section title, lower-cased, contains `group` (every kind without a group), in order.
std::vector<StudioKind> catalogueKindsInGroup(std::span<const StudioKind> kinds,
                                              const std::optional<std::string>& group);

// The values from 0 to 600, in order.
std::vector<double> markerTimesInRange(std::span<const double> values);
bool isMarkerTimeInRange(double value);
// The finite values, in order.
std::vector<double> finiteValues(std::span<const double> values);
// The first 140 user-perceived characters of a plan step's note.
std::string clipStepNote(std::string_view note);

// One entry of a motion path: [x, y] of its first two numbers, both finite, each held within 0…1; none
// for anything but an array of at least two numbers.
std::optional<StudioEffect::Point> motionPathPoint(const nlohmann::json& entry);

} // namespace zav
