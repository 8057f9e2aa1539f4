#pragma once

#include <span>
#include <string>
#include <vector>

// Small pieces shared by the sound checks and the page's exports: a stereo pair folded to one channel,
// and moments in time kept in order. Pure; any thread.
namespace zav {

// (left + right) × 0.5 per frame in 32-bit float, over the shorter of the two channels.
std::vector<float> monoMix(std::span<const float> left, std::span<const float> right);

// Something that happens at a time: a video's "cut" or "hit", on the sound's timeline in seconds.
struct StudioMoment {
    std::string kind;
    double time = 0;
    friend bool operator==(const StudioMoment&, const StudioMoment&) = default;
};

// Ascending by time; moments at the same time keep their order (a cut listed first stays first).
void sortMomentsByTime(std::vector<StudioMoment>& moments);

} // namespace zav
