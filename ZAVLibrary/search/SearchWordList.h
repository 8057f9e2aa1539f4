#pragma once

#include "search/IndexedIterator.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zav {

// An ordered list of words (duplicates and empty words kept, any bytes) held in one heap block: a
// header with the word count, the end offset of every word, then all the words' bytes back to back. The
// offsets take one byte each when the words hold fewer than 256 bytes in all, two below 64 KB, else
// four. An empty list holds no block at all. Search keeps several of these per sound for every sound of
// the library, where a std::vector<std::string> would cost a block per long word and 32 bytes per word
// besides.
//
// A plain value: copies are deep, equal lists hold the same words in the same order. Words are read
// as std::string_view into the list, valid until the list is changed, assigned or destroyed.
class SearchWordList {
    // Where the parts of a block lie; read once per access or iterator.
    struct Layout {
        const unsigned char* ends = nullptr;
        const char* bytes = nullptr;
        std::size_t count = 0;
        unsigned width = 1; // bytes per end offset: 1, 2 or 4

        explicit Layout(const unsigned char* block = nullptr) {
            if (block != nullptr) {
                std::uint32_t header = 0;
                std::memcpy(&header, block, sizeof header);
                count = header & kCountMask;
                width = 1u << (header >> kWidthShift);
                ends = block + sizeof header;
                bytes = reinterpret_cast<const char*>(ends + count * width);
            }
        }
        std::size_t end(std::size_t index) const {
            if (width == 1) {
                return ends[index];
            }
            if (width == 2) {
                std::uint16_t value = 0;
                std::memcpy(&value, ends + 2 * index, sizeof value);
                return value;
            }
            std::uint32_t value = 0;
            std::memcpy(&value, ends + 4 * index, sizeof value);
            return value;
        }
        std::string_view word(std::size_t index) const {
            const std::size_t begin = index == 0 ? 0 : end(index - 1);
            return {bytes + begin, end(index) - begin};
        }
    };

public:
    static constexpr std::size_t kMaxWords = (std::size_t{1} << 30) - 1;
    class const_iterator : public IndexedIterator<const_iterator> {
    public:
        using value_type = std::string_view;
        using pointer = void;
        using reference = std::string_view;

        const_iterator() = default;

        std::string_view operator*() const { return layout_.word(index_); }
        std::string_view operator[](difference_type offset) const {
            return layout_.word(static_cast<std::size_t>(static_cast<difference_type>(index_) + offset));
        }

    private:
        friend class SearchWordList;
        const_iterator(const Layout& layout, std::size_t index)
            : IndexedIterator(index)
            , layout_(layout) {}

        Layout layout_;
    };
    using iterator = const_iterator;
    using value_type = std::string_view;
    using size_type = std::size_t;

    SearchWordList() = default;
    SearchWordList(const std::vector<std::string>& words);
    SearchWordList(const std::vector<std::string_view>& words);
    SearchWordList(std::initializer_list<std::string_view> words);
    SearchWordList(const SearchWordList& other);
    SearchWordList(SearchWordList&& other) noexcept = default;
    SearchWordList& operator=(const SearchWordList& other);
    SearchWordList& operator=(SearchWordList&& other) noexcept = default;
    ~SearchWordList() = default;

    std::size_t size() const { return Layout(block_.get()).count; }
    bool empty() const { return !block_; }

    std::string_view operator[](std::size_t index) const { return Layout(block_.get()).word(index); }
    std::string_view front() const { return (*this)[0]; }
    std::string_view back() const { return (*this)[size() - 1]; }

    const_iterator begin() const { return {Layout(block_.get()), 0}; }
    const_iterator end() const {
        const Layout layout(block_.get());
        return {layout, layout.count};
    }

    // Appends one word (the block is made again: for building small lists, not for long loops).
    void push_back(std::string_view word);
    void clear() { block_.reset(); }

    // The words as strings, in order.
    std::vector<std::string> toVector() const;

    // The one heap block, and its size in bytes (none and 0 for an empty list): for prefetching and for
    // counting what the list holds.
    const void* block() const { return block_.get(); }
    std::size_t blockBytes() const;

    friend bool operator==(const SearchWordList& a, const SearchWordList& b);
    friend bool operator==(const SearchWordList& a, const std::vector<std::string>& b);

private:
    static constexpr unsigned kWidthShift = 30; // the header's top two bits: log2 of the offset width
    static constexpr std::uint32_t kCountMask = (std::uint32_t{1} << kWidthShift) - 1;

    template <typename Words>
    void assign(const Words& words);

    // [header: count | width code][end of word 1] ... [end of word count][the words' bytes]
    std::unique_ptr<unsigned char[]> block_;
};

} // namespace zav
