#pragma once

#include "composition/engine/StudioRenderer.h"

namespace zav {

// Sample-by-sample effects without delay lines. Each returns an output of the same length and body.

// Envelope-following compressor (threshold −6 … −36 dBFS, ratio 1.5 … 8) with make-up to the input's peak,
// at most ×8.
StudioRenderer::Output applyCompressor(StudioRenderer::Output output, double amount, double speed);

// tanh drive blended with the clean sound; the output's peak equals the input's.
StudioRenderer::Output applyDistortion(StudioRenderer::Output output, double drive, double mix);

// Quantises to 2^(bits − 1) levels per unit and holds each value for 1 … 24 frames.
StudioRenderer::Output applyLoFi(StudioRenderer::Output output, double bits, double crush, double mix);

// Raised-cosine volume pulses: the first frame keeps its level, the dips reach 1 − depth.
StudioRenderer::Output applyTremolo(StudioRenderer::Output output, double rate, double depth);

// Scales the side signal by `width`; widening never raises the peak.
StudioRenderer::Output applyWidth(StudioRenderer::Output output, double width);

} // namespace zav
