/*
 * Packs a list of words into one heap block and replaces that block as a whole. The filling
 * constructors and push_back go through assign, which measures the words, picks an offset width
 * and writes header, end offsets and bytes; Layout in the header reads them back. A null block_
 * stands for the empty list, and copying and comparison rely on that.
 */
#include "search/SearchWordList.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace zav {

// Makes two passes over `words`: one sums the lengths, one writes. `words` may be views into the
// present block_, as in push_back, so the new block is finished before the old one is freed.
// {"car", "door"} has 7 bytes, so each offset takes one byte, the ends are 3 and 7, and the block
// is 4 + 2 + 7 = 13 bytes.
template <typename Words>
void SearchWordList::assign(const Words& words) {
    const std::size_t count = std::size(words);
    if (count == 0) {
        block_.reset();
        return;
    }
    std::size_t total = 0;
    for (const auto& word : words) {
        total += std::string_view(word).size();
    }
    // The count shares its 32 bits with the width code, and an end offset has at most 32 bits.
    // Throwing here leaves the old list as it was.
    if (count > kMaxWords || total > std::numeric_limits<std::uint32_t>::max()) {
        throw std::length_error("word list too long");
    }
    const unsigned code = total <= 0xFF ? 0 : total <= 0xFFFF ? 1 : 2;
    const std::size_t width = std::size_t{1} << code;
    const std::uint32_t header = static_cast<std::uint32_t>(count) | (std::uint32_t{code} << kWidthShift);
    const std::size_t size = sizeof header + count * width + total;
    std::unique_ptr<unsigned char[]> block(new unsigned char[size]);
    std::memcpy(block.get(), &header, sizeof header);
    unsigned char* ends = block.get() + sizeof header;
    unsigned char* out = ends + count * width;
    std::uint32_t end = 0;
    for (const auto& word : words) {
        const std::string_view text(word);
        // An empty view may have a null data pointer, which memcpy must not be given even for 0
        // bytes.
        if (!text.empty()) {
            std::memcpy(out + end, text.data(), text.size());
        }
        end += static_cast<std::uint32_t>(text.size());
        if (code == 0) {
            *ends = static_cast<unsigned char>(end);
        } else if (code == 1) {
            const auto value = static_cast<std::uint16_t>(end);
            std::memcpy(ends, &value, sizeof value);
        } else {
            std::memcpy(ends, &end, sizeof end);
        }
        ends += width;
    }
    block_ = std::move(block);
}

SearchWordList::SearchWordList(const std::vector<std::string>& words) {
    assign(words);
}

SearchWordList::SearchWordList(const std::vector<std::string_view>& words) {
    assign(words);
}

SearchWordList::SearchWordList(std::initializer_list<std::string_view> words) {
    assign(words);
}

SearchWordList::SearchWordList(const SearchWordList& other) {
    if (other.block_) {
        const std::size_t size = other.blockBytes();
        block_.reset(new unsigned char[size]);
        std::memcpy(block_.get(), other.block_.get(), size);
    }
}

SearchWordList& SearchWordList::operator=(const SearchWordList& other) {
    if (this != &other) {
        // Copied first, so a failed allocation leaves this list unchanged.
        SearchWordList copy(other);
        block_ = std::move(copy.block_);
    }
    return *this;
}

void SearchWordList::push_back(std::string_view word) {
    std::vector<std::string_view> words(begin(), end());
    words.push_back(word);
    assign(words);
}

std::vector<std::string> SearchWordList::toVector() const {
    return {begin(), end()};
}

std::size_t SearchWordList::blockBytes() const {
    if (!block_) {
        return 0;
    }
    const Layout layout(block_.get());
    // The last end offset is the length of all the words together; count - 1 is valid because a
    // block holds at least one word.
    return static_cast<std::size_t>(layout.bytes - reinterpret_cast<const char*>(block_.get())) +
           layout.end(layout.count - 1);
}

bool operator==(const SearchWordList& a, const SearchWordList& b) {
    if (a.size() != b.size()) {
        return false;
    }
    if (a.empty()) {
        return true;
    }
    // The same words give the same block: the offset width follows from the words' total length.
    const std::size_t size = a.blockBytes();
    return size == b.blockBytes() && std::memcmp(a.block_.get(), b.block_.get(), size) == 0;
}

bool operator==(const SearchWordList& a, const std::vector<std::string>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

} // namespace zav
