/*
 * Maps a tensor file into memory, checks its header once, and then hands out tensors by name as
 * copies or as views into the mapping. open builds the table of entries, and find, names, read and
 * view work from that table without parsing again. Offsets in an entry count from the start of the
 * data, so each access adds dataStart_. The bytes belong to a shared Mapping, which must outlive
 * every view. Values are checked for being finite when a tensor is fetched, not when the file is
 * opened.
 */
#include "inference/Safetensors.h"

#include "inference/HalfPrecision.h"
#include "inference/ModelError.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <limits>
#include <sstream>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zav::inference {

// The file's bytes: mapped where the system allows, else read into memory.
struct SafetensorsFile::Mapping {
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    // Set only when mmap succeeded; it tells the destructor whether there is something to unmap.
    // Otherwise `data` points into `copy`.
    void* mapped = nullptr;
    std::string copy;

    Mapping() = default;
    // A copy would unmap the same range twice, or leave `data` pointing into the other object's
    // string.
    Mapping(const Mapping&) = delete;
    Mapping& operator=(const Mapping&) = delete;
    ~Mapping() {
        if (mapped != nullptr) {
            ::munmap(mapped, size);
        }
    }
};

namespace {

// Returns null when the file cannot be opened. Both ways of loading fill `data` and `size`, so
// callers need not know which was used.
std::shared_ptr<SafetensorsFile::Mapping> mapFile(const std::filesystem::path& file) {
    auto mapping = std::make_shared<SafetensorsFile::Mapping>();
    const int descriptor = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
        return nullptr;
    }
    struct stat facts {};
    // mmap refuses a length of zero, and st_size gives the length only for a regular file; the
    // rest goes to the stream below.
    if (::fstat(descriptor, &facts) == 0 && S_ISREG(facts.st_mode) && facts.st_size > 0) {
        void* address = ::mmap(nullptr, static_cast<std::size_t>(facts.st_size), PROT_READ, MAP_PRIVATE, descriptor, 0);
        if (address != MAP_FAILED) {
            // The mapping stays valid after the descriptor is closed.
            mapping->mapped = address;
            mapping->data = static_cast<const std::uint8_t*>(address);
            mapping->size = static_cast<std::size_t>(facts.st_size);
            ::close(descriptor);
            return mapping;
        }
    }
    ::close(descriptor);
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        return nullptr;
    }
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (in.bad()) {
        return nullptr;
    }
    mapping->copy = std::move(bytes).str();
    // Taken only once the string is in its final place: moving a short string afterwards could
    // move its characters and leave this pointer dangling.
    mapping->data = reinterpret_cast<const std::uint8_t*>(mapping->copy.data());
    mapping->size = mapping->copy.size();
    return mapping;
}

} // namespace

std::size_t safetensorsTypeSize(std::string_view dtype) {
    if (dtype == "F64" || dtype == "I64" || dtype == "U64") {
        return 8;
    }
    if (dtype == "F32" || dtype == "I32" || dtype == "U32") {
        return 4;
    }
    if (dtype == "F16" || dtype == "BF16" || dtype == "I16" || dtype == "U16") {
        return 2;
    }
    if (dtype == "I8" || dtype == "U8" || dtype == "BOOL" || dtype == "F8_E4M3" || dtype == "F8_E5M2") {
        return 1;
    }
    // An unknown type is no error here: open skips its size check, and read refuses it if it is
    // asked for.
    return 0;
}

SafetensorsFile::SafetensorsFile(SafetensorsFile&&) noexcept = default;
SafetensorsFile& SafetensorsFile::operator=(SafetensorsFile&&) noexcept = default;
SafetensorsFile::~SafetensorsFile() = default;

std::string SafetensorsFile::damagedSentence(const std::string& why) const {
    return damagedModelFile(path_.string(), why).message();
}

SafetensorsFile SafetensorsFile::open(const std::filesystem::path& file) {
    SafetensorsFile result;
    // Set before the first check, since damagedSentence takes the file's name from it.
    result.path_ = file;
    const auto damaged = [&](const std::string& why) { return ModelError(result.damagedSentence(why)); };
    std::shared_ptr<const Mapping> mapping = mapFile(file);
    if (!mapping) {
        throw ModelError("The model file " + file.string() + " could not be read.");
    }
    const std::uint8_t* bytes = mapping->data;
    const std::size_t size = mapping->size;
    // Also keeps `size - 8` below from wrapping round. An empty file ends here.
    if (size < 8) {
        throw damaged("too short");
    }
    std::uint64_t headerLength = 0;
    // Goes from the last byte to the first, so the first ends up lowest, whatever the byte order
    // of the machine: 10 01 00 00 00 00 00 00 (hex) gives 0x0110, or 272.
    for (int k = 7; k >= 0; --k) {
        headerLength = (headerLength << 8) | bytes[static_cast<std::size_t>(k)];
    }
    // Written as a subtraction because `8 + headerLength` could overflow for a huge length.
    if (headerLength > size - 8) {
        throw damaged("its header runs past the end");
    }
    const std::string_view header(reinterpret_cast<const char*>(bytes + 8), static_cast<std::size_t>(headerLength));
    nlohmann::json table;
    try {
        table = nlohmann::json::parse(header);
    } catch (const nlohmann::json::exception&) {
        throw damaged("its header is not readable JSON");
    }
    if (!table.is_object()) {
        throw damaged("its header is not a table of tensors");
    }
    const std::uint64_t dataLength = size - 8 - headerLength;
    for (const auto& item : table.items()) {
        const std::string& name = item.key();
        if (name == "__metadata__") {
            continue;
        }
        Entry entry;
        try {
            const nlohmann::json& described = item.value();
            entry.dtype = described.at("dtype").get<std::string>();
            entry.shape = described.at("shape").get<Tensor::Shape>();
            const auto range = described.at("data_offsets").get<std::vector<std::uint64_t>>();
            // The order of the tests matters: the size comes before the indexing, and begin <= end
            // <= dataLength makes the later subtraction and pointer arithmetic valid. The
            // ModelError thrown here is no JSON exception, so the catch below does not replace it.
            if (range.size() != 2 || range[0] > range[1] || range[1] > dataLength) {
                throw damaged("the tensor " + name + " lies outside the file");
            }
            entry.begin = range[0];
            entry.end = range[1];
        } catch (const nlohmann::json::exception&) {
            throw damaged("the entry of " + name + " is incomplete");
        }
        // Starts at 1, so a scalar with an empty shape counts as one value; an extent of 0 makes
        // the count 0.
        std::uint64_t count = 1;
        bool overflow = false;
        for (const std::int64_t extent : entry.shape) {
            if (extent < 0) {
                throw damaged("the tensor " + name + " has a negative extent");
            }
            const auto e = static_cast<std::uint64_t>(extent);
            // Dividing the limit by 8, the largest type size, leaves room for the multiplication
            // by typeSize below as well as for this one.
            if (e != 0 && count > std::numeric_limits<std::uint64_t>::max() / 8 / e) {
                overflow = true;
                count = 0;
                break;
            }
            count *= e;
        }
        const std::size_t typeSize = safetensorsTypeSize(entry.dtype);
        // F32 of shape [2, 3] must cover exactly 24 bytes. read relies on this when it copies by
        // element count without looking at the range again.
        if (typeSize != 0 && (overflow || count * typeSize != entry.end - entry.begin)) {
            throw damaged("the tensor " + name + " does not fill its bytes");
        }
        result.entries_.insert_or_assign(name, std::move(entry));
    }
    result.mapping_ = std::move(mapping);
    // A header of 272 bytes puts the data at byte 280.
    result.dataStart_ = 8 + headerLength;
    result.headerLength_ = headerLength;
    return result;
}

std::uint64_t SafetensorsFile::fileSize() const {
    return mapping_ ? mapping_->size : 0;
}

std::string_view SafetensorsFile::header() const {
    // An object that has been moved from has no mapping; fileSize gives 0 for it in the same way.
    if (!mapping_) {
        return {};
    }
    return {reinterpret_cast<const char*>(mapping_->data + 8), static_cast<std::size_t>(headerLength_)};
}

const SafetensorsFile::Entry* SafetensorsFile::find(std::string_view name) const {
    const auto found = entries_.find(name);
    return found == entries_.end() ? nullptr : &found->second;
}

std::vector<std::string> SafetensorsFile::names() const {
    std::vector<std::string> result;
    result.reserve(entries_.size());
    for (const auto& entry : entries_) {
        result.push_back(entry.first);
    }
    return result;
}

Tensor SafetensorsFile::read(std::string_view name, const Tensor::Shape& shape) const {
    const Entry* entry = find(name);
    if (entry == nullptr) {
        throw ModelError(damagedSentence("no tensor " + std::string(name)));
    }
    // Compared extent by extent: [2, 3] does not pass for [3, 2] or [6], though the counts agree.
    if (entry->shape != shape) {
        throw ModelError(damagedSentence("the tensor " + std::string(name) + " has the wrong shape"));
    }
    return read(name);
}

std::span<const float> SafetensorsFile::view(std::string_view name, const Tensor::Shape& shape, Tensor& copy) const {
    const Entry* entry = find(name);
    // read does the work for these cases: it throws for a missing tensor or a wrong shape and
    // widens the half types into `copy`.
    if (entry == nullptr || entry->shape != shape || entry->dtype != "F32") {
        copy = read(name, shape);
        return copy.values();
    }
    const std::uint8_t* source = mapping_->data + dataStart_ + entry->begin;
    // A float may not be read through a misaligned pointer. A mapping starts on a page boundary,
    // so the header length and the offset decide: data from byte 280 is aligned, from 281 it is
    // copied.
    if (reinterpret_cast<std::uintptr_t>(source) % alignof(float) != 0) {
        copy = read(name, shape);
        return copy.values();
    }
    const std::span<const float> values(reinterpret_cast<const float*>(source), Tensor::count(shape));
    // The check reads the whole tensor, so its pages are loaded here and not at first use.
    for (const float value : values) {
        if (!std::isfinite(value)) {
            throw ModelError(damagedSentence("the tensor " + std::string(name) + " holds a value that is not a number"));
        }
    }
    return values;
}

Tensor SafetensorsFile::read(std::string_view name) const {
    const Entry* entry = find(name);
    if (entry == nullptr) {
        throw ModelError(damagedSentence("no tensor " + std::string(name)));
    }
    const std::string shown(name);
    if (entry->dtype != "F32" && entry->dtype != "F16" && entry->dtype != "BF16") {
        throw ModelError(damagedSentence("the tensor " + shown + " is of type " + entry->dtype +
                                         ", not floating point"));
    }
    Tensor tensor(entry->shape);
    const std::uint8_t* source = mapping_->data + dataStart_ + entry->begin;
    float* values = tensor.data();
    const std::size_t count = tensor.size();
    if (entry->dtype == "F32") {
        // An empty tensor may have a null data pointer, which memcpy must not be given even for
        // zero bytes. memcpy also copes with a misaligned source.
        if (count > 0) {
            std::memcpy(values, source, count * sizeof(float));
        }
    } else {
        const bool brain = entry->dtype == "BF16";
        for (std::size_t i = 0; i < count; ++i) {
            // Joins two bytes, low one first, which needs no alignment: 80 3F (hex) gives 0x3F80.
            const auto bits = static_cast<std::uint16_t>(source[2 * i] | (source[2 * i + 1] << 8));
            if (brain) {
                // BF16 is the upper half of a single-precision float, so shifting is exact: 0x3F80
                // becomes 0x3F800000, which is 1.0.
                const std::uint32_t wide = static_cast<std::uint32_t>(bits) << 16;
                std::memcpy(values + i, &wide, sizeof(float));
            } else {
                values[i] = widenHalf(bits);
            }
        }
    }
    // Runs after widening, so one test covers the three types; infinities are refused as well as
    // NaN.
    for (std::size_t i = 0; i < count; ++i) {
        if (!std::isfinite(values[i])) {
            throw ModelError(damagedSentence("the tensor " + shown + " holds a value that is not a number"));
        }
    }
    return tensor;
}

} // namespace zav::inference
