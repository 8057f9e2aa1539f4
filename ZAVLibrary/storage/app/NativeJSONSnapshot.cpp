/*
 * Converts nlohmann JSON values into immutable snapshot trees, changes objects by key and prints
 * trees as text. The recursive conversion and the sliced coroutine both turn leaves into values
 * with scalarSnapshot and gather members with RunBuilder, so the same input gives the same tree.
 * Lookup, merging and printing depend on one layout of objects: non-empty runs of members in
 * ascending key order. A changed object is a new list of runs that points to the old ones where no
 * member changed.
 */
#include "storage/app/NativeJSONSnapshot.h"

#include "platform/Failure.h"
#include "platform/Utf8.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>

namespace zav {

NativeJSONSnapshot NativeJSONSnapshot::string(std::string text) {
    return NativeJSONSnapshot(Value(std::move(text)));
}
NativeJSONSnapshot NativeJSONSnapshot::boolean(bool value) {
    return NativeJSONSnapshot(Value(value));
}
NativeJSONSnapshot NativeJSONSnapshot::signedInteger(std::int64_t value) {
    return NativeJSONSnapshot(Value(value));
}
NativeJSONSnapshot NativeJSONSnapshot::unsignedInteger(std::uint64_t value) {
    return NativeJSONSnapshot(Value(value));
}
NativeJSONSnapshot NativeJSONSnapshot::floatingPoint(double value) {
    return NativeJSONSnapshot(Value(value));
}
NativeJSONSnapshot NativeJSONSnapshot::array(Array elements) {
    return NativeJSONSnapshot(Value(std::make_shared<const Array>(std::move(elements))));
}
namespace {

// Appends `members` (in key order) to `runs` in runs of at most `kObjectRun`.
void appendRuns(NativeJSONSnapshot::ObjectRuns& runs, NativeJSONSnapshot::Object members) {
    constexpr std::size_t run = NativeJSONSnapshot::kObjectRun;
    // A list that fits goes in whole; an empty one adds no run, because lookups read the first key
    // of a run without testing for emptiness.
    if (members.size() <= run) {
        if (!members.empty()) {
            runs.push_back(std::make_shared<const NativeJSONSnapshot::Object>(std::move(members)));
        }
        return;
    }
    // 150 members become runs of 64, 64 and 22. The strings and values are moved out, so `members`
    // must belong to this call.
    for (std::size_t start = 0; start < members.size(); start += run) {
        const std::size_t end = std::min(members.size(), start + run);
        NativeJSONSnapshot::Object part(std::make_move_iterator(members.begin() + static_cast<std::ptrdiff_t>(start)),
                                        std::make_move_iterator(members.begin() + static_cast<std::ptrdiff_t>(end)));
        runs.push_back(std::make_shared<const NativeJSONSnapshot::Object>(std::move(part)));
    }
}

} // namespace

// The check costs one pass and spares the sort when members arrive in order. Duplicate keys are
// not merged: both would stay in the object and be printed.
NativeJSONSnapshot NativeJSONSnapshot::object(Object members) {
    const auto byKey = [](const auto& a, const auto& b) { return a.first < b.first; };
    if (!std::is_sorted(members.begin(), members.end(), byKey)) {
        std::sort(members.begin(), members.end(), byKey);
    }
    ObjectRuns runs;
    appendRuns(runs, std::move(members));
    return NativeJSONSnapshot(Value(std::make_shared<const ObjectRuns>(std::move(runs))));
}

NativeJSONSnapshot NativeJSONSnapshot::objectOfRuns(ObjectRuns runs) {
    return NativeJSONSnapshot(Value(std::make_shared<const ObjectRuns>(std::move(runs))));
}

// Two binary searches: first for the run, then inside it. With runs that start at "a", "m" and
// "t", the key "p" makes upper_bound stop at "t", and the step back gives the run of "m". The
// pointer leads into a shared run and holds only while some snapshot keeps that run.
const NativeJSONSnapshot* NativeJSONSnapshot::member(const std::string& key) const {
    const ObjectRuns& runs = objectRuns();
    // The last run that starts at or before the key.
    auto run = std::upper_bound(runs.begin(), runs.end(), key,
                                [](const std::string& wanted, const auto& part) { return wanted < part->front().first; });
    if (run == runs.begin()) {
        return nullptr;
    }
    const Object& members = **std::prev(run);
    const auto found = std::lower_bound(members.begin(), members.end(), key,
                                        [](const auto& entry, const std::string& wanted) { return entry.first < wanted; });
    return found != members.end() && found->first == key ? &found->second : nullptr;
}

// Walks runs and changes forward together; `next` carries the position in the changes from one run
// to the following one. With runs a–f and m–z, a change of "h" belongs to the first run because it
// comes before "m"; that run is rebuilt and the second one is shared.
NativeJSONSnapshot NativeJSONSnapshot::withMembers(const MemberChanges& changes) const {
    const ObjectRuns& runs = objectRuns();
    ObjectRuns result;
    result.reserve(runs.size() + 1);
    std::size_t next = 0; // the first change not yet made
    // The changes that belong to the run `index`: those before the next run's first key.
    const auto endOfRun = [&](std::size_t index) {
        std::size_t end = next;
        // Just the upper bound is tested, so a key below the first run's start goes into the first
        // run, and the last run takes all that remain. Thus no change is left without a run.
        while (end < changes.size() &&
               (index + 1 >= runs.size() || changes[end].first < runs[index + 1]->front().first)) {
            ++end;
        }
        return end;
    };
    // Merges one run with the changes from `next` up to `end` and leaves `next` at `end`. A full
    // run of 64 that gains one member splits into 64 and 1; a run that loses all its members
    // vanishes, since appendRuns adds nothing for it. Neighbouring runs are not joined.
    const auto merge = [&](const Object* members, std::size_t end) {
        Object merged;
        merged.reserve((members != nullptr ? members->size() : 0) + (end - next));
        std::size_t kept = 0;
        const std::size_t count = members != nullptr ? members->size() : 0;
        for (; next < end; ++next) {
            const auto& [key, value] = changes[next];
            while (kept < count && (*members)[kept].first < key) {
                merged.push_back((*members)[kept++]);
            }
            if (kept < count && (*members)[kept].first == key) {
                ++kept; // replaced or removed
            }
            if (value) {
                merged.emplace_back(key, *value);
            }
        }
        for (; kept < count; ++kept) {
            merged.push_back((*members)[kept]);
        }
        appendRuns(result, std::move(merged));
    };
    // An empty object has no run the changes could belong to, and the loop below would not execute
    // for it.
    if (runs.empty()) {
        merge(nullptr, changes.size());
    }
    for (std::size_t index = 0; index < runs.size(); ++index) {
        const std::size_t end = endOfRun(index);
        if (end == next) {
            result.push_back(runs[index]);
        } else {
            merge(runs[index].get(), end);
        }
    }
    return NativeJSONSnapshot(Value(std::make_shared<const ObjectRuns>(std::move(result))));
}

NativeJSONSnapshot::Kind NativeJSONSnapshot::kind() const {
    // The numbers are positions in the Value variant, whose order differs from that of Kind: null
    // comes first in the variant and last in the enum. A new or moved alternative must be matched
    // in this switch.
    switch (value_.index()) {
    case 0:
        return Kind::null;
    case 1:
        return Kind::string;
    case 2:
        return Kind::boolean;
    case 3:
        return Kind::signedInteger;
    case 4:
        return Kind::unsignedInteger;
    case 5:
        return Kind::floatingPoint;
    case 6:
        return Kind::array;
    default:
        return Kind::object;
    }
}

namespace {

// ---- Serialization ----

void appendString(std::string& out, const std::string& text) {
    out += '"';
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            appendJSONStringCharacter(out, static_cast<char>(c));
            ++i;
            continue;
        }
        char32_t value = 0;
        const std::size_t length = utf8SequenceAt(text, i, value);
        // Stepping by one byte lets reading resume right after the bad byte: 0xC3 followed by "("
        // becomes U+FFFD and then "(".
        if (length == 0) {
            out += "\xEF\xBF\xBD"; // U+FFFD for a byte that starts no valid sequence
            ++i;
        } else {
            out.append(text, i, length);
            i += length;
        }
    }
    out += '"';
}

template <class Number>
void appendNumber(std::string& out, Number value) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

void appendDouble(std::string& out, double value) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value); // shortest exact form
    const std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));
    out += text;
    // 3.0 is printed by to_chars as "3" and becomes "3.0"; "0.5" and "1e+30" already show their
    // kind and stay as they are.
    if (text.find_first_of(".e") == std::string_view::npos) {
        out += ".0"; // keep it a floating-point number for readers that tell the kinds apart
    }
}

void appendIndent(std::string& out, int level) {
    out.append(static_cast<std::size_t>(level) * 2, ' ');
}

// Recursive, one call per level. The caller has already written the indent or key before the
// value; `level` is the depth of the line it starts on, and a closing bracket returns to that
// depth.
void appendValue(std::string& out, const NativeJSONSnapshot& value, int level) {
    switch (value.kind()) {
    case NativeJSONSnapshot::Kind::null:
        out += "null";
        break;
    case NativeJSONSnapshot::Kind::string:
        appendString(out, value.stringValue());
        break;
    case NativeJSONSnapshot::Kind::boolean:
        out += value.booleanValue() ? "true" : "false";
        break;
    case NativeJSONSnapshot::Kind::signedInteger:
        appendNumber(out, value.signedValue());
        break;
    case NativeJSONSnapshot::Kind::unsignedInteger:
        appendNumber(out, value.unsignedValue());
        break;
    case NativeJSONSnapshot::Kind::floatingPoint:
        appendDouble(out, value.doubleValue());
        break;
    case NativeJSONSnapshot::Kind::array: {
        const auto& elements = value.arrayValue();
        if (elements.empty()) {
            out += "[]";
            break;
        }
        out += "[\n";
        for (std::size_t i = 0; i < elements.size(); ++i) {
            appendIndent(out, level + 1);
            appendValue(out, elements[i], level + 1);
            out += i + 1 < elements.size() ? ",\n" : "\n";
        }
        appendIndent(out, level);
        out += ']';
        break;
    }
    case NativeJSONSnapshot::Kind::object: {
        const auto& runs = value.objectRuns();
        if (runs.empty()) {
            out += "{}";
            break;
        }
        out += "{\n";
        for (std::size_t r = 0; r < runs.size(); ++r) {
            const auto& members = *runs[r];
            for (std::size_t i = 0; i < members.size(); ++i) {
                appendIndent(out, level + 1);
                appendString(out, members[i].first);
                out += " : ";
                appendValue(out, members[i].second, level + 1);
                // A run's last member still needs a comma when another run follows: with runs of
                // 64 and 6, the 64th member gets one and the 70th does not. This holds because no
                // run is empty.
                out += i + 1 < members.size() || r + 1 < runs.size() ? ",\n" : "\n";
            }
        }
        appendIndent(out, level);
        out += '}';
        break;
    }
    }
}

// ---- Conversion ----

// A scalar (anything but an object or array) as a snapshot; throws for what JSON cannot hold.
NativeJSONSnapshot scalarSnapshot(const nlohmann::json& value) {
    using Type = nlohmann::json::value_t;
    switch (value.type()) {
    case Type::null:
        return NativeJSONSnapshot();
    case Type::string:
        return NativeJSONSnapshot::string(value.get_ref<const std::string&>());
    case Type::boolean:
        return NativeJSONSnapshot::boolean(value.get<bool>());
    case Type::number_integer:
        return NativeJSONSnapshot::signedInteger(value.get<std::int64_t>());
    case Type::number_unsigned:
        return NativeJSONSnapshot::unsignedInteger(value.get<std::uint64_t>());
    case Type::number_float: {
        const double number = value.get<double>();
        if (!std::isfinite(number)) {
            throw Failure(kSnapshotCannotRepresent);
        }
        return NativeJSONSnapshot::floatingPoint(number);
    }
    default: // binary data and discarded values have no JSON form
        throw Failure(kSnapshotCannotRepresent);
    }
}

// Collects the members of an object, given in key order (as a JSON dictionary holds them), into runs.
struct RunBuilder {
    NativeJSONSnapshot::ObjectRuns runs;
    NativeJSONSnapshot::Object current;

    void add(std::string key, NativeJSONSnapshot value) {
        if (current.empty()) {
            current.reserve(NativeJSONSnapshot::kObjectRun);
        }
        current.emplace_back(std::move(key), std::move(value));
        // Sealing at exactly 64 leaves `current` empty, so 128 members give two runs and finish
        // adds no empty third. std::exchange puts the list into a known empty state for the next
        // add.
        if (current.size() == NativeJSONSnapshot::kObjectRun) {
            runs.push_back(std::make_shared<const NativeJSONSnapshot::Object>(std::exchange(current, {})));
        }
    }
    NativeJSONSnapshot finish() {
        if (!current.empty()) {
            runs.push_back(std::make_shared<const NativeJSONSnapshot::Object>(std::exchange(current, {})));
        }
        return NativeJSONSnapshot::objectOfRuns(std::exchange(runs, {}));
    }
};

// Converts depth-first, with `depth` as the level of `value` itself: level 511 passes and 512
// throws. The limit also bounds how deep this recursion goes.
NativeJSONSnapshot convertNow(const nlohmann::json& value, int depth) {
    if (depth > kSnapshotMaximumDepth) {
        throw Failure(kSnapshotCannotRepresent);
    }
    if (value.is_object()) {
        RunBuilder members;
        // The default nlohmann object is a std::map ordered by key, which gives RunBuilder the
        // order it needs without a sort.
        for (auto member = value.cbegin(); member != value.cend(); ++member) {
            members.add(member.key(), convertNow(*member, depth + 1));
        }
        return members.finish();
    }
    if (value.is_array()) {
        NativeJSONSnapshot::Array elements;
        elements.reserve(value.size());
        for (const auto& element : value) {
            elements.push_back(convertNow(element, depth + 1));
        }
        return NativeJSONSnapshot::array(std::move(elements));
    }
    return scalarSnapshot(value);
}

// One open container of the sliced conversion.
struct OpenContainer {
    // Not owned: points into the tree that the coroutine's `values` parameter keeps alive.
    const nlohmann::json* source;
    nlohmann::json::const_iterator next;
    RunBuilder members;
    NativeJSONSnapshot::Array elements;
    std::string pendingKey; // the key of the member being converted, for objects
};

} // namespace

std::string NativeJSONSnapshot::serialized() const {
    std::string out;
    appendValue(out, *this, 0);
    return out;
}

NativeJSONSnapshot makeSnapshotNow(const nlohmann::json& values) {
    if (!values.is_object()) {
        throw Failure(kSnapshotCannotRepresent);
    }
    return convertNow(values, 0);
}

// Counting starts at `level`, so a member converted alone meets the same limit as in its state: at
// level 1 it may hold 510 further levels.
NativeJSONSnapshot makeValueSnapshotNow(const nlohmann::json& value, int level) {
    return convertNow(value, level);
}

Task<NativeJSONSnapshot> makeSnapshotInSlices(std::shared_ptr<const nlohmann::json> values,
                                              NativeJSONPreparation& preparation) {
    // `values` is a copy held in the coroutine frame, which keeps the raw pointers and iterators
    // below valid across suspensions as long as nobody changes the tree. `preparation` is a
    // reference and must outlive the task.
    if (!values->is_object()) {
        throw Failure(kSnapshotCannotRepresent);
    }
    // Depth-first with an explicit stack, so one coroutine frame serves the whole tree and a slice can end
    // before any value.
    std::vector<OpenContainer> stack;
    std::optional<NativeJSONSnapshot> result;
    const nlohmann::json* visiting = values.get();

    while (true) {
        // The checkpoint before each value.
        co_await checkCancellation();
        // Time is checked only between values, so a slice can overrun: one stopped at 1.2 ms with
        // a 1 ms budget is recorded as 1.2 ms. The clock restarts after the yield, which leaves
        // out the time of other work. The final slice is not recorded here; the caller adds it.
        const auto elapsed = NativeJSONPreparation::Clock::now() - preparation.sliceStart;
        if (elapsed >= preparation.budget) {
            preparation.maximumSlice = std::max(preparation.maximumSlice, elapsed);
            co_await yieldNow();
            co_await checkCancellation();
            preparation.sliceStart = NativeJSONPreparation::Clock::now();
        }

        std::optional<NativeJSONSnapshot> finished;
        if (visiting != nullptr) {
            // The number of open containers is the level: 0 for the top dictionary, 1 for its
            // members.
            const int depth = static_cast<int>(stack.size());
            if (depth > kSnapshotMaximumDepth) {
                throw Failure(kSnapshotNeedsImmutableValues);
            }
            if (visiting->is_object() || visiting->is_array()) {
                OpenContainer container{visiting, visiting->cbegin(), {}, {}, {}};
                if (visiting->is_array()) {
                    container.elements.reserve(visiting->size());
                }
                stack.push_back(std::move(container));
            } else {
                finished = scalarSnapshot(*visiting);
            }
            visiting = nullptr;
        }

        // Close finished values into their containers until one has a next value to visit.
        while (true) {
            // For {"a": [1]}, 1 goes into the array; the array has no next value and becomes
            // `finished` itself, goes in under "a", and the object then closes the same way. With
            // the stack empty, `finished` is the whole tree.
            if (finished) {
                if (stack.empty()) {
                    co_return std::move(*finished);
                }
                auto& parent = stack.back();
                if (parent.source->is_object()) {
                    parent.members.add(std::move(parent.pendingKey), std::move(*finished));
                } else {
                    parent.elements.push_back(std::move(*finished));
                }
                finished.reset();
            }
            if (stack.empty()) {
                break;
            }
            auto& top = stack.back();
            if (top.next != top.source->cend()) {
                if (top.source->is_object()) {
                    // Saved now, because `next` moves past the member before its value is
                    // finished.
                    top.pendingKey = top.next.key();
                }
                visiting = &*top.next;
                ++top.next;
                break;
            }
            // `top` refers into the stack, so its contents are moved out before the pop.
            finished = top.source->is_object() ? top.members.finish()
                                               : NativeJSONSnapshot::array(std::move(top.elements));
            stack.pop_back();
        }
    }
}

} // namespace zav
