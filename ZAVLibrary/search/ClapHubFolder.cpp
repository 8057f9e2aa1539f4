/*
 * Decides whether a folder holds a CLAP pair whose audio preprocessing the front end can
 * reproduce, and works out the mel filter settings for it. The presence of the files is tested
 * first, then the extractor's settings are compared with the front end's constants, and only then
 * is a result filled in, so a caller gets a complete description or an exception.
 */
#include "search/ClapHubFolder.h"

#include "platform/Failure.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <fstream>
#include <sstream>
#include <system_error>

namespace zav {
namespace {

nlohmann::json readObject(const std::filesystem::path& file) {
    std::ifstream stream(file, std::ios::binary);
    if (!stream) {
        throw Failure("The model file " + file.string() + " could not be read.");
    }
    std::ostringstream text;
    text << stream.rdbuf();
    const nlohmann::json value = nlohmann::json::parse(text.str(), nullptr, false);
    if (value.is_discarded() || !value.is_object()) {
        throw Failure("The model file " + file.string() + " is damaged (not a readable JSON object).");
    }
    return value;
}

} // namespace

ClapHubFolder ClapHubFolder::read(const std::filesystem::path& folder) {
    for (const char* name : {"config.json", "model.safetensors", "vocab.json", "merges.txt", "preprocessor_config.json"}) {
        // The error code overload makes a failed lookup count as a missing file instead of
        // throwing a filesystem error. Links are followed, so a link to an existing file passes
        // and a dangling one does not.
        std::error_code error;
        if (!std::filesystem::is_regular_file(folder / name, error)) {
            throw Failure("The folder " + folder.string() + " holds no " + name + " of a CLAP model.");
        }
    }
    const std::filesystem::path file = folder / "preprocessor_config.json";
    const nlohmann::json extractor = readObject(file);
    // An absent key, or one that is not a number, takes the fallback: a file that leaves out
    // hop_length is read as 480, while one that says 512 fails the comparison below.
    const auto number = [&](const char* key, double fallback) {
        const auto found = extractor.find(key);
        return found != extractor.end() && found->is_number() ? found->get<double>() : fallback;
    };
    const auto text = [&](const char* key, const char* fallback) {
        const auto found = extractor.find(key);
        return found != extractor.end() && found->is_string() ? found->get<std::string>() : std::string(fallback);
    };
    const bool computed = number("sampling_rate", 48'000) == NativeCLAPFrontend::sampleRate &&
                          number("fft_window_size", 1024) == NativeCLAPFrontend::frameLength &&
                          number("hop_length", 480) == NativeCLAPFrontend::hop &&
                          number("feature_size", 64) == NativeCLAPFrontend::bands &&
                          number("max_length_s", 10) == 10 && text("padding", "repeatpad") == "repeatpad";
    const std::string truncation = text("truncation", "fusion");
    if (!computed || (truncation != "rand_trunc" && truncation != "fusion")) {
        throw Failure("The model file " + file.string() +
                      " names a feature extractor this program does not compute.");
    }
    ClapHubFolder result;
    result.folder = folder;
    // A file that names no truncation was read as "fusion" above and so gets the HTK scale,
    // although the struct's own default is Slaney.
    result.scale = truncation == "fusion" ? NativeCLAPFrontend::MelScale::htk : NativeCLAPFrontend::MelScale::slaney;
    result.lowHz = number("frequency_min", 50);
    result.highHz = number("frequency_max", 14'000);
    // At 48 kHz the upper edge may reach 24,000 Hz, half the sample rate. Equal edges are refused
    // because the band would have no width.
    if (!std::isfinite(result.lowHz) || !std::isfinite(result.highHz) || result.lowHz < 0 ||
        result.highHz <= result.lowHz || result.highHz > NativeCLAPFrontend::sampleRate / 2.0) {
        throw Failure("The model file " + file.string() + " names a frequency range this program does not compute.");
    }
    return result;
}

} // namespace zav
