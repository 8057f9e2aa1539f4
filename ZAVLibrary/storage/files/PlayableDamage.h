#pragma once

#include "storage/files/FormatBridge.h"

#include <filesystem>
#include <stop_token>

// The check of the one who opens what the format bridge answered: a sound whose file opens but does not
// hold the whole sound it states is not to be played or heard as if it were whole.
namespace zav::FormatBridge {

// True when the file `outcome` names for `source` is known to be damaged:
// - its header promises more sound data than the file holds (a copy cut inside its data);
// - `source` needed converting and is opened as it is (the converter could not convert it): a source
//   whose length is stated exactly (FLAC) is then decoded here in full, and is damaged when it does not
//   decode whole (see `readPeaks`); a compressed stream is not decoded here;
// - the converted copy is shorter than the length the source states exactly (the converter kept what it
//   could decode of a damaged source and still ended well).
// False when nothing is known against it, also when the file cannot be opened at all (opening it then
// fails on its own). Any thread; `stop` ends the decoding early (the answer is then false).
bool playableIsDamaged(const std::filesystem::path& source, const Outcome& outcome, std::stop_token stop = {});

} // namespace zav::FormatBridge
