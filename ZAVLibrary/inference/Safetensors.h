#pragma once

#include "inference/Tensor.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zav::inference {

// A safetensors file: an 8-byte little-endian header length, a JSON header (each tensor's dtype, shape and
// byte range) and the data. Opening checks the whole header before any tensor is read: every range lies in
// the file and every tensor of a known dtype fills its bytes exactly. The file stays mapped while this
// object lives; a tensor read is a copy in single precision.
class SafetensorsFile {
public:
    struct Entry {
        std::string dtype; // "F32", "F16", "BF16", "I64", …
        Tensor::Shape shape;
        std::uint64_t begin = 0; // byte range within the data
        std::uint64_t end = 0;
    };

    // Throws ModelError naming the file when it cannot be read or its header is damaged.
    static SafetensorsFile open(const std::filesystem::path& file);

    const std::filesystem::path& path() const { return path_; }
    std::uint64_t fileSize() const;
    // The JSON header as it stands in the file.
    std::string_view header() const;

    // The entry of `name`, or none.
    const Entry* find(std::string_view name) const;
    // Every tensor's name (the header's "__metadata__" left out), in name order.
    std::vector<std::string> names() const;

    // The tensor `name` in single precision (F32 as it is, F16 and BF16 widened). Throws ModelError naming
    // the file when it is missing, of another dtype, of another shape than `shape` (when given), or holds a
    // value that is not a finite number.
    Tensor read(std::string_view name) const;
    Tensor read(std::string_view name, const Tensor::Shape& shape) const;
    // The same values without a copy where the file holds them in single precision, aligned: a view of
    // the mapping, valid while this object lives; otherwise `read`'s copy, kept in `copy`. The checks are
    // `read`'s. Loading through views keeps a model's weights from passing through the heap twice.
    std::span<const float> view(std::string_view name, const Tensor::Shape& shape, Tensor& copy) const;

    // "The model file <this file> is damaged (<why>)."
    std::string damagedSentence(const std::string& why) const;

    SafetensorsFile(SafetensorsFile&&) noexcept;
    SafetensorsFile& operator=(SafetensorsFile&&) noexcept;
    ~SafetensorsFile();

    // The file's bytes, mapped or copied.
    struct Mapping;

private:
    SafetensorsFile() = default;

    std::filesystem::path path_;
    std::shared_ptr<const Mapping> mapping_;
    std::uint64_t dataStart_ = 0;
    std::uint64_t headerLength_ = 0;
    std::map<std::string, Entry, std::less<>> entries_;
};

// Bytes per value of a dtype of the safetensors format; 0 for one it does not name.
std::size_t safetensorsTypeSize(std::string_view dtype);

} // namespace zav::inference
