#pragma once

#include <map>
#include <set>
#include <string>

// The fixed tables that turn classifier labels into the words a user types or reads and into
// categories (used by `SoundClasses::labelText`, `topWords` and `inferredCategory`). Built on first
// use, never changed; safe to read from any thread.
namespace zav::SoundClassWords {

// Label → its word or short phrase ("whoosh_swoosh_swish" → "whoosh"): 133 entries.
const std::map<std::string, std::string, std::less<>>& labelWords();

// Labels that give no word at all: "music", "silence", "noise", "speech_synthesizer".
const std::set<std::string, std::less<>>& labelsWithoutWords();

// Label → category ("dog" → "creatures"): 17 entries.
const std::map<std::string, std::string, std::less<>>& labelCategories();

} // namespace zav::SoundClassWords
