#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>

namespace zav {

// A read-only view of a whole regular file, shared by whoever keeps pointers into it: memory-mapped, or
// (with `read`) copied into memory where the system cannot map it.
class MappedFile {
public:
    // The file mapped; none when it cannot be opened, is not a regular file, is empty or cannot be mapped.
    static std::shared_ptr<const MappedFile> map(const std::filesystem::path& file);

    // The file mapped where the system allows, else read into memory; none when it cannot be read.
    // An empty file gives an empty view.
    static std::shared_ptr<const MappedFile> read(const std::filesystem::path& file);

    std::span<const std::uint8_t> bytes() const { return {data_, size_}; }
    bool isMapped() const { return mapped_; }

    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

private:
    MappedFile() = default;

    const std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
    bool mapped_ = false;
    std::string copy_;
};

} // namespace zav
