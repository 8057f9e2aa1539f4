#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace zav {

// The folder of the sound-search models, "AudioSearch" among the application's resources: the shipped
// one in resourcesFolder() when it holds a manifest, else the one the build generated (the generator in
// tools/audio-search-model writes it into the build tree). None when neither exists.
std::optional<std::filesystem::path> audioSearchModelFolder();

// Which models search by sound, and why. A trained CLAP pair answers: a folder the person chose, else
// the first name of kClapModels in the model hub's cache whose files are all there and that was not
// found not to load (checkClapPair, or the index's own load), a damaged one giving way to the next name
// the cache holds; else the program's own model of `audioSearchModelFolder`. `explanation` is one
// finished sentence for Settings and the log, followed, when a cached name was passed over, by the
// sentence that says what was wrong with it; a pair that does not load is named by the file at fault,
// with the next step. `checked` tells that a trained pair has loaded in this process (until then it is
// the pair that will be tried). Reads no model file's contents. Any thread.
struct AudioSearchModelChoice {
    std::optional<std::filesystem::path> folder;
    std::string model; // "laion/clap-htsat-fused", the chosen folder's name, or "the program's own sound model"
    bool trained = false;
    bool checked = false;
    std::string explanation;
};
AudioSearchModelChoice audioSearchModelChoice();

// Loads the pair audioSearchModelChoice names (both towers, then lets them go) to see that it works,
// remembers the outcome and returns the choice after it; a pair of the hub's cache that does not load
// is followed by the next name the cache holds, checked the same way. Takes a moment for a trained pair: call it off
// the main thread. Any thread.
AudioSearchModelChoice checkClapPair();

// Remembers that the pair in `folder` does not load, for the weights it holds now: `sentence` names the
// file at fault. Until its weights change, audioSearchModelChoice names the program's own model and the
// index of that folder loads nothing more. Any thread.
void rememberClapPairFailure(const std::filesystem::path& folder, std::string sentence);
// Whether the pair in `folder`, with the weights it holds now, was found not to load. Any thread.
bool clapPairFailed(const std::filesystem::path& folder);

// The key of the library model's state under which the CLAP folder the person chose is kept (a path).
inline constexpr std::string_view kClapModelFolderStateKey = "native:clap-model-folder";
// The CLAP pair's folder the person chose (none: the model hub's cache), for the next index made.
void setClapModelFolder(std::optional<std::filesystem::path> folder);

// The cache identity of the embeddings of a model folder: the shipped model's own for its folder, and
// for a CLAP pair of the hub's layout one that changes with its weights (the hub's blob name of
// model.safetensors, else its size and time), so that another pair's cache is never read.
std::string audioSearchModelIdentity(const std::optional<std::filesystem::path>& folder);

} // namespace zav
