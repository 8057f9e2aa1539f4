#pragma once

#include <cstddef>
#include <initializer_list>
#include <memory>
#include <set>

namespace zav {

// A small set of vocabulary group numbers in one heap block (the count, then the groups in ascending
// order; none at all when empty): the kind family every search entry carries, where a std::set<int>
// would cost a tree node per group. A plain value: copies are deep, equal sets hold the same groups.
class SearchGroupSet {
public:
    using const_iterator = const int*;
    using iterator = const_iterator;
    using value_type = int;

    SearchGroupSet() = default;
    SearchGroupSet(const std::set<int>& groups);
    SearchGroupSet(std::initializer_list<int> groups);
    SearchGroupSet(const SearchGroupSet& other);
    SearchGroupSet(SearchGroupSet&& other) noexcept = default;
    SearchGroupSet& operator=(const SearchGroupSet& other);
    SearchGroupSet& operator=(SearchGroupSet&& other) noexcept = default;
    ~SearchGroupSet() = default;

    std::size_t size() const { return block_ ? static_cast<std::size_t>(block_[0]) : 0; }
    bool empty() const { return !block_; }
    const_iterator begin() const { return block_ ? block_.get() + 1 : nullptr; }
    const_iterator end() const { return block_ ? block_.get() + 1 + block_[0] : nullptr; }
    bool contains(int group) const;

    std::set<int> toSet() const { return {begin(), end()}; }
    // Bytes of the heap block (0 when empty).
    std::size_t blockBytes() const { return block_ ? (1 + size()) * sizeof(int) : 0; }

    friend bool operator==(const SearchGroupSet& a, const SearchGroupSet& b);
    friend bool operator==(const SearchGroupSet& a, const std::set<int>& b);

private:
    template <typename Groups>
    void assign(const Groups& ascending);

    std::unique_ptr<int[]> block_;
};

} // namespace zav
