#pragma once

#include "storage/library/LibrarySnapshot.h"

#include <cstdint>
#include <span>

namespace zav {

// The signature of a library as analysis sees it: one hash over every item's id, relative path and
// size and, for an item with a stored waveform, the waveform's duration (−0 counted as 0), the number
// of its heights and each height, in item order (large libraries in fixed pieces of items hashed side by
// side on the shared pool, their hashes mixed in order). Equal libraries give equal signatures within one
// run of the application; the value is only compared there and never stored. Pure; any thread but the
// shared pool's own.
std::uint64_t analysisSignature(std::span<const LibrarySnapshot::Item> items, const PeaksByID& peaks);

} // namespace zav
