#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

// English text embeddings that run on the machine: a word model (one vector per known word) and a
// sentence model (one vector per short text). Both answer "no vector" for a text they cannot place.
namespace zav {

class TextEmbedding {
public:
    virtual ~TextEmbedding() = default;
    // Number of components of every vector this model gives.
    virtual std::size_t dimension() const = 0;
    // Changes whenever the vector of the same text would change (a new table, a new construction).
    virtual std::int64_t revision() const = 0;
    // The vector of a text, or none when the model has nothing for it. Safe from any thread.
    virtual std::optional<std::vector<double>> vector(std::string_view text) const = 0;
};

// The English word and sentence embeddings of this machine, loaded on first use and shared. None when
// the word table is missing or unreadable, or when embeddings were switched off with
// setTextEmbeddingsAbsentForTesting. Any thread.
std::shared_ptr<const TextEmbedding> englishWordEmbedding();
std::shared_ptr<const TextEmbedding> englishSentenceEmbedding();

// The chief WordNet senses of an English word as the word model weighs them (for an inflected form, its
// base forms' senses), heaviest first, at most `count`, and the synsets right above each of them (their
// hypernyms). Both empty for a word the table does not know, and without the table. Any thread.
struct EnglishWordSenses {
    std::vector<std::uint32_t> chief;
    std::vector<std::uint32_t> broader;
};
EnglishWordSenses englishWordSenses(std::string_view word, std::size_t count);

// Makes both functions above answer none (true) or the real models again (false); for tests of the paths
// that run without embeddings.
void setTextEmbeddingsAbsentForTesting(bool absent);

} // namespace zav
