#include "search/SearchWordList.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace zav {

namespace {

std::size_t unitsFor(std::size_t count, std::size_t bytes) {
    return 1 + count + (bytes + sizeof(std::uint32_t) - 1) / sizeof(std::uint32_t);
}

} // namespace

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
    if (count >= std::numeric_limits<std::uint32_t>::max() || total > std::numeric_limits<std::uint32_t>::max()) {
        throw std::length_error("word list too long");
    }
    const std::size_t units = unitsFor(count, total);
    std::unique_ptr<std::uint32_t[]> block(new std::uint32_t[units]);
    block[units - 1] = 0; // the padding after the last word's bytes
    block[0] = static_cast<std::uint32_t>(count);
    char* out = reinterpret_cast<char*>(block.get() + 1 + count);
    std::uint32_t end = 0;
    std::size_t index = 1;
    for (const auto& word : words) {
        const std::string_view text(word);
        if (!text.empty()) {
            std::memcpy(out + end, text.data(), text.size());
        }
        end += static_cast<std::uint32_t>(text.size());
        block[index++] = end;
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
        const std::size_t units = unitsFor(other.size(), other.byteCount());
        block_.reset(new std::uint32_t[units]);
        std::copy_n(other.block_.get(), units, block_.get());
    }
}

SearchWordList& SearchWordList::operator=(const SearchWordList& other) {
    if (this != &other) {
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
    return block_ ? unitsFor(size(), byteCount()) * sizeof(std::uint32_t) : 0;
}

bool operator==(const SearchWordList& a, const SearchWordList& b) {
    if (a.size() != b.size()) {
        return false;
    }
    if (a.empty()) {
        return true;
    }
    // Same count: equal exactly when the end offsets and the bytes are (the padding is always zero).
    return std::equal(a.block_.get(), a.block_.get() + a.blockBytes() / sizeof(std::uint32_t), b.block_.get(),
                      b.block_.get() + b.blockBytes() / sizeof(std::uint32_t));
}

bool operator==(const SearchWordList& a, const std::vector<std::string>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

} // namespace zav
