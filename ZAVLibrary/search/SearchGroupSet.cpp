/*
 * Keeps the groups as one int array, count first, so that lookup is a binary search and equality a
 * walk over two ranges. Both rely on ascending order, which assign takes from its std::set
 * argument without checking.
 */
#include "search/SearchGroupSet.h"

#include <algorithm>
#include <iterator>
#include <limits>
#include <stdexcept>

namespace zav {

template <typename Groups>
void SearchGroupSet::assign(const Groups& ascending) {
    const std::size_t count = std::size(ascending);
    if (count == 0) {
        block_.reset();
        return;
    }
    // The count is stored as an int and needs a slot of its own.
    if (count > static_cast<std::size_t>(std::numeric_limits<int>::max() - 1)) {
        throw std::length_error("group set too large");
    }
    std::unique_ptr<int[]> block(new int[1 + count]);
    block[0] = static_cast<int>(count);
    std::copy(std::begin(ascending), std::end(ascending), block.get() + 1);
    block_ = std::move(block);
}

SearchGroupSet::SearchGroupSet(const std::set<int>& groups) {
    assign(groups);
}

SearchGroupSet::SearchGroupSet(std::initializer_list<int> groups) {
    // The set sorts and drops duplicates: {5, 2, 5} is stored as 2, 2, 5, the first 2 being the
    // count.
    assign(std::set<int>(groups));
}

SearchGroupSet::SearchGroupSet(const SearchGroupSet& other) {
    if (other.block_) {
        block_.reset(new int[1 + other.size()]);
        std::copy(other.block_.get(), other.block_.get() + 1 + other.size(), block_.get());
    }
}

SearchGroupSet& SearchGroupSet::operator=(const SearchGroupSet& other) {
    if (this != &other) {
        SearchGroupSet copy(other);
        block_ = std::move(copy.block_);
    }
    return *this;
}

bool SearchGroupSet::contains(int group) const {
    // When empty, both ends are null, an empty range, so the answer is false.
    return std::binary_search(begin(), end(), group);
}

bool operator==(const SearchGroupSet& a, const SearchGroupSet& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

bool operator==(const SearchGroupSet& a, const std::set<int>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

} // namespace zav
