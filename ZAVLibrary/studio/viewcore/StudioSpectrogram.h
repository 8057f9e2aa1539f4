#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// The frequency picture of a stretch of a sound: columns are time, rows frequency on a logarithmic scale
// from 30 Hz (bottom row) to 20 kHz (top row), each pixel's colour and opacity following the level.
// Pure: reads only its arguments, so it runs on any thread.
namespace zav {

// `columns` × `rows` pixels, 4 bytes each in the order R, G, B, A with the alpha premultiplied, row 0 at
// the top (the highest frequency).
struct StudioSpectrogramImage {
    int columns = 0;
    int rows = 0;
    std::vector<std::uint8_t> rgba;
};

// Column m analyses the 2,048 samples centred on from × N + (to − from) × N × (m + 0.5) ÷ columns under a
// periodic Hann window (samples outside the sound count as silence, as do samples that are not numbers);
// row k reads the magnitude at 30 × (2000/3)^(k ÷ (rows − 1)) Hz between the two neighbouring bins, scaled
// by 1/512 (a single row reads 30 Hz). Levels from −80 dB (transparent) rise to 0.95 opacity at −32 dB;
// above −17.6 dB the colour turns toward white, 80 % white at 0 dB. None for no columns or rows or for 64
// samples or fewer. The colour is the base colour's sRGB components 0…1.
std::optional<StudioSpectrogramImage> makeSpectrogramImage(std::span<const float> samples, int columns,
                                                           int rows, double from, double to, float red,
                                                           float green, float blue);

} // namespace zav
