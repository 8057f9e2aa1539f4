/*
 * Gives a class that reads by position its stepping, jumping, distance and ordering, written once
 * over a single index. The operations change or compare just `index_`, and the moving ones hand
 * back `Derived` rather than this base, so chained expressions keep the full type.
 */
#pragma once

#include <compare>
#include <cstddef>
#include <iterator>

namespace zav {

// The position arithmetic of a random-access iterator that is an index into something its `Derived`
// class reads (`Derived` adds the value types, what it points into and operator*).
template <typename Derived>
class IndexedIterator {
public:
    using iterator_category = std::random_access_iterator_tag;
    using difference_type = std::ptrdiff_t;

    Derived& operator++() {
        ++index_;
        return self();
    }
    Derived operator++(int) {
        Derived before = self();
        ++index_;
        return before;
    }
    Derived& operator--() {
        --index_;
        return self();
    }
    Derived operator--(int) {
        Derived before = self();
        --index_;
        return before;
    }
    Derived& operator+=(difference_type offset) {
        // The sum is taken signed so that a negative offset moves back: index 5 with offset -2
        // gives 3.
        index_ = static_cast<std::size_t>(static_cast<difference_type>(index_) + offset);
        return self();
    }
    Derived& operator-=(difference_type offset) { return *this += -offset; }
    friend Derived operator+(Derived at, difference_type offset) { return at += offset; }
    friend Derived operator+(difference_type offset, Derived at) { return at += offset; }
    friend Derived operator-(Derived at, difference_type offset) { return at -= offset; }
    friend difference_type operator-(const Derived& a, const Derived& b) {
        // Both sides turn signed before the subtraction: 2 minus 5 gives -3 instead of wrapping
        // round.
        return static_cast<difference_type>(a.index_) - static_cast<difference_type>(b.index_);
    }
    // Only positions are compared, so both iterators must belong to the same sequence.
    friend bool operator==(const Derived& a, const Derived& b) { return a.index_ == b.index_; }
    friend auto operator<=>(const Derived& a, const Derived& b) { return a.index_ <=> b.index_; }

protected:
    IndexedIterator() = default;
    explicit IndexedIterator(std::size_t index)
        : index_(index) {}

    std::size_t index_ = 0;

private:
    // The cast holds only while `Derived` inherits from `IndexedIterator<Derived>`.
    Derived& self() { return static_cast<Derived&>(*this); }
};

} // namespace zav
