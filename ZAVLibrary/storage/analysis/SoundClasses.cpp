/*
 * Packs label confidences into sorted integers and converts them back to maps, pairs and the
 * stored JSON form. Labels are swapped for indexes of SoundClassifier's label table on the way in
 * and looked up there again on the way out. All building goes through fromConfidences, whose
 * sorting by index is what lets similarity compare two sounds in a single merge pass.
 */
#include "storage/analysis/SoundClasses.h"

#include "storage/analysis/SoundClassifier.h"

#include <algorithm>
#include <cmath>

namespace zav {

std::uint16_t SoundClasses::quantize(double confidence) {
    // Written as a negation so that NaN, for which each comparison is false, also ends here and
    // never reaches the integer conversion.
    if (!(confidence > 0)) {
        return 0;
    }
    return static_cast<std::uint16_t>(std::round(std::min(confidence, 1.0) * 1000.0));
}

std::optional<SoundClasses> SoundClasses::fromConfidences(const std::map<std::string, double>& confidences) {
    if (confidences.empty()) {
        return std::nullopt;
    }
    SoundClasses classes;
    classes.packed.reserve(confidences.size());
    for (const auto& [label, confidence] : confidences) {
        const std::optional<std::uint16_t> index = SoundClassifier::labelIndex(label);
        if (!index) {
            continue;
        }
        classes.packed.push_back((static_cast<std::uint32_t>(*index) << 16) | quantize(confidence));
    }
    if (classes.packed.empty()) {
        return std::nullopt;
    }
    // The map runs in label order, but indexes follow the order in which the process first met the
    // labels. similarity needs ascending indexes, and the defaulted equality needs one fixed
    // order.
    std::sort(classes.packed.begin(), classes.packed.end());
    return classes;
}

std::vector<std::pair<std::string, double>> SoundClasses::entries() const {
    std::vector<std::uint16_t> indexes;
    indexes.reserve(packed.size());
    for (const std::uint32_t value : packed) {
        indexes.push_back(static_cast<std::uint16_t>(value >> 16));
    }
    // Fetches all labels in one call, so the table's lock is taken once and not per label.
    const std::vector<std::string> labels = SoundClassifier::labelsAt(indexes);
    std::vector<std::pair<std::string, double>> result;
    result.reserve(packed.size());
    for (std::size_t i = 0; i < packed.size(); ++i) {
        result.emplace_back(labels[i], static_cast<double>(packed[i] & 0xFFFFu) / 1000.0);
    }
    return result;
}

std::map<std::string, double> SoundClasses::confidences() const {
    std::map<std::string, double> map;
    for (auto& [label, confidence] : entries()) {
        map[label] = confidence;
    }
    return map;
}

nlohmann::json SoundClasses::propertyList() const {
    nlohmann::json object = nlohmann::json::object();
    for (const auto& [label, confidence] : entries()) {
        object[label] = std::round(confidence * 1000.0) / 1000.0;
    }
    return object;
}

std::optional<SoundClasses> SoundClasses::fromPropertyList(const nlohmann::json& value) {
    if (!value.is_object()) {
        return std::nullopt;
    }
    std::map<std::string, double> kept;
    for (const auto& [label, confidence] : value.items()) {
        if (confidence.is_number()) {
            kept[label] = confidence.get<double>();
        }
    }
    if (kept.empty()) {
        return std::nullopt;
    }
    return fromConfidences(kept);
}

double SoundClasses::similarity(const SoundClasses& a, const SoundClasses& b) {
    double dot = 0.0;
    double normA = 0.0;
    double normB = 0.0;
    std::size_t i = 0;
    std::size_t j = 0;
    const auto confidence = [](std::uint32_t value) { return static_cast<double>(value & 0xFFFFu) / 1000.0; };
    while (i < a.packed.size() || j < b.packed.size()) {
        // The side with the lower index moves on alone, as its label is missing from the other and
        // adds only to its own norm. Equal indexes make both flags false and advance both sides.
        // With a = {dog 0.6, cat 0.8} and b = {dog 0.6}, dot is 0.36 and the norms are 1.0 and
        // 0.36, giving 0.36 / (1.0 × 0.6) = 0.6.
        const bool takeA =
            j == b.packed.size() || (i < a.packed.size() && (a.packed[i] >> 16) < (b.packed[j] >> 16));
        const bool takeB =
            i == a.packed.size() || (j < b.packed.size() && (b.packed[j] >> 16) < (a.packed[i] >> 16));
        if (takeA) {
            normA += confidence(a.packed[i]) * confidence(a.packed[i]);
            ++i;
        } else if (takeB) {
            normB += confidence(b.packed[j]) * confidence(b.packed[j]);
            ++j;
        } else {
            const double ca = confidence(a.packed[i]);
            const double cb = confidence(b.packed[j]);
            dot += ca * cb;
            normA += ca * ca;
            normB += cb * cb;
            ++i;
            ++j;
        }
    }
    // Empty classes, or classes whose confidences are all 0, would otherwise divide by zero.
    if (!(normA > 0) || !(normB > 0)) {
        return 0.0;
    }
    return dot / (std::sqrt(normA) * std::sqrt(normB));
}

} // namespace zav
