#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace zav {

// An unchanging byte string in one heap block (its length, then its bytes; none at all when empty),
// for keys every search entry carries where a std::string would take 32 bytes besides its block. A
// plain value: copies are deep; read as a std::string_view.
class SearchBytes {
public:
    SearchBytes() = default;
    SearchBytes(std::string_view bytes);
    SearchBytes(const std::string& bytes)
        : SearchBytes(std::string_view(bytes)) {}
    SearchBytes(const SearchBytes& other)
        : SearchBytes(other.view()) {}
    SearchBytes(SearchBytes&& other) noexcept = default;
    SearchBytes& operator=(const SearchBytes& other);
    SearchBytes& operator=(SearchBytes&& other) noexcept = default;
    ~SearchBytes() = default;

    std::string_view view() const;
    operator std::string_view() const { return view(); }
    std::size_t size() const { return view().size(); }
    bool empty() const { return !block_; }

    // Bytes of the heap block (0 when empty).
    std::size_t blockBytes() const { return block_ ? kHeader + size() : 0; }

    friend bool operator==(const SearchBytes& a, const SearchBytes& b) { return a.view() == b.view(); }
    friend bool operator==(const SearchBytes& a, std::string_view b) { return a.view() == b; }
    friend bool operator==(const SearchBytes& a, const std::string& b) { return a.view() == b; }

private:
    static constexpr std::size_t kHeader = sizeof(std::uint32_t);

    std::unique_ptr<char[]> block_; // [length][bytes]
};

} // namespace zav
