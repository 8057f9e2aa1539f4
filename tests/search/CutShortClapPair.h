#pragma once

#include <filesystem>
#include <fstream>

namespace zav::test {

// A CLAP pair in the hub's layout whose files are all there but whose weights are cut short: the small
// files are enough for the folder to pass, the weights are what fails to load.
inline void writeCutShortClapPair(const std::filesystem::path& pair) {
    std::filesystem::create_directories(pair);
    std::ofstream(pair / "config.json") << R"({"model_type": "clap"})";
    std::ofstream(pair / "preprocessor_config.json") << R"({"truncation": "rand_trunc"})";
    std::ofstream(pair / "vocab.json") << "{}";
    std::ofstream(pair / "merges.txt") << "#version: 0.2\n";
    std::ofstream(pair / "model.safetensors") << "cut short";
}

} // namespace zav::test
