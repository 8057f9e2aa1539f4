#pragma once

#include <cstdint>
#include <vector>

// Where the Projects overview puts its cards, and the bars of a card's waveform strip. Pure geometry in
// points, y growing downwards.
namespace zav {

struct GridRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    friend bool operator==(const GridRect&, const GridRect&) = default;
};

inline constexpr double kCompactCardHeight = 76;
inline constexpr double kCardHeight = 176;

struct CardGridMetrics {
    double gap = 16;
    double minimumCard = 300;
    int maximumColumns = 2;
};

struct CardSlot {
    bool compact = false;
    bool hidden = false;
};

struct CardGridArrangement {
    double height = 0;
    int columns = 1;
    double cardWidth = 0;
    std::vector<GridRect> frames; // one per slot; hidden slots keep an empty rectangle
};

// Columns dropped from the maximum while they do not fit; cards in rows of that many, each row as high
// as its tallest card. A width not above 0 measures 400 and places nothing.
CardGridArrangement arrangeCardGrid(double width, const CardGridMetrics& metrics,
                                    const std::vector<CardSlot>& slots);

struct StripLayout {
    GridRect inner;
    std::vector<GridRect> bars;
};

// The bars of a strip `width` by `height` over the peak bytes of each sound: bar places every 3 points
// of the inner width, shared equally among the sounds, each the loudest of its slice (100 and above at
// full height, at least 1.5 high), centred vertically.
StripLayout layoutStripBars(double width, double height,
                            const std::vector<const std::vector<std::uint8_t>*>& peaks);

} // namespace zav
