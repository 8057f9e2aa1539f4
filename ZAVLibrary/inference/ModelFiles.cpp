/*
 * Reads the small text and JSON files of a model folder and turns an unreadable file, malformed
 * JSON or an unusable number into a ModelError that names the file.
 */
#include "inference/ModelFiles.h"

#include "inference/ModelError.h"

#include <fstream>
#include <sstream>

namespace zav::inference {

std::string readModelText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        throw ModelError("The model file " + file.string() + " could not be read.");
    }
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) {
        throw ModelError("The model file " + file.string() + " could not be read.");
    }
    return std::move(text).str();
}

nlohmann::json readModelJSON(const std::filesystem::path& file) {
    // A ModelError from readModelText is no JSON exception, so it passes through with its own
    // sentence. An empty file reads as an empty string and fails in parse.
    try {
        return nlohmann::json::parse(readModelText(file));
    } catch (const nlohmann::json::exception&) {
        throw damagedModelFile(file.string(), "not readable JSON");
    }
}

std::optional<nlohmann::json> readOptionalModelJSON(const std::filesystem::path& file) {
    // With the error_code overload a failed query does not throw a filesystem_error. A file that
    // is there but malformed still throws instead of counting as absent.
    std::error_code error;
    if (!std::filesystem::exists(file, error)) {
        return std::nullopt;
    }
    return readModelJSON(file);
}

std::int64_t positiveConfigNumber(const nlohmann::json& config, const char* key, const std::filesystem::path& file,
                                  std::int64_t largest) {
    const auto found = config.is_object() ? config.find(key) : config.end();
    // 0, -3 and 12.0 are all refused here, the last because JSON keeps it as floating point.
    if (found == config.end() || !found->is_number_integer() || found->get<std::int64_t>() <= 0) {
        throw damagedModelFile(file.string(), std::string("no ") + key);
    }
    // Compared in the type the number is stored in; `largest` must not be negative, or the cast
    // would make it huge. With the default limit 16777216 passes and 16777217 is refused.
    if (found->is_number_unsigned() ? found->get<std::uint64_t>() > static_cast<std::uint64_t>(largest)
                                    : found->get<std::int64_t>() > largest) {
        throw damagedModelFile(file.string(), std::string(key) + " is too large");
    }
    return found->get<std::int64_t>();
}

} // namespace zav::inference
