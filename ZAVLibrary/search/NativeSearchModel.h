#pragma once

#include "search/NativeQueryInterpretation.h"
#include "search/NativeSearchFields.h"
#include "search/NativeSearchTraits.h"
#include "storage/library/LibrarySnapshot.h"

#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zav {

// What a prepared search reads from the library model. The library model implements it (it lives
// above search); tests use a small fake. Every call happens on the main thread.
class NativeSearchModel {
public:
    virtual ~NativeSearchModel() = default;

    // The state dictionary (a JSON object; the search options live under "native:search-..." keys).
    virtual const nlohmann::json& state() const = 0;
    // The catalogue dictionary (a JSON object: "traits", "synonyms", "translations", "pools", ...).
    virtual const nlohmann::json& catalog() const = 0;
    // The translation rules, built once from the catalogue's translations and kept for the model's life.
    virtual const std::vector<NativeSearchTranslationRule>& searchTranslationRules() const = 0;

    // The user's tags: sound id -> tags (empty when none were ever saved).
    virtual std::map<std::string, std::vector<std::string>> tagsBySound() const = 0;
    // The effective pool definitions, a JSON list of pools ([id, name, keywords, ...] each); pool ids
    // are unique.
    virtual nlohmann::json poolList() const = 0;
    // Pool id -> display name ("folder:" ids give their path with " / " between folders). Never fails.
    virtual std::string poolName(std::string_view poolID) const = 0;
    // The id of the pool a sound belongs to (a manual choice, else the inferred pool).
    virtual std::string poolID(const LibrarySnapshot::Item& item) const = 0;

    // The current query text.
    virtual std::string query() const = 0;
    // The name the user gave the sound, else the item's own name.
    virtual std::string displayName(const LibrarySnapshot::Item& item) const = 0;
    // The sound's automatic tags (cached per sound by the model).
    virtual std::vector<std::string> automaticTagsForItem(const LibrarySnapshot::Item& item) const = 0;
    // The folded fields of a sound, from the model's per-sound cache when the raw texts are unchanged.
    virtual NativeSearchFields normalizedSearchFields(const std::string& soundID,
                                                      const NativeSearchFields& raw) const = 0;
    // The sound's measurement, or none when it was never measured.
    virtual std::optional<NativeSearchMeasurement> measurement(const std::string& soundID) const = 0;
    // The stored meaning score of the sound for the current query and settings, or none.
    virtual std::optional<double> semanticScore(const std::string& soundID) const = 0;
};

} // namespace zav
