/*
 * Builds the texts and shapes of a quick search row from plain values. Most of it is stateless: a
 * text from formatQuickDuration can go into soundDetail, which hands its parts to joinDetail.
 * QuickCellPlayback instead remembers what its cell showed last, so show has to be called on the
 * same object each time for its answer to mean a change. Its progress and lit then have the form
 * quickWaveBars takes.
 */
#include "quicksearch/QuickSearchCells.h"

#include "platform/NumberFormat.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

namespace zav {

// Minutes are never folded into hours: 75.9 gives "1:15" and 3725 gives "62:05".
std::string formatQuickDuration(double seconds) {
    if (!std::isfinite(seconds) || seconds < 0) {
        return {};
    }
    char text[48];
    if (seconds < 60) {
        std::snprintf(text, sizeof text, "%.1f s", seconds);
    } else {
        // The cap comes before the cast because converting a double beyond the range of long long
        // is undefined; it also keeps the text well inside the 48 characters.
        const double whole = std::min(std::floor(seconds), 9.0e15);
        const auto total = static_cast<long long>(whole);
        std::snprintf(text, sizeof text, "%lld:%02lld", total / 60, total % 60);
    }
    return text;
}

namespace {

std::string countText(std::int64_t count) {
    return formatDecimal(count) + (count == 1 ? " sound" : " sounds");
}

} // namespace

std::string poolSuggestionDetail(int count) {
    return "Pool \u00B7 " + countText(count);
}

// The sound count is the resolved cues, not all of them: 5 cues with 3 resolved read "3 sounds"
// and "2 missing". If resolved reaches or exceeds cues, the missing part is left out.
std::string projectSuggestionDetail(int cues, int resolved, bool working) {
    std::string detail = "Project \u00B7 " + countText(resolved);
    if (cues - resolved >= 1) {
        detail += " \u00B7 " + std::to_string(cues - resolved) + " missing";
    }
    if (working) {
        detail += " \u00B7 Working on";
    }
    return detail;
}

std::string joinDetail(const std::vector<std::string>& parts) {
    std::string out;
    for (const std::string& part : parts) {
        if (part.empty()) {
            continue;
        }
        if (!out.empty()) {
            out += " \u00B7 ";
        }
        out += part;
    }
    return out;
}

std::string soundDetail(const std::string& poolName, const std::string& duration, const std::string& file) {
    std::string extension;
    // The last dot counts, so "take.1.wav" gives "WAV"; a name without a dot or ending in one
    // gives no extension, and joinDetail then drops that part.
    if (const auto dot = file.rfind('.'); dot != std::string::npos && dot + 1 < file.size()) {
        extension = file.substr(dot + 1);
        // toupper is undefined for negative values other than EOF, hence the unsigned char
        // parameter for bytes above 127.
        std::transform(extension.begin(), extension.end(), extension.begin(),
                       [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    }
    return joinDetail({poolName, duration, extension});
}

std::string_view toString(QuickGlyphState state) {
    switch (state) {
    case QuickGlyphState::idle:
        return "idle";
    case QuickGlyphState::ready:
        return "ready";
    case QuickGlyphState::playing:
        return "playing";
    }
    return "idle";
}

QuickGlyphState glyphState(bool playing, bool selected) {
    return playing ? QuickGlyphState::playing : selected ? QuickGlyphState::ready : QuickGlyphState::idle;
}

QuickCellPlayback::Changes QuickCellPlayback::show(bool playing, bool selected, double newProgress) {
    Changes changes;
    const QuickGlyphState state = glyphState(playing, selected);
    if (state != glyph) {
        glyph = state;
        changes.glyph = true;
    }
    // A stored NaN would make the next comparison false whatever the new progress, so it becomes 0
    // first.
    if (!std::isfinite(newProgress)) {
        newProgress = 0;
    }
    if (std::abs(newProgress - progress) > 0.002) {
        changes.wave = true;
    }
    progress = newProgress;
    // A cell that is not playing stays lit while it has progress.
    const bool nowLit = playing || newProgress > 0;
    if (nowLit != lit) {
        lit = nowLit;
        changes.wave = true;
    }
    return changes;
}

std::vector<QuickWaveBar> quickWaveBars(double width, double height, const std::vector<std::uint8_t>& peaks,
                                        double progress, bool lit) {
    const double minX = 1;
    const double w = std::max(width - 2, 0.0);
    const double h = std::max(height - 4, 0.0);
    // Width 35 leaves w = 33, so n = 10 and the pitch is 3.3: the bars stretch to fill the width.
    // The minimum of 1 also keeps the divisions by n valid for a tiny width.
    int n = static_cast<int>(std::floor(w / 3.2));
    if (n < 2) {
        n = 1;
    }
    const double pitch = w / n;
    const double played = minX + w * std::clamp(std::isfinite(progress) ? progress : 0.0, 0.0, 1.0);
    const auto count = static_cast<long long>(peaks.size());
    std::vector<QuickWaveBar> bars(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        QuickWaveBar& bar = bars[static_cast<std::size_t>(i)];
        if (count > 0) {
            // Each slice holds at least one peak, since max_element on an empty range would give
            // nothing to dereference. With 4 peaks and 10 bars, bars 0 to 2 all read peak 0 and
            // bar 3 reads peak 1.
            const long long start = std::min(i * count / n, count - 1);
            const long long end = std::min(std::max(start + 1, (i + 1) * count / n), count);
            const int value =
                std::min<int>(*std::max_element(peaks.begin() + start, peaks.begin() + end), 100);
            bar.half = std::max(value / 100.0 * h * 0.5, 1.0);
        }
        bar.centreX = minX + pitch * (i + 0.5);
        // The bar's centre decides: at width 35 and progress 0.5 the edge is 17.5, so the bars
        // centred from 2.65 to 15.85 are accented, five of ten.
        bar.accent = lit && bar.centreX <= played;
    }
    return bars;
}

} // namespace zav
