#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zav {

// An ordered list of words (duplicates and empty words kept, any bytes) held in one heap block: the
// word count, the end offset of every word, then all the words' bytes back to back. An empty list holds
// no block at all. Search keeps a few of these per sound for every sound of the library, where a
// std::vector<std::string> would cost a block per long word and 32 bytes per word besides.
//
// A plain value: copies are deep, equal lists hold the same words in the same order. Words are read
// as std::string_view into the list, valid until the list is changed, assigned or destroyed.
class SearchWordList {
public:
    class const_iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = std::string_view;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = std::string_view;

        const_iterator() = default;

        std::string_view operator*() const { return (*list_)[index_]; }
        std::string_view operator[](difference_type offset) const {
            return (*list_)[static_cast<std::size_t>(static_cast<difference_type>(index_) + offset)];
        }
        const_iterator& operator++() {
            ++index_;
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator before = *this;
            ++index_;
            return before;
        }
        const_iterator& operator--() {
            --index_;
            return *this;
        }
        const_iterator operator--(int) {
            const_iterator before = *this;
            --index_;
            return before;
        }
        const_iterator& operator+=(difference_type offset) {
            index_ = static_cast<std::size_t>(static_cast<difference_type>(index_) + offset);
            return *this;
        }
        const_iterator& operator-=(difference_type offset) { return *this += -offset; }
        friend const_iterator operator+(const_iterator at, difference_type offset) { return at += offset; }
        friend const_iterator operator+(difference_type offset, const_iterator at) { return at += offset; }
        friend const_iterator operator-(const_iterator at, difference_type offset) { return at -= offset; }
        friend difference_type operator-(const const_iterator& a, const const_iterator& b) {
            return static_cast<difference_type>(a.index_) - static_cast<difference_type>(b.index_);
        }
        friend bool operator==(const const_iterator& a, const const_iterator& b) { return a.index_ == b.index_; }
        friend auto operator<=>(const const_iterator& a, const const_iterator& b) { return a.index_ <=> b.index_; }

    private:
        friend class SearchWordList;
        const_iterator(const SearchWordList* list, std::size_t index) : list_(list), index_(index) {}

        const SearchWordList* list_ = nullptr;
        std::size_t index_ = 0;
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

    std::size_t size() const { return block_ ? block_[0] : 0; }
    bool empty() const { return !block_; }

    std::string_view operator[](std::size_t index) const {
        const std::uint32_t begin = index == 0 ? 0 : block_[index];
        return {bytes() + begin, block_[index + 1] - begin};
    }
    std::string_view front() const { return (*this)[0]; }
    std::string_view back() const { return (*this)[size() - 1]; }

    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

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
    template <typename Words>
    void assign(const Words& words);
    const char* bytes() const { return reinterpret_cast<const char*>(block_.get() + 1 + block_[0]); }
    std::size_t byteCount() const { return block_ ? block_[block_[0]] : 0; }

    // [count][end of word 1] ... [end of word count][bytes, padded to whole 32-bit units]
    std::unique_ptr<std::uint32_t[]> block_;
};

} // namespace zav
