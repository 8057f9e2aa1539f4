/*
 * Finds the practice folder, reads its manifest and turns it into a list of sounds.
 * readPracticeSounds checks and parses the file, then hands the document to decodePracticeSounds,
 * which drops bad entries one by one instead of failing the whole list. File system calls use an
 * error_code, so a missing file ends in an empty optional and not in an exception.
 */
#include "pages/setup/PracticeSounds.h"

#include "platform/BundleInfo.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <set>
#include <system_error>

#ifndef ZAV_GENERATED_PRACTICE_DIR
#define ZAV_GENERATED_PRACTICE_DIR ""
#endif

namespace zav {
namespace {

// 16 MiB, compared with the file's size before it is opened and parsed.
constexpr std::uintmax_t kLargestManifest = 16 * 1024 * 1024;

bool isPlainFileName(const std::string& name) {
    // The explicit length 3 makes the NUL one of the characters searched for; without it the
    // string would end after the backslash.
    return !name.empty() && name != "." && name != ".." && name.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

std::uint8_t peakByte(double value) {
    // NaN and infinities are settled before the cast, which is undefined for NaN. NaN and minus
    // infinity give 0, plus infinity 255; among finite values 254.6 gives 255 and -3 gives 0.
    if (!std::isfinite(value)) {
        return value > 0 ? 255 : 0;
    }
    return static_cast<std::uint8_t>(std::clamp(std::round(value), 0.0, 255.0));
}

} // namespace

std::optional<std::filesystem::path> practiceResourcesFolder() {
    std::error_code error;
    const std::filesystem::path shipped = resourcesFolder() / "Practice";
    if (std::filesystem::is_regular_file(shipped / "practice.json", error)) {
        return shipped;
    }
    const std::filesystem::path generated = ZAV_GENERATED_PRACTICE_DIR;
    if (!generated.empty() && std::filesystem::is_directory(generated, error)) {
        return generated;
    }
    return std::nullopt;
}

std::optional<std::vector<PracticeSound>> decodePracticeSounds(const nlohmann::json& document) {
    if (!document.is_array()) {
        return std::nullopt;
    }
    std::vector<PracticeSound> sounds;
    std::set<std::string> names;
    for (const nlohmann::json& entry : document) {
        if (!entry.is_object()) {
            continue;
        }
        const auto name = entry.find("name");
        const auto duration = entry.find("duration");
        const auto peaks = entry.find("peaks");
        if (name == entry.end() || !name->is_string() || duration == entry.end() || !duration->is_number() ||
            peaks == entry.end() || !peaks->is_array()) {
            continue;
        }
        PracticeSound sound;
        sound.name = name->get<std::string>();
        if (!isPlainFileName(sound.name) || names.contains(sound.name)) {
            continue;
        }
        const double seconds = duration->get<double>();
        sound.duration = std::isfinite(seconds) && seconds > 0 ? seconds : 0;
        bool numbers = true;
        sound.peaks.reserve(peaks->size());
        for (const nlohmann::json& peak : *peaks) {
            if (!peak.is_number()) {
                // One peak that is no number rejects the entire entry, not just that peak.
                numbers = false;
                break;
            }
            sound.peaks.push_back(peakByte(peak.get<double>()));
        }
        if (!numbers) {
            continue;
        }
        // The name is recorded only once the entry is accepted, so a rejected entry doesn't block
        // a later valid one of the same name.
        names.insert(sound.name);
        sounds.push_back(std::move(sound));
    }
    return sounds;
}

std::optional<std::vector<PracticeSound>> readPracticeSounds(const std::filesystem::path& folder) {
    const std::filesystem::path file = folder / "practice.json";
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error) || std::filesystem::file_size(file, error) > kLargestManifest ||
        error) {
        return std::nullopt;
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    // The false turns exceptions off; bad JSON comes back as a discarded value instead.
    const nlohmann::json document = nlohmann::json::parse(in, nullptr, false);
    if (document.is_discarded()) {
        return std::nullopt;
    }
    return decodePracticeSounds(document);
}

std::optional<std::filesystem::path> practiceSoundFile(const std::filesystem::path& folder, const std::string& name) {
    std::error_code error;
    const std::filesystem::path file = folder / (name + ".wav");
    if (!std::filesystem::is_regular_file(file, error)) {
        return std::nullopt;
    }
    return file;
}

} // namespace zav
