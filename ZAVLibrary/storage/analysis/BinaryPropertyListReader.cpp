/*
 * Decodes a binary property list held in memory into JSON, starting from the fixed trailer at its
 * end. read() takes the field sizes, the object count and the position of the offset table from
 * that trailer, then follows object numbers from the top object down. object() turns a number into
 * a byte position and objectAt() decodes what lies there; array() and dictionary() call object()
 * again for their children. The checks in read() must come first, because the later range tests
 * rest on the values it stores. The first failure fills in the reason and ends the whole read with
 * no value.
 */
#include "storage/analysis/BinaryPropertyListReader.h"

#include <bit>
#include <cstring>
#include <limits>
#include <string_view>
#include <vector>

namespace zav {
namespace {

using nlohmann::json;

constexpr std::size_t kHeaderSize = 8;
constexpr std::size_t kTrailerSize = 32;

// Holds the state of one read. values_ is not reset by read(), so each input needs a Reader of its
// own.
class Reader {
public:
    Reader(std::span<const std::uint8_t> bytes, int maxDepth, std::string& whyNot)
        : bytes_(bytes)
        , maxDepth_(maxDepth)
        , whyNot_(whyNot) {}

    std::optional<json> read() {
        // The size test stands first so that the comparison has eight bytes to look at and the
        // subtraction of the trailer size below cannot wrap.
        if (bytes_.size() < kHeaderSize + kTrailerSize || std::memcmp(bytes_.data(), "bplist00", 8) != 0) {
            return refuse("no binary property list header");
        }
        const std::size_t trailer = bytes_.size() - kTrailerSize;
        offsetSize_ = bytes_[trailer + 6];
        refSize_ = bytes_[trailer + 7];
        const std::uint64_t count = bigEndian(trailer + 8, 8);
        const std::uint64_t top = bigEndian(trailer + 16, 8);
        tableOffset_ = bigEndian(trailer + 24, 8);
        // At most eight bytes fit the 64-bit result of bigEndian(), and an offset size of at least
        // one allows the division in the next check.
        if (offsetSize_ < 1 || offsetSize_ > 8 || refSize_ < 1 || refSize_ > 8) {
            return refuse("bad offset or reference size");
        }
        // The offset table lies between the header and the trailer.
        if (tableOffset_ < kHeaderSize || tableOffset_ > trailer || count == 0 ||
            count > (trailer - tableOffset_) / offsetSize_ || top >= count) {
            return refuse("bad object table");
        }
        // The check above divides instead of multiplying, so a huge count cannot overflow it. With
        // 20 bytes between table and trailer and offsets of 2 bytes, up to 10 objects pass. From
        // here on an index below objectCount_ has its table entry inside the file.
        objectCount_ = count;
        inProgress_.assign(static_cast<std::size_t>(count), false);
        return object(top, 0);
    }

private:
    // Keeps the innermost reason, since callers further up only pass the empty result on. A text
    // already in whyNot_ when the read begins is kept as well.
    std::optional<json> refuse(const char* reason) {
        if (whyNot_.empty()) {
            whyNot_ = reason;
        }
        return std::nullopt;
    }

    // `size` bytes at `at` as a big-endian unsigned number; the caller checked the range.
    std::uint64_t bigEndian(std::size_t at, std::size_t size) const {
        // The bytes 01 2C give 1 × 256 + 44 = 300. The result does not depend on the byte order of
        // the machine.
        std::uint64_t value = 0;
        for (std::size_t i = 0; i < size; ++i) {
            value = (value << 8) | bytes_[at + i];
        }
        return value;
    }

    // True when `size` bytes starting at `at` lie inside the object area (before the offset table).
    bool fits(std::uint64_t at, std::uint64_t size) const {
        // Compares with the room left instead of adding, because at + size could wrap for a length
        // near 2^64. With the table at 100 and at = 90, a size of 10 fits and 11 does not.
        return at <= tableOffset_ && size <= tableOffset_ - at;
    }

    // The element count of a marker at `at` and where its content begins: the low nibble, or for 0xF an
    // integer object of 1, 2, 4 or 8 bytes right after the marker.
    bool countOf(std::size_t at, std::uint64_t& count, std::size_t& content) const {
        // The bytes 5F 10 14 describe a string of 20: the nibble is F, 10 announces a one-byte
        // integer, and the content begins three bytes after the marker. The count itself is not
        // limited here, so callers must check it against the object area.
        const unsigned nibble = bytes_[at] & 0x0Fu;
        if (nibble != 0x0F) {
            count = nibble;
            content = at + 1;
            return true;
        }
        if (!fits(at + 1, 1) || (bytes_[at + 1] & 0xF0u) != 0x10) {
            return false;
        }
        const unsigned power = bytes_[at + 1] & 0x0Fu;
        if (power > 3) {
            return false;
        }
        const std::size_t size = std::size_t{1} << power;
        if (!fits(at + 2, size)) {
            return false;
        }
        count = bigEndian(at + 2, size);
        content = at + 2 + size;
        return true;
    }

    // The bytes at the position must already have been checked by references(). A number that is
    // returned is a valid index into the offset table and inProgress_.
    std::optional<std::uint64_t> reference(std::size_t at) const {
        const std::uint64_t ref = bigEndian(at, refSize_);
        if (ref >= objectCount_) {
            return std::nullopt;
        }
        return ref;
    }

    // Reads object number `index`, which must be below objectCount_. The top object has depth 0,
    // so a maxDepth of 0 still admits a single value or an empty container.
    std::optional<json> object(std::uint64_t index, int depth) {
        if (depth > maxDepth_) {
            return refuse("nested too deeply");
        }
        // Counts visits, not distinct objects. Thirty arrays that each name the next one twice
        // would otherwise lead to about 2^30 visits from a tiny file.
        if (++values_ > bytes_.size()) {
            return refuse("more values than bytes");
        }
        const std::uint64_t at = bigEndian(tableOffset_ + index * offsetSize_, offsetSize_);
        // Leaves at least the marker byte inside the object area, which objectAt() reads without a
        // further check.
        if (at < kHeaderSize || at >= tableOffset_) {
            return refuse("object offset out of range");
        }
        // The flags mark only the objects on the path from the top to here. Clearing the flag
        // afterwards lets two containers share a child, while a child that leads back to its own
        // container is refused.
        if (inProgress_[index]) {
            return refuse("an object contains itself");
        }
        inProgress_[index] = true;
        std::optional<json> value = objectAt(static_cast<std::size_t>(at), depth);
        inProgress_[index] = false;
        return value;
    }

    // Chooses by the high nibble of the marker; the low nibble holds a size, a count or, for group
    // 0, the value itself.
    std::optional<json> objectAt(std::size_t at, int depth) {
        const std::uint8_t marker = bytes_[at];
        switch (marker >> 4) {
        case 0x0:
            if (marker == 0x00) {
                return json(nullptr);
            }
            if (marker == 0x08 || marker == 0x09) {
                return json(marker == 0x09);
            }
            return refuse("unknown marker");
        case 0x1:
            return integer(at);
        case 0x2: {
            // The low nibble is the power of two of the byte count: 2 means a 4-byte float, 3 an
            // 8-byte double. Other widths are refused.
            const unsigned power = marker & 0x0Fu;
            if (power == 2 && fits(at + 1, 4)) {
                return json(static_cast<double>(
                    std::bit_cast<float>(static_cast<std::uint32_t>(bigEndian(at + 1, 4)))));
            }
            if (power == 3 && fits(at + 1, 8)) {
                return json(std::bit_cast<double>(bigEndian(at + 1, 8)));
            }
            return refuse("bad real");
        }
        case 0x3:
            // The eight bytes must be present although their value is dropped, so a truncated date
            // is an error and not a null.
            if (marker == 0x33 && fits(at + 1, 8)) {
                return json(nullptr); // dates: nothing of ours stores one
            }
            return refuse("bad date");
        case 0x4: {
            std::uint64_t length = 0;
            std::size_t content = 0;
            if (!countOf(at, length, content) || !fits(content, length)) {
                return refuse("data out of range");
            }
            return json::binary(
                std::vector<std::uint8_t>(bytes_.begin() + static_cast<std::ptrdiff_t>(content),
                                          bytes_.begin() + static_cast<std::ptrdiff_t>(content + length)));
        }
        case 0x5:
        case 0x6: {
            std::string text;
            if (!string(at, text)) {
                return std::nullopt;
            }
            return json(std::move(text));
        }
        case 0x8:
            // The nibble is the byte count less one: marker 80 is followed by one byte, 83 by
            // four.
            if (fits(at + 1, (marker & 0x0Fu) + 1u)) {
                return json(nullptr); // UIDs: keyed-archiver references, never ours
            }
            return refuse("bad uid");
        case 0xA:
            return array(at, depth);
        case 0xD:
            return dictionary(at, depth);
        default:
            return refuse("unknown marker");
        }
    }

    // Numbers of 1, 2 and 4 bytes are unsigned and those of 8 bytes are signed: 10 FF reads as
    // 255, while 13 followed by eight FF bytes reads as -1.
    std::optional<json> integer(std::size_t at) {
        const unsigned power = bytes_[at] & 0x0Fu;
        if (power > 4 || !fits(at + 1, std::size_t{1} << power)) {
            return refuse("bad integer");
        }
        if (power < 3) {
            return json(static_cast<std::int64_t>(bigEndian(at + 1, std::size_t{1} << power)));
        }
        if (power == 3) {
            return json(std::bit_cast<std::int64_t>(bigEndian(at + 1, 8)));
        }
        // Sixteen bytes: an unsigned number above the signed range, or a sign-extended negative one.
        const std::uint64_t high = bigEndian(at + 1, 8);
        const std::uint64_t low = bigEndian(at + 9, 8);
        // A zero upper half leaves an unsigned value such as 2^63, which a signed type could not
        // hold. An upper half of all ones needs the top bit of the lower half set too, or the
        // number lies below the signed range.
        if (high == 0) {
            return json(low);
        }
        if (high == std::numeric_limits<std::uint64_t>::max() && (low >> 63) != 0) {
            return json(std::bit_cast<std::int64_t>(low));
        }
        return refuse("integer beyond 64 bits");
    }

    // An ASCII (0x5) or UTF-16 (0x6) string as UTF-8. Refuses a zero character, a byte of an ASCII string
    // above 0x7F and UTF-16 with unpaired surrogates.
    bool string(std::size_t at, std::string& text) {
        const bool wide = (bytes_[at] >> 4) == 0x6;
        std::uint64_t length = 0;
        std::size_t content = 0;
        // For a wide string the length counts 16-bit units. Limiting it by tableOffset_ first
        // keeps length * 2 from wrapping before fits() sees it.
        if (!countOf(at, length, content) || length > tableOffset_ ||
            !fits(content, wide ? length * 2 : length)) {
            refuse("string out of range");
            return false;
        }
        if (!wide) {
            text.assign(reinterpret_cast<const char*>(bytes_.data() + content),
                        static_cast<std::size_t>(length));
            for (const char c : text) {
                if (c == '\0') {
                    refuse("a string holds a zero character");
                    return false;
                }
                if (static_cast<unsigned char>(c) > 0x7F) {
                    refuse("an ASCII string holds a byte above 127");
                    return false;
                }
            }
            return true;
        }
        text.reserve(static_cast<std::size_t>(length) * 2);
        for (std::uint64_t i = 0; i < length; ++i) {
            std::uint32_t unit = static_cast<std::uint32_t>(bigEndian(content + 2 * i, 2));
            if (unit == 0) {
                refuse("a string holds a zero character");
                return false;
            }
            // A low surrogate met here has no partner, because the branch below consumes the
            // second half of each valid pair.
            if (unit >= 0xDC00 && unit <= 0xDFFF) {
                refuse("a string holds an unpaired surrogate");
                return false;
            }
            if (unit >= 0xD800 && unit <= 0xDBFF) {
                // For the last unit `next` becomes 0, which fails the range test, so a high
                // surrogate at the end is refused without reading past the string.
                const std::uint32_t next =
                    i + 1 < length ? static_cast<std::uint32_t>(bigEndian(content + 2 * (i + 1), 2)) : 0;
                if (next < 0xDC00 || next > 0xDFFF) {
                    refuse("a string holds an unpaired surrogate");
                    return false;
                }
                // The pair D83D DE00 gives 10000 + F400 + 200 = 1F600 in hexadecimal. The extra
                // step of i skips the second half.
                unit = 0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00);
                ++i;
            }
            appendUtf8(text, unit);
        }
        return true;
    }

    // Writes one to four bytes depending on the value: 20AC becomes E2 82 AC. Surrogates are not
    // tested here; string() has paired or refused them before.
    static void appendUtf8(std::string& text, std::uint32_t value) {
        if (value < 0x80) {
            text.push_back(static_cast<char>(value));
        } else if (value < 0x800) {
            text.push_back(static_cast<char>(0xC0 | (value >> 6)));
            text.push_back(static_cast<char>(0x80 | (value & 0x3F)));
        } else if (value < 0x10000) {
            text.push_back(static_cast<char>(0xE0 | (value >> 12)));
            text.push_back(static_cast<char>(0x80 | ((value >> 6) & 0x3F)));
            text.push_back(static_cast<char>(0x80 | (value & 0x3F)));
        } else {
            text.push_back(static_cast<char>(0xF0 | (value >> 18)));
            text.push_back(static_cast<char>(0x80 | ((value >> 12) & 0x3F)));
            text.push_back(static_cast<char>(0x80 | ((value >> 6) & 0x3F)));
            text.push_back(static_cast<char>(0x80 | (value & 0x3F)));
        }
    }

    // Where the `count` references of a container begin (`perEntry` references an entry), checked.
    bool references(std::size_t at, unsigned perEntry, std::uint64_t& count, std::size_t& content) {
        // The limit on count comes before the product, which then cannot overflow with at most two
        // references of eight bytes an entry. A dictionary of 3 entries with 2-byte references
        // needs 12 bytes.
        if (!countOf(at, count, content) || count > tableOffset_ ||
            !fits(content, count * perEntry * refSize_)) {
            refuse("container out of range");
            return false;
        }
        return true;
    }

    std::optional<json> array(std::size_t at, int depth) {
        std::uint64_t count = 0;
        std::size_t content = 0;
        if (!references(at, 1, count, content)) {
            return std::nullopt;
        }
        // Starts as an explicit array, so one without elements stays an empty array and does not
        // turn into null.
        json items = json::array();
        for (std::uint64_t i = 0; i < count; ++i) {
            const auto ref = reference(content + static_cast<std::size_t>(i) * refSize_);
            if (!ref) {
                return refuse("reference out of range");
            }
            auto item = object(*ref, depth + 1);
            if (!item) {
                return std::nullopt;
            }
            items.push_back(std::move(*item));
        }
        return items;
    }

    std::optional<json> dictionary(std::size_t at, int depth) {
        std::uint64_t count = 0;
        std::size_t content = 0;
        if (!references(at, 2, count, content)) {
            return std::nullopt;
        }
        json entries = json::object();
        // All key references come first, then all value references in the same order. With 3
        // entries of 1 byte starting at 50, the keys are at 50 to 52 and the values at 53 to 55.
        const std::size_t valuesStart = content + static_cast<std::size_t>(count) * refSize_;
        for (std::uint64_t i = 0; i < count; ++i) {
            const auto keyRef = reference(content + static_cast<std::size_t>(i) * refSize_);
            const auto valueRef = reference(valuesStart + static_cast<std::size_t>(i) * refSize_);
            if (!keyRef || !valueRef) {
                return refuse("reference out of range");
            }
            // Keys are looked up here and not through object(), as only strings are allowed. A
            // string has no children, so the cycle and depth checks are not needed.
            const std::uint64_t keyAt = bigEndian(tableOffset_ + *keyRef * offsetSize_, offsetSize_);
            if (keyAt < kHeaderSize || keyAt >= tableOffset_ ||
                ((bytes_[keyAt] >> 4) != 0x5 && (bytes_[keyAt] >> 4) != 0x6)) {
                return refuse("a dictionary key is not a string");
            }
            // Keys bypass object(), so they are charged to the same budget here.
            if (++values_ > bytes_.size()) {
                return refuse("more values than bytes");
            }
            std::string key;
            if (!string(static_cast<std::size_t>(keyAt), key)) {
                return std::nullopt;
            }
            auto value = object(*valueRef, depth + 1);
            if (!value) {
                return std::nullopt;
            }
            // If a key occurs twice, the later entry replaces the earlier one.
            entries[std::move(key)] = std::move(*value);
        }
        return entries;
    }

    // Refers to the caller's bytes without owning them, so they must outlive the read.
    std::span<const std::uint8_t> bytes_;
    int maxDepth_;
    std::string& whyNot_;
    unsigned offsetSize_ = 1;
    unsigned refSize_ = 1;
    // Also the end of the object area, against which fits() measures.
    std::uint64_t tableOffset_ = 0;
    std::uint64_t objectCount_ = 0;
    std::uint64_t values_ = 0;
    std::vector<bool> inProgress_;
};

} // namespace

// Pass an empty `whyNot` to receive the reason, since a text already in it is not overwritten. On
// success it is left as it was.
std::optional<json> readBinaryPropertyList(std::span<const std::uint8_t> bytes, int maxDepth,
                                           std::string& whyNot) {
    return Reader(bytes, maxDepth, whyNot).read();
}

} // namespace zav
