#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

// The fuzz entry for trained model folders, which reach the program from the model hub's cache or from a
// folder the person chooses: the sentence encoder's reading of config.json, vocab.txt and model.safetensors.
namespace zav::fuzz {

// The three files in one input, in that order, apart at each "\n#%ZAV-FILE%#\n" (the rest after the second
// is the weights, bytes as they come; a file not reached is not there), written into a folder that the
// sentence encoder loads. A folder it refuses is the expected outcome (one sentence naming a file); a
// model it loads encodes texts short and long without reading past its tables.
void modelFolder(std::span<const std::uint8_t> bytes);

// A tiny consistent model in that form, and a few damaged ones, written into `<folder>/model-folder/`.
void writeModelSeeds(const std::filesystem::path& folder);

// The one input of `config`, `vocabulary` and `weights`.
std::string modelFolderInput(std::string_view config, std::string_view vocabulary, std::string_view weights);

} // namespace zav::fuzz
