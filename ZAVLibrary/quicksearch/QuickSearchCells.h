#pragma once

#include "storage/library/LibrarySnapshot.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// What a row of the quick search list says and draws, as plain values: the duration and detail texts,
// the playback glyph's state, the mini waveform's bars and when a cell must redraw. No Qt.
namespace zav {

// Below a minute "%.1f s", else "m:ss" with the fraction dropped; a duration that is not a finite number
// at or above zero reads as empty.
std::string formatQuickDuration(double seconds);

// "Pool · 12 sounds".
std::string poolSuggestionDetail(int count);
// "Project · 3 sounds", then " · 2 missing" for cues that do not resolve, then " · Working on".
std::string projectSuggestionDetail(int cues, int resolved, bool working);

// The parts of a sound row's detail, empty parts dropped, joined with " · ".
std::string joinDetail(const std::vector<std::string>& parts);
// The plain detail: the pool's name, the duration, the file's extension in upper case.
std::string soundDetail(const std::string& poolName, const std::string& duration, const std::string& file);

// The play glyph: nothing, a play sign on the selected row, three bouncing bars while playing.
enum class QuickGlyphState { idle, ready, playing };
std::string_view toString(QuickGlyphState state);
QuickGlyphState glyphState(bool playing, bool selected);

// The playback look of one cell; `show` answers which parts must redraw.
struct QuickCellPlayback {
    QuickGlyphState glyph = QuickGlyphState::idle;
    double progress = 0;
    bool lit = false;

    struct Changes {
        bool glyph = false;
        bool wave = false;
        bool any() const { return glyph || wave; }
    };
    // The glyph changes only with its state; the wave when the progress moved by more than 0.002 or
    // `lit` changed.
    Changes show(bool playing, bool selected, double progress);
};

// One bar of the mini waveform, in the wave's y-up coordinates.
struct QuickWaveBar {
    double centreX = 0;
    double half = 1; // half its height
    bool accent = false;
};

// The bars of a wave `width` by `height`: one per 3.2 pt (at least one) of the bounds inset by 1 and 2,
// each the highest peak of its slice (capped at 100), at least 1 high either side of the middle; accent
// while lit up to the played edge. Without peaks every bar is flat. Progress is clamped to [0, 1].
std::vector<QuickWaveBar> quickWaveBars(double width, double height, const std::vector<std::uint8_t>& peaks,
                                        double progress, bool lit);

} // namespace zav
