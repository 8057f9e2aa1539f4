#pragma once

#include "search/SearchWordSet.h"

#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace zav {

// Which words name the same kind of sound: groups of words taken from the sound classifier's label
// names and from the keyword lists of the catalogue's pools. Ranking uses it to drop a weak match whose
// words belong only to other kinds of sound than the query's. Words are compared exactly as given
// (the caller passes folded words). Immutable once built, so it may be read from any thread.
class SoundClassVocabulary {
public:
    using Group = std::vector<std::string>;

    // Words that never enter the vocabulary: "and", "the", "of", "sound", "noise", "music", "other",
    // "general", "small", "large", "high", "low".
    static const SearchWordSet& stopWords();

    // Builds the groups: first one per classifier label (its underscore-separated pieces of at least 3
    // characters that are not stop words; none when no such piece), in label order; then one per pool
    // of the catalogue's "pools" list ([id, name, keywords, ...]) whose keywords hold at least 2 usable
    // ones (more than 2 characters, not stop words), taken whole. `knownLabels` is none when no
    // classifier could be made; a catalogue without a "pools" list of lists adds no pool groups, and a
    // pool entry of another shape is skipped.
    static SoundClassVocabulary build(const std::optional<std::vector<std::string>>& knownLabels,
                                      const nlohmann::json& catalog);

    // The process-wide vocabulary: built once, on the first call from any thread, from the shipped
    // classifier's known labels and the bundled catalogue; never rebuilt while the process runs.
    static const SoundClassVocabulary& shared();

    SoundClassVocabulary() = default;
    explicit SoundClassVocabulary(std::vector<Group> groups);

    // The groups in order; a group's number is its position.
    const std::vector<Group>& groups() const { return groups_; }

    // Word -> numbers of the groups that hold it.
    const std::map<std::string, std::set<int>, std::less<>>& index() const { return index_; }

    // The groups of a word: its own groups when the vocabulary has it; otherwise, for words of 5
    // characters or more, the groups of every vocabulary word longer than 3 characters that begins with
    // the word's stem (its first max(length - 3, 4) characters) or is itself a beginning of the word.
    std::set<int> classesForWord(std::string_view word) const;

    // True when the candidate's words belong only to other groups than all of the query's words. False
    // when the query is empty, when a candidate word is a query word, or when either side's words are
    // outside the vocabulary.
    bool vocabularyConflict(const std::vector<std::string>& candidateWords,
                            const SearchWordSet& queryWords) const;

private:
    std::vector<Group> groups_;
    std::map<std::string, std::set<int>, std::less<>> index_;
};

} // namespace zav
