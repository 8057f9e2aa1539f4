#pragma once

#include "platform/Task.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace zav {

// An immutable tree of JSON values: the copy of a state dictionary that a snapshot writer serializes on
// its own queue. Containers are shared read-only, so a tree is cheap to copy and can be handed to another
// thread unchanged. Object members are kept in ascending byte order of their keys, in runs of a few
// dozen members each, so that an object made from another by changing a few members shares every run
// it did not change.
class NativeJSONSnapshot {
public:
    enum class Kind { string, boolean, signedInteger, unsignedInteger, floatingPoint, array, object, null };

    using Array = std::vector<NativeJSONSnapshot>;
    using Object = std::vector<std::pair<std::string, NativeJSONSnapshot>>;
    // An object's members: non-empty runs in key order.
    using ObjectRuns = std::vector<std::shared_ptr<const Object>>;
    // Changes of an object's members by key: a value replaces or adds the member, none removes it.
    using MemberChanges = std::vector<std::pair<std::string, std::optional<NativeJSONSnapshot>>>;

    // The most members a run holds.
    static constexpr std::size_t kObjectRun = 64;

    NativeJSONSnapshot() = default; // null
    static NativeJSONSnapshot string(std::string text);
    static NativeJSONSnapshot boolean(bool value);
    static NativeJSONSnapshot signedInteger(std::int64_t value);
    static NativeJSONSnapshot unsignedInteger(std::uint64_t value);
    static NativeJSONSnapshot floatingPoint(double value);
    static NativeJSONSnapshot array(Array elements);
    static NativeJSONSnapshot object(Object members); // members sorted by key; keys must be unique
    // An object of runs already in key order, each non-empty (not checked).
    static NativeJSONSnapshot objectOfRuns(ObjectRuns runs);

    Kind kind() const;
    const std::string& stringValue() const { return std::get<std::string>(value_); }
    bool booleanValue() const { return std::get<bool>(value_); }
    std::int64_t signedValue() const { return std::get<std::int64_t>(value_); }
    std::uint64_t unsignedValue() const { return std::get<std::uint64_t>(value_); }
    double doubleValue() const { return std::get<double>(value_); }
    const Array& arrayValue() const { return *std::get<std::shared_ptr<const Array>>(value_); }
    const ObjectRuns& objectRuns() const { return *std::get<std::shared_ptr<const ObjectRuns>>(value_); }
    // The member under `key` of an object, or null.
    const NativeJSONSnapshot* member(const std::string& key) const;
    // This object with `changes` made (sorted by key, each key once). Runs without a change are shared.
    NativeJSONSnapshot withMembers(const MemberChanges& changes) const;

    // Pretty-printed JSON text with keys in ascending order and forward slashes escaped as "\/"; numbers
    // read back as the same values. Invalid UTF-8 in a text is written as U+FFFD so the file stays readable.
    std::string serialized() const;

private:
    using Value = std::variant<std::nullptr_t, std::string, bool, std::int64_t, std::uint64_t, double,
                               std::shared_ptr<const Array>, std::shared_ptr<const ObjectRuns>>;
    explicit NativeJSONSnapshot(Value value)
        : value_(std::move(value)) {}

    Value value_ = nullptr;
};

// The sentences of the two ways a state cannot become a snapshot.
inline constexpr const char* kSnapshotNeedsImmutableValues =
    "The saved values need an immutable JSON snapshot.";
inline constexpr const char* kSnapshotCannotRepresent = "The saved values cannot be represented as JSON.";

// The deepest level a value may sit at: the top dictionary is level 0.
inline constexpr int kSnapshotMaximumDepth = 511;

// One copy in progress on the main thread, done in slices of about `budget` each.
struct NativeJSONPreparation {
    using Clock = std::chrono::steady_clock;
    Clock::time_point sliceStart = Clock::now();
    Clock::duration maximumSlice{0};
    Clock::duration budget = std::chrono::milliseconds(1);
};

// Converts the state at once (used by `flush`). Throws `Failure` with kSnapshotCannotRepresent for values
// deeper than level 511, for values that are not plain JSON values and for infinite or not-a-number values.
NativeJSONSnapshot makeSnapshotNow(const nlohmann::json& values);

// Converts one value of a state at once, a value that sits at `level` of its state (a member of the top
// dictionary is at level 1), so that a copy kept member by member can be brought up to date. Throws as
// `makeSnapshotNow` does.
NativeJSONSnapshot makeValueSnapshotNow(const nlohmann::json& value, int level);

// Converts the state in slices on the task's executor (the main queue), giving the thread back whenever a
// slice has run for `preparation.budget`; stops with `CancellationError` when the task is cancelled. Throws
// `Failure` with kSnapshotNeedsImmutableValues for values deeper than level 511 and kSnapshotCannotRepresent
// for values that are not plain JSON values and for infinite or not-a-number values.
Task<NativeJSONSnapshot> makeSnapshotInSlices(std::shared_ptr<const nlohmann::json> values,
                                              NativeJSONPreparation& preparation);

} // namespace zav
