#pragma once

#include <cstddef>
#include <cstdint>

namespace zav {

// Bounds of a Studio document. The editor, the catalogue and the AI tools stay far inside the structural
// ones; readers apply them so that a hand-made or hostile document cannot make a render or a redraw do
// unbounded work.

// Sounds and mixes, in seconds.
inline constexpr double kStudioShortestSound = 0.02;
inline constexpr double kStudioLongestSound = 30.0;
inline constexpr double kStudioLongestMix = 600.0;

// The loudest layer level the mixdown plays (+60 dB): the editor offers 0 … 1, and 256 layers at this
// gain still sum far inside the range of a 32-bit sample.
inline constexpr double kStudioLoudestLevel = 1000.0;

// Notes of one instrument part.
inline constexpr std::size_t kStudioMaxNotes = 512;

// The step-pattern bars that the editor offers.
inline constexpr std::int64_t kStudioMinBars = 1;
inline constexpr std::int64_t kStudioMaxBars = 4;

// Structural ceilings applied when a document is read. A list longer than its ceiling is a value that
// does not read: a sound keeps its default for it, a layer or mix fails.
inline constexpr std::size_t kStudioMaxLayers = 256;         // the cap every way of adding a layer keeps
inline constexpr std::size_t kStudioMaxEffectsPerLayer = 64; // the tools add at most 12
inline constexpr std::size_t kStudioMaxCurveKeys = 1024;     // the editor draws at most 12 per line
inline constexpr std::size_t kStudioMaxCuts = 1024;
inline constexpr std::size_t kStudioMaxPathPoints = 1024; // the motion pad thins a stroke to 48

// Stored text.
inline constexpr std::size_t kStudioMaxDocumentBytes = 32u * 1024u * 1024u;
inline constexpr std::size_t kStudioMaxJsonValues =
    2'000'000; // a full mix of 256 parts holds under 1 million
inline constexpr int kStudioMaxJsonDepth = 64;

} // namespace zav
