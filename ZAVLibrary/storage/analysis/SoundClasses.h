#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// What the sound classifier heard in a sound: its labels with their confidences, packed as small
// integers that are cheap to keep in memory and to compare. Values are immutable and may be passed
// between threads freely; unpacking a label takes the label table's lock briefly.
namespace zav {

// A pool as `SoundClasses::inferredCategory` sees it: its id and its keywords, in the caller's order.
struct SoundClassPool {
    std::string id;
    std::vector<std::string> keywords;
};

struct SoundClasses {
    // One value per label, sorted ascending: bits 31…16 the label's index in the process-wide label
    // table (`SoundClassifier::labelIndex`), bits 15…0 the confidence in thousandths (0…1000). The
    // indexes mean nothing outside the process, so packed values are never written anywhere.
    std::vector<std::uint32_t> packed;

    friend bool operator==(const SoundClasses&, const SoundClasses&) = default;

    // A confidence in thousandths: 0 for c ≤ 0 (and for a c that is not a number), else
    // round(min(c, 1) × 1000) with halves away from zero.
    static std::uint16_t quantize(double confidence);

    // Packs and sorts; none for an empty map. A label the table has no room for (more than 65,536
    // distinct labels in the process) is left out.
    static std::optional<SoundClasses> fromConfidences(const std::map<std::string, double>& confidences);

    // (label, confidence) in packed order.
    std::vector<std::pair<std::string, double>> entries() const;
    std::map<std::string, double> confidences() const;

    // The stored form: an object from label to its confidence rounded to three decimals.
    nlohmann::json propertyList() const;
    // Reads the stored form back, keeping the entries whose value is a number (integer or real;
    // Booleans are not numbers here); none when nothing is left or `value` is not an object.
    static std::optional<SoundClasses> fromPropertyList(const nlohmann::json& value);

    // Cosine similarity of the two confidence vectors, 0…1: 1 for identical classes, 0 when no label
    // is shared or either is empty. One merge pass over the sorted lists, without allocation.
    static double similarity(const SoundClasses& a, const SoundClasses& b);

    // ---- Words and categories (the tables are in SoundClassWords.h) ----

    // The words under which the sound can be found by name: for the labels of at least `minimum`
    // confidence, highest first (equal confidences by label), the label's word from the words table,
    // nothing for the labels without words, else the label's underscore-separated pieces joined by
    // blanks; repeats dropped.
    std::vector<std::string> labelText(double minimum) const;

    // At most `limit` distinct words of labels of at least `minimum` confidence that the words table
    // knows, highest confidence first (equal confidences by word).
    std::vector<std::string> topWords(std::size_t limit, double minimum) const;

    // The category the labels point to, when one is clearly ahead: labels of at least 0.2 add their
    // confidence to their table category, or to the first pool with a keyword matching a word of the
    // label's word; the best needs at least 0.35 and 1.5 times the runner-up.
    static std::optional<std::string> inferredCategory(const std::vector<SoundClassPool>& pools,
                                                       const SoundClasses& classes);
};

} // namespace zav
