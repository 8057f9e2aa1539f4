#pragma once

#include "search/HalfFloat.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <stop_token>
#include <vector>

namespace zav {

class ThreadPool;
enum class TaskPriority;

// A half-precision copy of every record's 512-value windows, for a first pass of a query that reads
// half the bytes of the exact windows. Each record carries a bound: for any query vector q, the
// record's estimate lies within `bound × ‖q‖` of the best score the exact single-precision windows
// give, whatever order either sum is taken in. A record whose values a half cannot hold (not finite,
// beyond ±65504) has no bound and must be scored exactly.
//
// Made once for one state of the records (at once, or a slice at a time by `Making`) and read-only
// after, so any number of threads may read it.
class HalfPrecisionWindows {
public:
    static constexpr std::size_t kDimensions = 512;

    // Record i's windows, 512 values each, one after another.
    using WindowsOf = std::function<std::span<const float>(std::size_t)>;

    // Made in parallel chunks on `pool`.
    HalfPrecisionWindows(std::size_t records, const WindowsOf& windowsOf, ThreadPool& pool);
    ~HalfPrecisionWindows();
    HalfPrecisionWindows(const HalfPrecisionWindows&) = delete;
    HalfPrecisionWindows& operator=(const HalfPrecisionWindows&) = delete;

    std::size_t size() const { return bounds_.size(); }
    // The bytes held: the half values, the window starts and the bounds.
    std::size_t bytes() const;

    // See the class comment; infinity for a record that must be scored exactly.
    float bound(std::size_t record) const { return bounds_[record]; }
    bool isBounded(std::size_t record) const { return bounds_[record] <= kLargestBound; }
    // The records without a bound, ascending.
    const std::vector<std::uint32_t>& unbounded() const { return unbounded_; }

    // The estimate of record i for each i in [begin, end) whose bit is set in `scope` (one bit per
    // record from 0) and that has a bound: its best pair of windows against `queries` from the half
    // values, -1 without windows. Other records keep their value in `scores`. Throws
    // `CancellationError` when `stop` is requested.
    void estimate(std::span<const float* const> queries, const std::uint64_t* scope, float* scores,
                  std::size_t begin, std::size_t end, const std::stop_token& stop) const;

    // The largest bound a record may have: beyond it the record is scored exactly.
    static constexpr float kLargestBound = 1e30f;

    // A copy made a few records at a time, so that whoever makes it can do other work in between. The
    // records must not change from the start to the end: `windowsOf` gives the same windows every time.
    class Making {
    public:
        // Counts every record's windows; converts none.
        Making(std::size_t records, const WindowsOf& windowsOf);
        ~Making();
        Making(Making&&) noexcept;
        Making& operator=(Making&&) noexcept;

        // Converts the next `count` records (fewer at the end) in parallel chunks on `pool`.
        void convert(std::size_t count, const WindowsOf& windowsOf, ThreadPool& pool, TaskPriority priority);
        std::size_t converted() const { return converted_; }
        bool done() const;
        // The copy, once every record is converted: the same as one made at once.
        std::unique_ptr<HalfPrecisionWindows> finish() &&;

    private:
        std::unique_ptr<HalfPrecisionWindows> windows_;
        std::size_t converted_ = 0;
    };

private:
    HalfPrecisionWindows() = default;
    // Counts the windows and reserves the halves, the window starts and the bounds.
    void layOut(std::size_t records, const WindowsOf& windowsOf);
    void convertRecords(std::size_t begin, std::size_t end, const WindowsOf& windowsOf, ThreadPool& pool,
                        TaskPriority priority);
    void collectUnbounded();

    struct Block;
    std::unique_ptr<Block> halves_;          // the half values, window after window, record after record
    std::vector<std::uint32_t> firstWindow_; // record i's windows are [firstWindow_[i], firstWindow_[i + 1])
    std::vector<float> bounds_;
    std::vector<std::uint32_t> unbounded_;
};

} // namespace zav
