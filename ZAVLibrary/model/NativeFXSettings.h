#pragma once

#include <string>

namespace zav {

// The Sound FX edit of one sound: the sixteen parameters of the Sound FX panel. The defaults are the
// neutral edit, which a sound without saved settings uses. A plain value; equality compares all sixteen.
struct NativeFXSettings {
    double pitch = 0;               // semitones
    bool reverse = false;
    std::string channels = "none";  // which channels are kept; "none" keeps them as they are
    bool fade = false;
    double fadeMs = 10;
    bool normalize = false;
    double peakDb = -1;
    double gainDb = 0;
    double speed = 1;
    double lowCut = 0;              // Hz; 0 is off
    double highCut = 0;             // Hz; 0 is off
    std::string room = "none";
    double roomMix = 30;
    bool echo = false;
    double echoTime = 0.25;         // seconds
    double echoFeedback = 35;

    // Whether the edit changes the sound at all. Fade length, peak level, room mix and the echo's time and
    // feedback only matter together with the switch they belong to.
    bool hasEffects() const;

    friend bool operator==(const NativeFXSettings&, const NativeFXSettings&) = default;
};

} // namespace zav
