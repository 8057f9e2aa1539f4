/*
 * Loads a read-only word table from one block of 32-bit words and answers lookups straight from
 * it. load reads the file and hands the words to fromBytes, which cuts them into sections, checks
 * them and points the table's views into its own storage. find turns a text into a form index;
 * that index leads to senses and base forms, and a sense's synset number leads to weights, flags
 * and links. The accessors check no index themselves: they rely on the checks made while loading
 * and on callers passing indices within the counts.
 */
#include "platform/WordNetTable.h"

#include "platform/BundleInfo.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <fstream>
#include <system_error>

#ifndef ZAV_GENERATED_WORDNET_TABLE
#define ZAV_GENERATED_WORDNET_TABLE ""
#endif

namespace zav {
namespace {

static_assert(std::endian::native == std::endian::little, "the word table is read in place as little-endian");

constexpr std::uint32_t tableMagic = 0x544E575A; // "ZWNT"
constexpr std::uint32_t tableVersion = 2;
constexpr std::size_t headerWords = 10;
// A table is a few megabytes; anything far larger is not one of ours.
constexpr std::uintmax_t largestTable = std::uintmax_t{256} << 20;

// Reads consecutive sections of 32-bit words, failing once a section would pass the end.
class SectionReader {
public:
    explicit SectionReader(std::span<const std::uint32_t> words)
        : words_(words) {}

    std::optional<std::span<const std::uint32_t>> take(std::uint64_t count) {
        // The position never passes the size, so the subtraction cannot wrap; adding count to the
        // position instead could. A refused section leaves the position where it was.
        if (count > words_.size() - position_) {
            return std::nullopt;
        }
        const auto section = words_.subspan(position_, static_cast<std::size_t>(count));
        position_ += static_cast<std::size_t>(count);
        return section;
    }

    bool atEnd() const { return position_ == words_.size(); }

private:
    std::span<const std::uint32_t> words_;
    std::size_t position_ = 0;
};

// Start offsets of n ranges: n + 1 values, from 0, never decreasing, ending at `total`.
bool validStarts(std::span<const std::uint32_t> starts, std::uint64_t total) {
    // Together with the sorting check this bounds each offset by the total. Starts 0, 3, 3, 7 with
    // total 7 describe three ranges, the middle one empty; with no ranges the single value 0 needs
    // a total of 0.
    if (starts.empty() || starts.front() != 0 || starts.back() != total) {
        return false;
    }
    return std::is_sorted(starts.begin(), starts.end());
}

} // namespace

std::optional<std::filesystem::path> WordNetTable::defaultPath() {
    // Passing an error code makes a missing or unreadable path count as not found instead of
    // throwing.
    std::error_code error;
    const std::filesystem::path shipped = resourcesFolder() / "WordNet" / "english-words.bin";
    if (std::filesystem::is_regular_file(shipped, error)) {
        return shipped;
    }
    const std::filesystem::path generated = ZAV_GENERATED_WORDNET_TABLE;
    if (!generated.empty() && std::filesystem::is_regular_file(generated, error)) {
        return generated;
    }
    return std::nullopt;
}

std::unique_ptr<const WordNetTable> WordNetTable::load(const std::filesystem::path& path) {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    // Checked before allocating: at least the 40 header bytes, whole words only, and no more than
    // the cap, so a wrong file cannot ask for a huge buffer.
    if (error || size < headerWords * 4 || size > largestTable || size % 4 != 0) {
        return nullptr;
    }
    std::vector<std::uint32_t> words(static_cast<std::size_t>(size / 4));
    std::ifstream in(path, std::ios::binary);
    in.read(reinterpret_cast<char*>(words.data()), static_cast<std::streamsize>(size));
    // Catches a file that could not be opened as well as one that became shorter after its size
    // was taken.
    if (!in || in.gcount() != static_cast<std::streamsize>(size)) {
        return nullptr;
    }
    return fromBytes(std::move(words), static_cast<std::size_t>(size));
}

std::unique_ptr<const WordNetTable> WordNetTable::fromBytes(std::vector<std::uint32_t> words,
                                                            std::size_t byteCount) {
    if (byteCount != words.size() * 4 || words.size() < headerWords || words[0] != tableMagic ||
        words[1] != tableVersion) {
        return nullptr;
    }
    std::unique_ptr<WordNetTable> table(new WordNetTable());
    // The views set below point into this vector's memory, so it must not be resized or replaced
    // while the table lives. The words are moved in before the first view is made.
    table->storage_ = std::move(words);
    table->byteCount_ = byteCount;
    const std::span<const std::uint32_t> all(table->storage_);
    // The 64-bit hash is stored as two words, the low half first.
    table->sourceHash_ = std::uint64_t{all[2]} | std::uint64_t{all[3]} << 32;
    const std::uint32_t formCount = all[4];
    const std::uint32_t stringBytes = all[5];
    const std::uint32_t senseCount = all[6];
    const std::uint32_t exceptionCount = all[7];
    const std::uint32_t synsetCount = all[8];
    const std::uint32_t linkCount = all[9];
    // Form and synset indices are stored shifted left by 2 beside a two-bit tag, which leaves 30
    // bits for the index.
    if (synsetCount >= (1u << 30) || formCount >= (1u << 30)) {
        return nullptr;
    }

    // The sections follow the header in exactly this order and carry no markers, so the order of
    // the calls is the file layout. Sizes are computed in 64 bits: a sense count of 0x80000000
    // doubled in 32 bits would become 0 and pass. Byte sections are rounded up to whole words, so
    // 5 string bytes take 2 words.
    SectionReader reader(all.subspan(headerWords));
    const auto stringOffsets = reader.take(std::uint64_t{formCount} + 1);
    const auto strings = reader.take((std::uint64_t{stringBytes} + 3) / 4);
    const auto senseStarts = reader.take(std::uint64_t{formCount} + 1);
    const auto senseRecords = reader.take(std::uint64_t{senseCount} * 2);
    const auto exceptionStarts = reader.take(std::uint64_t{formCount} + 1);
    const auto exceptions = reader.take(exceptionCount);
    const auto weights = reader.take(synsetCount);
    const auto audible = reader.take((std::uint64_t{synsetCount} + 3) / 4);
    const auto linkStarts = reader.take(std::uint64_t{synsetCount} + 1);
    const auto links = reader.take(linkCount);
    // All sections are tested before any is dereferenced. Words left over after the last one also
    // reject the table.
    if (!stringOffsets || !strings || !senseStarts || !senseRecords || !exceptionStarts || !exceptions ||
        !weights || !audible || !linkStarts || !links || !reader.atEnd()) {
        return nullptr;
    }
    if (!validStarts(*stringOffsets, stringBytes) || !validStarts(*senseStarts, senseCount) ||
        !validStarts(*exceptionStarts, exceptionCount) || !validStarts(*linkStarts, linkCount)) {
        return nullptr;
    }
    for (std::size_t i = 0; i < senseCount; ++i) {
        const std::uint32_t synset = (*senseRecords)[2 * i];
        // The field is a whole byte and could hold up to 255, so it is checked against the four
        // enum values. The tags in exceptions and links have two bits and cannot go out of range.
        const std::uint32_t partOfSpeech = ((*senseRecords)[2 * i + 1] >> 16) & 0xFF;
        if (synset >= synsetCount || partOfSpeech > 3) {
            return nullptr;
        }
    }
    for (const std::uint32_t exception : *exceptions) {
        if ((exception >> 2) >= formCount) {
            return nullptr;
        }
    }
    for (const std::uint32_t link : *links) {
        if ((link >> 2) >= synsetCount) {
            return nullptr;
        }
    }
    table->weights_.resize(synsetCount);
    for (std::size_t i = 0; i < synsetCount; ++i) {
        float weight = 0;
        std::memcpy(&weight, &(*weights)[i], sizeof weight);
        // Written as a negated range test so that a NaN, which fails both comparisons, is rejected
        // too.
        if (!(weight >= 0.0f && weight <= 1.0f)) {
            return nullptr;
        }
        table->weights_[i] = weight;
    }
    // One byte per synset, four to a word; the view stops at the synset count and leaves out the
    // padding bytes.
    table->audible_ = std::string_view(reinterpret_cast<const char*>(audible->data()), synsetCount);
    if (std::any_of(table->audible_.begin(), table->audible_.end(),
                    [](char flag) { return flag != 0 && flag != 1; })) {
        return nullptr;
    }
    table->formCount_ = formCount;
    table->synsetCount_ = synsetCount;
    table->stringOffsets_ = *stringOffsets;
    table->strings_ = std::string_view(reinterpret_cast<const char*>(strings->data()), stringBytes);
    table->senseStarts_ = *senseStarts;
    table->senseRecords_ = *senseRecords;
    table->exceptionStarts_ = *exceptionStarts;
    table->exceptions_ = *exceptions;
    table->linkStarts_ = *linkStarts;
    table->links_ = *links;
    // The lookup is a binary search: the forms must be strictly ascending.
    for (std::uint32_t i = 1; i < formCount; ++i) {
        // form needs the string views assigned above, so this check comes last. Equal neighbours
        // are refused as well, which makes each text belong to one index.
        if (!(table->form(i - 1) < table->form(i))) {
            return nullptr;
        }
    }
    return table;
}

std::string_view WordNetTable::form(std::uint32_t index) const {
    // The offset array has one entry more than there are forms, so index + 1 is valid for the last
    // form too. The returned view lives only as long as the table.
    const std::uint32_t begin = stringOffsets_[index];
    return strings_.substr(begin, stringOffsets_[index + 1] - begin);
}

// Narrows a half-open range by byte order, without changing letter case. With 5 forms and the last
// one wanted, middle is 2, then low becomes 3 and middle 4, which matches. An empty table returns
// none at once.
std::optional<std::uint32_t> WordNetTable::find(std::string_view text) const {
    std::uint32_t low = 0;
    std::uint32_t high = formCount_;
    while (low < high) {
        const std::uint32_t middle = low + (high - low) / 2;
        const std::string_view candidate = form(middle);
        if (candidate < text) {
            low = middle + 1;
        } else if (text < candidate) {
            high = middle;
        } else {
            return middle;
        }
    }
    return std::nullopt;
}

std::vector<WordNetTable::Sense> WordNetTable::senses(std::uint32_t index) const {
    std::vector<Sense> result;
    for (std::uint32_t i = senseStarts_[index]; i < senseStarts_[index + 1]; ++i) {
        // The second word packs count, part of speech and rank from the low bits up: 0x02010005 is
        // count 5, verb, rank 2.
        const std::uint32_t packed = senseRecords_[2 * i + 1];
        result.push_back({senseRecords_[2 * i], static_cast<std::uint16_t>(packed & 0xFFFF),
                          static_cast<PartOfSpeech>((packed >> 16) & 0xFF),
                          static_cast<std::uint8_t>(packed >> 24)});
    }
    return result;
}

std::vector<WordNetTable::BaseForm> WordNetTable::baseForms(std::uint32_t index) const {
    std::vector<BaseForm> result;
    for (std::uint32_t i = exceptionStarts_[index]; i < exceptionStarts_[index + 1]; ++i) {
        // The value 21 means form 5 as a verb: 21 >> 2 is 5 and 21 & 3 is 1.
        result.push_back({exceptions_[i] >> 2, static_cast<PartOfSpeech>(exceptions_[i] & 3)});
    }
    return result;
}

std::vector<WordNetTable::Link> WordNetTable::links(std::uint32_t synset) const {
    std::vector<Link> result;
    for (std::uint32_t i = linkStarts_[synset]; i < linkStarts_[synset + 1]; ++i) {
        // Packed like the base forms: 14 is synset 3 with kind 2, a pertainym.
        result.push_back({links_[i] >> 2, static_cast<LinkKind>(links_[i] & 3)});
    }
    return result;
}

} // namespace zav
