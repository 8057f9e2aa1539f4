#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

// The compact WordNet table that tools/wordnet-embedding writes at build time (its layout is described
// there): single-word lemmas with their senses, the inflected forms of the exception lists, and the
// synsets with their information-content weights and links. The English word and sentence embeddings
// are built from it (TextEmbedding.cpp).
namespace zav {

class WordNetTable {
public:
    enum class PartOfSpeech : std::uint8_t { noun = 0, verb = 1, adjective = 2, adverb = 3 };
    enum class LinkKind : std::uint8_t { hypernym = 0, similar = 1, pertainym = 2, derivation = 3 };

    struct Sense {
        std::uint32_t synset = 0;
        std::uint16_t count = 0; // how often the sense was tagged in the SemCor corpus
        PartOfSpeech partOfSpeech = PartOfSpeech::noun;
        std::uint8_t rank = 0; // 0 for the most frequent sense of the lemma in its part of speech
    };
    struct BaseForm {
        std::uint32_t form = 0;
        PartOfSpeech partOfSpeech = PartOfSpeech::noun;
    };
    struct Link {
        std::uint32_t synset = 0;
        LinkKind kind = LinkKind::hypernym;
    };

    // Reads and checks a table: every count and offset is checked against the file's size and every
    // index against its range, so a damaged file is rejected, never partly used. None when the file is
    // missing, foreign, of another version or damaged.
    static std::unique_ptr<const WordNetTable> load(const std::filesystem::path& path);
    static std::unique_ptr<const WordNetTable> fromBytes(std::vector<std::uint32_t> words,
                                                         std::size_t byteCount);

    // The table the embeddings read: NativeResources/WordNet/english-words.bin when it exists (an
    // installed build), else the one this build made; none when there is neither.
    static std::optional<std::filesystem::path> defaultPath();

    // FNV-1a hash of the WordNet files the table was made from.
    std::uint64_t sourceHash() const { return sourceHash_; }
    std::size_t formCount() const { return formCount_; }
    std::size_t synsetCount() const { return synsetCount_; }
    std::size_t byteCount() const { return byteCount_; }

    // The index of a lower-case form (a lemma or an inflected form of the exception lists), or none.
    std::optional<std::uint32_t> find(std::string_view form) const;
    std::string_view form(std::uint32_t index) const;
    std::vector<Sense> senses(std::uint32_t form) const;
    std::size_t senseCount(std::uint32_t form) const { return senseStarts_[form + 1] - senseStarts_[form]; }
    std::vector<BaseForm> baseForms(std::uint32_t form) const;
    float weight(std::uint32_t synset) const { return weights_[synset]; }
    // True for sounds and noises and the verbs of making them.
    bool audible(std::uint32_t synset) const { return audible_[synset] != 0; }
    std::vector<Link> links(std::uint32_t synset) const;

private:
    WordNetTable() = default;

    std::vector<std::uint32_t> storage_;
    std::size_t byteCount_ = 0;
    std::uint64_t sourceHash_ = 0;
    std::uint32_t formCount_ = 0;
    std::uint32_t synsetCount_ = 0;
    std::span<const std::uint32_t> stringOffsets_;
    std::string_view strings_;
    std::span<const std::uint32_t> senseStarts_;
    std::span<const std::uint32_t> senseRecords_; // two words per sense
    std::span<const std::uint32_t> exceptionStarts_;
    std::span<const std::uint32_t> exceptions_;
    std::vector<float> weights_;
    std::string_view audible_;
    std::span<const std::uint32_t> linkStarts_;
    std::span<const std::uint32_t> links_;
};

} // namespace zav
