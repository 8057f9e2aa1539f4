/*
 * Packs a byte string into one allocation, a length header followed by the bytes with no
 * terminator, and reads it back as a view valid only while that block lives.
 */
#include "search/SearchBytes.h"

#include <cstring>
#include <limits>
#include <stdexcept>

namespace zav {

SearchBytes::SearchBytes(std::string_view bytes) {
    if (!bytes.empty()) {
        if (bytes.size() > std::numeric_limits<std::uint32_t>::max()) {
            throw std::length_error("key too long");
        }
        const auto length = static_cast<std::uint32_t>(bytes.size());
        block_.reset(new char[kHeader + length]);
        // "abc" takes 7 bytes: the length 3 in four, then the letters.
        std::memcpy(block_.get(), &length, kHeader);
        std::memcpy(block_.get() + kHeader, bytes.data(), length);
    }
}

SearchBytes& SearchBytes::operator=(const SearchBytes& other) {
    if (this != &other) {
        // Copying first keeps the old bytes if the allocation throws.
        SearchBytes copy(other);
        block_ = std::move(copy.block_);
    }
    return *this;
}

std::string_view SearchBytes::view() const {
    if (!block_) {
        return {};
    }
    std::uint32_t length = 0;
    std::memcpy(&length, block_.get(), kHeader);
    return {block_.get() + kHeader, length};
}

} // namespace zav
