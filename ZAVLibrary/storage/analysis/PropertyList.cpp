/*
 * Converts property lists to JSON values and JSON values to binary property lists. Input starting
 * with "bplist" goes to readBinaryPropertyList; other input is parsed by libplist as XML, and
 * toJSON copies the resulting tree into JSON. Writing takes two passes in BinaryWriter: collect
 * numbers the values and records the references between them, then serialize emits the numbered
 * objects, after which write adds the offset table and trailer. utf16Of serves both directions, as
 * the UTF-8 check when reading XML and as the encoder when writing. Failure is an empty optional
 * throughout, and the reading side also carries a reason, which parsePropertyList logs.
 */
#include "storage/analysis/PropertyList.h"

#include "platform/AtomicFile.h"
#include "platform/SystemLog.h"
#include "storage/analysis/BinaryPropertyListReader.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <plist/plist.h>
#include <string>
#include <string_view>
#include <unordered_map>

namespace zav {
namespace {

using nlohmann::json;

// Deeper nesting than this is no property list of ours; refusing it keeps the conversion's stack small.
constexpr int kMaxDepth = 256;

// Frees a whole libplist tree through its root. plist_t is a plain void pointer, hence the
// unique_ptr over void; nodes reached from the root must not get a handle of their own, or they
// would be freed twice.
struct PlistDeleter {
    void operator()(void* node) const { plist_free(static_cast<plist_t>(node)); }
};
using PlistHandle = std::unique_ptr<void, PlistDeleter>;

// For blocks that libplist allocates and leaves to the caller: copied key texts and the array and
// dictionary iterators. They come from malloc, so delete would be wrong for them.
struct MallocDeleter {
    void operator()(void* memory) const { std::free(memory); }
};
using MallocText = std::unique_ptr<char, MallocDeleter>;

// Declared ahead because toJSON calls it, while its definition rests on utf16Of further down.
bool isUtf8(std::string_view text);

// The XML form as libplist parsed it. Strings are taken with their stated length and refused when that
// differs from their C length (libplist asserts on such a string when asked for its value); keys can no
// longer hold a zero byte here, since XML text holding one is refused before parsing.
std::optional<json> toJSON(plist_t node, int depth, std::string& whyNot) {
    // The root has depth 0, so a value at depth 256 still passes and one at 257 is refused. A
    // refusal at any level unwinds through every caller and discards the whole result, with whyNot
    // set where it began.
    if (depth > kMaxDepth) {
        whyNot = "nested too deeply";
        return std::nullopt;
    }
    switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
        std::uint8_t value = 0;
        plist_get_bool_val(node, &value);
        return json(value != 0);
    }
    case PLIST_UINT: {
        // Negative integers are stored as 8-byte two's complement.
        std::uint64_t value = 0;
        plist_get_uint_val(node, &value);
        // Keeps the bits and changes only their reading: eight bytes of 0xFF become −1.
        return json(std::bit_cast<std::int64_t>(value));
    }
    case PLIST_REAL: {
        double value = 0;
        plist_get_real_val(node, &value);
        return json(value);
    }
    case PLIST_STRING: {
        std::uint64_t length = 0;
        // This pointer belongs to the node, unlike the key text below, so it must not be freed;
        // the JSON string made from it is a copy that outlives the tree.
        const char* raw = plist_get_string_ptr(node, &length);
        if (raw == nullptr) {
            return json(std::string());
        }
        const std::string_view text(raw, static_cast<std::size_t>(length));
        if (text.find('\0') != std::string_view::npos || std::strlen(raw) != length) {
            whyNot = "a string holds a zero character";
            return std::nullopt;
        }
        if (!isUtf8(text)) {
            whyNot = "a string is not UTF-8";
            return std::nullopt;
        }
        return json(std::string(text));
    }
    case PLIST_DATA: {
        std::uint64_t length = 0;
        const char* raw = plist_get_data_ptr(node, &length);
        const auto* begin = reinterpret_cast<const std::uint8_t*>(raw);
        // A node without bytes becomes an empty binary value, which avoids building a range from a
        // null pointer.
        return json::binary(raw != nullptr ? std::vector<std::uint8_t>(begin, begin + length)
                                           : std::vector<std::uint8_t>{});
    }
    case PLIST_ARRAY: {
        json array = json::array();
        const std::uint32_t size = plist_array_get_size(node);
        plist_array_iter iterator = nullptr;
        plist_array_new_iter(node, &iterator);
        // Owned from here on, so that the early return inside the loop releases the iterator too.
        // The cast to char only fits the shared handle type; the block is never read as text.
        const MallocText iteratorMemory(static_cast<char*>(iterator));
        for (std::uint32_t i = 0; i < size; ++i) {
            plist_t item = nullptr;
            plist_array_next_item(node, iterator, &item);
            if (item == nullptr) {
                break;
            }
            auto value = toJSON(item, depth + 1, whyNot);
            if (!value) {
                return std::nullopt;
            }
            array.push_back(std::move(*value));
        }
        return array;
    }
    case PLIST_DICT: {
        json object = json::object();
        plist_dict_iter iterator = nullptr;
        plist_dict_new_iter(node, &iterator);
        const MallocText iteratorMemory(static_cast<char*>(iterator));
        while (true) {
            plist_t item = nullptr;
            // The key argument is left null, and the key is fetched from the item instead. A null
            // item is the sole end signal, which is why the loop has no count.
            plist_dict_next_item(node, iterator, nullptr, &item);
            if (item == nullptr) {
                break;
            }
            char* rawKey = nullptr;
            plist_get_key_val(plist_dict_item_get_key(item), &rawKey);
            const MallocText key(rawKey);
            const std::string keyText(rawKey != nullptr ? rawKey : "");
            if (!isUtf8(keyText)) {
                whyNot = "a key is not UTF-8";
                return std::nullopt;
            }
            auto value = toJSON(item, depth + 1, whyNot);
            if (!value) {
                return std::nullopt;
            }
            object[keyText] = std::move(*value);
        }
        return object;
    }
    default:
        // Node types without a case above, such as dates, become null and do not fail the list.
        // BinaryWriter refuses null, so a value holding one cannot be written back.
        return json(nullptr);
    }
}

// ---- The binary writer ---------------------------------------------------------------------------------

// UTF-16 code units of UTF-8 text; none when the text is not UTF-8.
std::optional<std::u16string> utf16Of(std::string_view text) {
    std::u16string units;
    // Enough for any input: sequences of one to three bytes give one unit, and four bytes give
    // two.
    units.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::uint32_t value = 0;
        std::size_t length = 0;
        // The lead byte's high bits tell the sequence length, and its remaining bits start the
        // value. A continuation byte (0x80 to 0xBF) or 0xF8 and above cannot lead, so it ends in
        // the refusal.
        if (lead < 0x80) {
            value = lead;
            length = 1;
        } else if ((lead & 0xE0) == 0xC0) {
            value = lead & 0x1Fu;
            length = 2;
        } else if ((lead & 0xF0) == 0xE0) {
            value = lead & 0x0Fu;
            length = 3;
        } else if ((lead & 0xF8) == 0xF0) {
            value = lead & 0x07u;
            length = 4;
        } else {
            return std::nullopt;
        }
        // Must precede the loop, which reads length − 1 further bytes without checking the end of
        // the text.
        if (i + length > text.size()) {
            return std::nullopt;
        }
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) {
                return std::nullopt;
            }
            // Each continuation byte adds six bits. For E2 82 AC the value goes from 0x2 to 0x82
            // to 0x20AC, the euro sign.
            value = (value << 6) | (next & 0x3Fu);
        }
        // A value spelled with more bytes than it needs is not valid UTF-8: C0 80 would decode to
        // 0, which takes one byte. Surrogate values are refused below because UTF-16 reserves them
        // for pairs.
        const bool overlong = (length == 2 && value < 0x80) || (length == 3 && value < 0x800) ||
                              (length == 4 && value < 0x10000);
        if (overlong || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
            return std::nullopt;
        }
        if (value >= 0x10000) {
            // Splits the 20 bits left after the subtraction into two halves of ten. U+1F600 leaves
            // 0xF600, giving 0xD83D and 0xDE00.
            value -= 0x10000;
            units.push_back(static_cast<char16_t>(0xD800 + (value >> 10)));
            units.push_back(static_cast<char16_t>(0xDC00 + (value & 0x3FF)));
        } else {
            units.push_back(static_cast<char16_t>(value));
        }
        i += length;
    }
    return units;
}

// Holds the state of one write. The objects point into the JSON tree instead of copying it, so the
// tree must stay alive and unchanged until write returns. An instance serves one call, since write
// neither clears the collected objects nor keeps its output.
class BinaryWriter {
public:
    std::optional<std::vector<std::uint8_t>> write(const json& top) {
        if (!collect(top, 0)) {
            return std::nullopt;
        }
        const std::uint64_t count = objects_.size();
        // The width must be known before the first container is serialized. A successful collect
        // leaves at least one object, so the subtraction cannot wrap. With 256 objects the largest
        // index is 255 and references take one byte; with 257 they take two.
        refSize_ = bytesFor(count - 1);
        out_.assign({'b', 'p', 'l', 'i', 's', 't', '0', '0'});
        std::vector<std::uint64_t> offsets;
        offsets.reserve(objects_.size());
        for (const Object& object : objects_) {
            offsets.push_back(out_.size());
            if (!serialize(object)) {
                return std::nullopt;
            }
        }
        const std::uint64_t tableOffset = out_.size();
        // Every object starts before the table, so a width that holds the table's own position
        // holds all offsets. For a lone true, the object sits at offset 8 and the table at 9:
        // one-byte offsets, and 42 bytes in all with the trailer.
        const unsigned offsetSize = bytesFor(tableOffset);
        for (const std::uint64_t offset : offsets) {
            appendBigEndian(offset, offsetSize);
        }
        // The trailer is always 32 bytes and closes the file, because readers locate it from the
        // end: six zero bytes, the two widths, then three 8-byte numbers.
        out_.insert(out_.end(), 6, 0);
        out_.push_back(static_cast<std::uint8_t>(offsetSize));
        out_.push_back(static_cast<std::uint8_t>(refSize_));
        appendBigEndian(count, 8);
        // The index of the top object, which is 0 because collect numbers a container before its
        // children and starts at the top.
        appendBigEndian(0, 8);
        appendBigEndian(tableOffset, 8);
        return std::move(out_);
    }

private:
    // One object of the file: a value of the tree, or a dictionary key (`key` set).
    struct Object {
        const json* node = nullptr;
        const std::string* key = nullptr;
        std::size_t firstRef = 0; // containers: their references in `refs_`
        std::size_t refCount = 0;
    };

    static unsigned bytesFor(std::uint64_t largest) {
        if (largest <= 0xFF) {
            return 1;
        }
        if (largest <= 0xFFFF) {
            return 2;
        }
        if (largest <= 0xFFFFFFFFu) {
            return 4;
        }
        return 8;
    }

    // Gives equal texts one shared object, whether they occur as keys or as values. In {"a":"a"}
    // the dictionary is object 0 and the text object 1, so the dictionary's references are 1 and
    // 1. Either pointer, node or key, leads serialize to the same bytes.
    std::uint64_t stringObject(const std::string& text, const json* node, const std::string* key) {
        if (const auto found = strings_.find(text); found != strings_.end()) {
            return found->second;
        }
        const std::uint64_t index = objects_.size();
        objects_.push_back({node, key, 0, 0});
        strings_.emplace(text, index);
        return index;
    }

    // Numbers the objects depth-first (a container before its children); false for what a property
    // list cannot hold.
    std::optional<std::uint64_t> collect(const json& node, int depth) {
        if (depth > kMaxDepth) {
            return std::nullopt;
        }
        switch (node.type()) {
        case json::value_t::null:
        case json::value_t::discarded:
            return std::nullopt;
        case json::value_t::string:
            return stringObject(node.get_ref<const std::string&>(), &node, nullptr);
        case json::value_t::array:
        case json::value_t::object: {
            // Kept as an index, since collecting the children grows objects_ and may move its
            // elements.
            const std::size_t index = objects_.size();
            objects_.push_back({&node, nullptr, 0, 0});
            std::vector<std::uint64_t> children;
            if (node.is_object()) {
                children.reserve(node.size() * 2);
                // The format lists all key references first and then all value references. Both
                // loops walk the same unchanged map, so the key and value at equal positions
                // belong together.
                for (const auto& [key, value] : node.get_ref<const json::object_t&>()) {
                    children.push_back(stringObject(key, nullptr, &key));
                }
                for (const auto& [key, value] : node.get_ref<const json::object_t&>()) {
                    const auto child = collect(value, depth + 1);
                    if (!child) {
                        return std::nullopt;
                    }
                    children.push_back(*child);
                }
            } else {
                children.reserve(node.size());
                for (const json& value : node) {
                    const auto child = collect(value, depth + 1);
                    if (!child) {
                        return std::nullopt;
                    }
                    children.push_back(*child);
                }
            }
            // Appended only once all children are done, because nested containers append their own
            // references meanwhile and each container needs an unbroken run. For [[true]] the
            // inner array takes position 0 and the outer one position 1.
            objects_[index].firstRef = refs_.size();
            objects_[index].refCount = children.size();
            refs_.insert(refs_.end(), children.begin(), children.end());
            return index;
        }
        // Booleans, numbers and binary data are not shared: each occurrence becomes an object of
        // its own.
        default: {
            const std::uint64_t index = objects_.size();
            objects_.push_back({&node, nullptr, 0, 0});
            return index;
        }
        }
    }

    void appendBigEndian(std::uint64_t value, unsigned bytes) {
        // Tests before it decrements, so the unsigned counter ends at zero without running another
        // round. 0x1234 in two bytes gives 12, then 34.
        for (unsigned i = bytes; i-- > 0;) {
            out_.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
        }
    }

    // A marker with a length: in its low nibble when below 15, else 0xF and an integer object after it.
    void appendMarker(std::uint8_t kind, std::uint64_t length) {
        // A string of 14 ASCII characters starts with 5E; one of 15 starts with 5F 10 0F, where 10
        // 0F is the length as an integer object.
        if (length < 15) {
            out_.push_back(static_cast<std::uint8_t>(kind | length));
            return;
        }
        out_.push_back(static_cast<std::uint8_t>(kind | 0x0F));
        appendInteger(length);
    }

    // Takes the shortest of the four widths. Readers treat the one, two and four byte forms as
    // unsigned and the eight byte form as signed, so callers pass nothing above the signed 64-bit
    // maximum, and negative numbers bypass this method.
    void appendInteger(std::uint64_t value) {
        if (value <= 0xFF) {
            out_.push_back(0x10);
            appendBigEndian(value, 1);
        } else if (value <= 0xFFFF) {
            out_.push_back(0x11);
            appendBigEndian(value, 2);
        } else if (value <= 0xFFFFFFFFu) {
            out_.push_back(0x12);
            appendBigEndian(value, 4);
        } else {
            out_.push_back(0x13);
            appendBigEndian(value, 8);
        }
    }

    bool appendString(const std::string& text) {
        const bool ascii = std::all_of(text.begin(), text.end(),
                                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
        if (ascii) {
            appendMarker(0x50, text.size());
            out_.insert(out_.end(), text.begin(), text.end());
            return true;
        }
        const auto units = utf16Of(text);
        if (!units) {
            return false;
        }
        // The length counts UTF-16 units, not bytes: "é" becomes 61 00 E9. A character outside the
        // basic plane counts as two.
        appendMarker(0x60, units->size());
        for (const char16_t unit : *units) {
            appendBigEndian(unit, 2);
        }
        return true;
    }

    // Appends one object at the current end of the output, whose position write has just noted.
    // Since collect has already refused null, a false result comes from text that is not UTF-8;
    // write then gives up the partial output.
    bool serialize(const Object& object) {
        if (object.key != nullptr) {
            return appendString(*object.key);
        }
        const json& node = *object.node;
        switch (node.type()) {
        case json::value_t::boolean:
            out_.push_back(node.get<bool>() ? 0x09 : 0x08);
            return true;
        case json::value_t::number_integer: {
            const std::int64_t value = node.get<std::int64_t>();
            if (value < 0) {
                out_.push_back(0x13);
                appendBigEndian(static_cast<std::uint64_t>(value), 8);
            } else {
                appendInteger(static_cast<std::uint64_t>(value));
            }
            return true;
        }
        case json::value_t::number_unsigned: {
            const std::uint64_t value = node.get<std::uint64_t>();
            if (value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
                out_.push_back(0x14); // 16 bytes, so that readers do not take it for a negative number
                appendBigEndian(0, 8);
                appendBigEndian(value, 8);
            } else {
                appendInteger(value);
            }
            return true;
        }
        case json::value_t::number_float:
            out_.push_back(0x23);
            appendBigEndian(std::bit_cast<std::uint64_t>(node.get<double>()), 8);
            return true;
        case json::value_t::binary: {
            const auto& bytes = node.get_binary();
            appendMarker(0x40, bytes.size());
            out_.insert(out_.end(), bytes.begin(), bytes.end());
            return true;
        }
        case json::value_t::string:
            return appendString(node.get_ref<const std::string&>());
        case json::value_t::array:
        case json::value_t::object: {
            // refCount covers keys and values, while the marker states pairs: a dictionary of
            // three entries says 3 and is followed by six references.
            const std::uint64_t entries = node.is_object() ? object.refCount / 2 : object.refCount;
            appendMarker(node.is_object() ? 0xD0 : 0xA0, entries);
            for (std::size_t i = 0; i < object.refCount; ++i) {
                appendBigEndian(refs_[object.firstRef + i], refSize_);
            }
            return true;
        }
        default:
            return false;
        }
    }

    std::vector<Object> objects_;
    // The references of all containers in one list; each container finds its run by firstRef and
    // refCount.
    std::vector<std::uint64_t> refs_;
    // The views look into the strings and keys of the JSON tree, not into copies.
    std::unordered_map<std::string_view, std::uint64_t> strings_;
    std::vector<std::uint8_t> out_;
    unsigned refSize_ = 1;
};

// Runs the full conversion and drops the result, so the text toJSON accepts is exactly the text
// appendString can encode.
bool isUtf8(std::string_view text) {
    return utf16Of(text).has_value();
}

std::optional<json> readPropertyList(std::span<const std::uint8_t> bytes, std::string& whyNot) {
    // The upper bound comes from plist_from_xml, which takes the length as 32 bits; without it the
    // cast below would cut the size short.
    if (bytes.empty() || bytes.size() > std::numeric_limits<std::uint32_t>::max()) {
        whyNot = bytes.empty() ? "no bytes" : "too large";
        return std::nullopt;
    }
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    // Has to come before the search for zero bytes, which are ordinary content in the binary form.
    if (text.starts_with("bplist")) {
        return readBinaryPropertyList(bytes, kMaxDepth, whyNot);
    }
    // XML text never holds a zero byte; libplist would keep it inside a string and then abort on it.
    if (text.find('\0') != std::string_view::npos) {
        whyNot = "a zero byte in XML text";
        return std::nullopt;
    }
    plist_t raw = nullptr;
    plist_from_xml(text.data(), static_cast<std::uint32_t>(text.size()), &raw);
    // Takes ownership before the check; a null pointer is fine here, as unique_ptr does not call
    // its deleter for one. The tree is freed only after toJSON has built its result.
    const PlistHandle root(raw);
    if (raw == nullptr) {
        whyNot = "not readable as XML";
        return std::nullopt;
    }
    return toJSON(raw, 0, whyNot);
}

} // namespace

std::optional<json> parsePropertyList(std::span<const std::uint8_t> bytes) {
    std::string whyNot;
    std::optional<json> value = readPropertyList(bytes, whyNot);
    if (!value) {
        systemLog(LogCategory::diagnostics, LogLevel::notice, "no property list: " + whyNot);
    }
    return value;
}

std::optional<std::vector<std::uint8_t>> binaryPropertyList(const json& value) {
    // A fresh writer for each call, as its collected state is good for one value only.
    return BinaryWriter().write(value);
}

std::optional<nlohmann::json> readPropertyListFile(const std::filesystem::path& file, std::uintmax_t largest) {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(file, error);
    // Checked before reading, so that an oversized file is never loaded. A missing file lands here
    // too through the error code, while an empty one passes and is refused by the parser as "no
    // bytes".
    if (error || size > largest) {
        return std::nullopt;
    }
    std::string bytes;
    try {
        bytes = readFile(file);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    return parsePropertyList({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
}

} // namespace zav
