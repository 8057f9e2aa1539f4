#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

// Reading the small files of a model folder (config.json and the like), each failure one sentence naming
// the file.
namespace zav::inference {

// The whole file. Throws ModelError "The model file <file> could not be read."
std::string readModelText(const std::filesystem::path& file);
// The file as JSON. Throws ModelError naming the file when it cannot be read or is not JSON.
nlohmann::json readModelJSON(const std::filesystem::path& file);
// None when the file is not there; else as readModelJSON.
std::optional<nlohmann::json> readOptionalModelJSON(const std::filesystem::path& file);

// The positive whole number `key` of a configuration read from `file`, at most `largest`. Throws
// ModelError naming the file when it is missing, not a whole number, not positive or larger.
std::int64_t positiveConfigNumber(const nlohmann::json& config, const char* key, const std::filesystem::path& file,
                                  std::int64_t largest = std::int64_t{1} << 24);

} // namespace zav::inference
