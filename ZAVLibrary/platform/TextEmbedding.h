#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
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
    // The vectors of many texts, in their order, as `vector` gives them one by one (which is what this
    // does, unless the model runs texts together faster). Safe from any thread.
    virtual std::vector<std::optional<std::vector<double>>> vectors(std::span<const std::string> texts) const;
    // Where this model's cosines sit beside the scale a search's floors were set for: a search moves each
    // score s it makes from this model's vectors (with whatever word part it adds) to (s + k²) / (1 + k²),
    // k² being this value. 0 (no move) unless the model says otherwise.
    virtual double scoreLift() const { return 0; }
};

// The English word and sentence embeddings of this machine, loaded on first use and shared. The word
// embedding is WordNet's. The sentence embedding is the trained sentence model (the folder chosen with
// setSentenceModelFolder, else kDefaultSentenceModel in the model hub's cache) when it loads, else
// WordNet's. The trained model is kept only by those who hold it: once the last holder lets it go its
// weights are freed, and the next call loads it again. None when neither can be had, or when embeddings were switched off with
// setTextEmbeddingsAbsentForTesting. Loading the trained model takes a moment: call these off the main
// thread. Any thread.
std::shared_ptr<const TextEmbedding> englishWordEmbedding();
std::shared_ptr<const TextEmbedding> englishSentenceEmbedding();

// The trained sentence model looked for in the model hub's cache.
inline constexpr std::string_view kDefaultSentenceModel = "sentence-transformers/all-MiniLM-L6-v2";

// Which sentence model answers, and why: `model` names it ("all-MiniLM-L6-v2", or "WordNet" for the
// stand-in), `trained` tells which kind, `explanation` is one finished sentence for Settings and the log
// ("…is not in the model hub's cache…", "…model.safetensors is damaged…"). Before the first load it tells
// what would be loaded, from the files present, without reading them. Cheap; any thread.
struct SentenceModelStatus {
    std::string model;
    bool trained = false;
    std::string explanation;
};
SentenceModelStatus englishSentenceModelStatus();

// The key of the library model's state under which the folder the person chose is kept (a path).
inline constexpr std::string_view kSentenceModelFolderStateKey = "native:sentence-model-folder";

// The folder of a trained sentence model the person chose (none: the model hub's cache). The next
// englishSentenceEmbedding() loads from there; a model already handed out stays valid for its holder.
void setSentenceModelFolder(std::optional<std::filesystem::path> folder);

// Raised by every setSentenceModelFolder that changes where the model is looked for: a holder of the
// sentence embedding that finds another number asks englishSentenceEmbedding() again. Any thread.
std::uint64_t sentenceModelChoice();

// The folder of `name` ("owner/model") in the model hub's cache: $HF_HUB_CACHE, else $HF_HOME/hub, else
// $XDG_CACHE_HOME/huggingface/hub, else ~/.cache/huggingface/hub; the snapshot that refs/main names.
// None when the cache holds no snapshot of it.
std::optional<std::filesystem::path> modelHubSnapshot(std::string_view name);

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

// Makes the sentence embedding WordNet's whatever trained model is present (true), or looks for the
// trained model again (false); for tests that run both paths in one process.
void setTrainedSentenceModelAbsentForTesting(bool absent);

} // namespace zav
