#pragma once

#include "composition/engine/StudioRenderer.h"

namespace zav {

class StudioSampleBank;

// Offline rendering of an instrument part (a sound of kind "instrument"): its notes played from the
// sample bank through the sampler's voice operations into stereo at 48,000 Hz. `body` is the part's
// length (0.02 … 600 s) in frames; a tail of up to 1.5 s follows it, trimmed of trailing silence but never
// shorter than body + 1 frames. Each note plays at 0.6 of its voice; a kit's notes play to the end of
// their sample whatever their length, a pitched note holds for its length and then fades over 0.25 s.
// A sum above 0.98 is scaled down to 0.98. Notes whose instrument, pitch or sample file is missing are
// left out silently, so a part over an empty bank renders as silence. Deterministic for a given sound and
// bank. Any thread; blocks while sample files are decoded.
StudioRenderer::Output renderInstrumentNotes(const StudioSound& sound);
StudioRenderer::Output renderInstrumentNotes(const StudioSound& sound, StudioSampleBank& bank);

} // namespace zav
