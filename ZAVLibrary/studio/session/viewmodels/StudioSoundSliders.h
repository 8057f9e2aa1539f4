#pragma once

#include "composition/model/StudioSound.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// What the inspector's sound sliders show and accept: each slider's position (0…1) as the amount it
// writes, its value text, the typed text it reads and the position a double-click puts it back to. The
// detail sliders under "More", the voice "Pitch", "Start at" and the beat's Tempo and Bars. Pure; any
// thread. Rounding is to the nearest whole number, halves away from zero.
namespace zav {

// One amount of a sound that a detail slider writes.
using StudioSoundAmount = double StudioSound::*;

// "Off" below 0.005, else the position × 100 rounded and "%".
std::string studioPercentText(double position);

// The common reading of typed text: "off" in any case is 0; otherwise "%" removed, "," read as ".",
// blanks trimmed and a number read: above 1 it is a percentage, at most 1 it is the position unless
// the text held "%" ("50", "50%" and "0.5" give 0.5; "1" gives 1, "1%" 0.01). None when no number reads.
// The slider clamps the result.
std::optional<double> readStudioSliderText(std::string_view text);

// The value text of the detail slider writing `amount`: Muffled ↔ Clear ("Muffled", "Natural",
// "Clear"), Room ("Dry", "Room 30%", "Hall 55%"), Steps up ("Off", "1" … "4"), Repeat ("Once", "2×" …
// "12×") and the percent text for the others.
std::string studioSoundSliderText(StudioSoundAmount amount, double position);

// The typed text of that slider: Steps up reads a plain number of steps (0…4), Repeat a number of times
// with "×" removed (1…12), the others the common reading. None when refused.
std::optional<double> readStudioSoundSlider(StudioSoundAmount amount, std::string_view text);

// Where a double-click puts the slider back: the amount of the sound's kind as the catalogue designed
// it, else the default sound's (0.5 for `tone`, 0 for the others).
double studioSoundSliderReset(const StudioSound& sound, StudioSoundAmount amount);

// ---- The voice "Pitch" slider (recordings): ±12 semitones around the middle

// The sound with its whole pitch curve moved so that the first key lies at (position − 0.5) × 0.5 +
// 0.5; every key moves by the same amount, clamped to 0…1, times and eases kept. None without keys.
std::optional<StudioSound> studioVoicePitchMoved(StudioSound sound, double position);
// The slider's position for the sound: the first pitch key's value mapped back (0.5 without keys).
double studioVoicePitchPosition(const StudioSound& sound);
// "st" removed, blanks trimmed, a number of semitones n: −12 and below give 0, else min(n, 12)/24 + 0.5.
std::optional<double> readStudioVoicePitch(std::string_view text);

// ---- "Start at" (recordings)

// The sound started `position` of the way into a recording of `duration` seconds, the last 50 ms never
// skipped: trimStart = position × max(duration − 0.05, 0) to 0.01 s, and the length kept unless less is
// left after the new start (never below 0.02 s).
StudioSound studioTrimStartMoved(StudioSound sound, double duration, double position);

// ---- Tempo (60…180 beats per minute) and bars (1…4)

double studioTempoAtPosition(double position);
double studioTempoPosition(double bpm);
// "bpm" removed, blanks trimmed, a number n: 60 and below give 0, else (min(n, 180) − 60) / 120.
std::optional<double> readStudioTempo(std::string_view text);

std::int64_t studioBarsAtPosition(double position);
double studioBarsPosition(std::int64_t bars);
// Every character but digits dropped ("2.5" reads 25), a number n: 1 and below give 0, else
// (min(n, 4) − 1) / 3.
std::optional<double> readStudioBars(std::string_view text);

} // namespace zav
