#pragma once

#include <cstdint>
#include <filesystem>
#include <span>

// Fuzz entries for what the program reads back from its own stored settings, which a damaged or edited
// state file can hold in any shape: Studio's stored sounds, the settings pages' inputs and the voice page.
namespace zav::fuzz {

// A state dictionary's Studio lists (drafts, the older list, recovery, the sent-file record), or the
// input itself as one entry's text: every sound that reads writes back to a text that reads the same,
// untitled names never collide, sent-file names are one plain component, and a reference video resolves
// to a regular file or to nothing.
void studioDrafts(std::span<const std::uint8_t> bytes);

// The settings readers: the earlier edition's stored keys (key, tab, value per line), the feedback
// payload and its prompt's stored values, and the help catalogue's features, cards and guide, whose
// text ranges must lie inside their lines.
void settingsReaders(std::span<const std::uint8_t> bytes);

// The voice page's stored inputs: which library sounds the generated-voices list shows and in what
// order, their rows' texts, and the stored voice form and presets.
void voiceHistory(std::span<const std::uint8_t> bytes);

// Starting inputs for the three, written into `<folder>/<entry name>/`.
void writeStoredSeeds(const std::filesystem::path& folder);

} // namespace zav::fuzz
