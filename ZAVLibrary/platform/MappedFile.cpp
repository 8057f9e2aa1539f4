/*
 * One object holds either a private mapping or a string copy, and `data_` and `size_` describe
 * whichever it has. `read` tries `map` first and falls back to copying, and the destructor unmaps
 * only what was mapped.
 */
#include "platform/MappedFile.h"

#include "platform/AtomicFile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zav {

std::shared_ptr<const MappedFile> MappedFile::map(const std::filesystem::path& file) {
    const int descriptor = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
        return nullptr;
    }
    std::shared_ptr<MappedFile> result;
    struct stat info {};
    // `mmap` refuses a length of zero, so an empty file gives none here and is left to the copy in
    // `read`.
    if (::fstat(descriptor, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
        const auto size = static_cast<std::size_t>(info.st_size);
        void* memory = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, descriptor, 0);
        if (memory != MAP_FAILED) {
            result.reset(new MappedFile());
            result->data_ = static_cast<const std::uint8_t*>(memory);
            result->size_ = size;
            result->mapped_ = true;
        }
    }
    ::close(descriptor); // a mapping outlives its descriptor
    return result;
}

std::shared_ptr<const MappedFile> MappedFile::read(const std::filesystem::path& file) {
    if (std::shared_ptr<const MappedFile> mapped = map(file)) {
        return mapped;
    }
    std::shared_ptr<MappedFile> result(new MappedFile());
    try {
        result->copy_ = readFile(file);
    } catch (const std::exception&) {
        return nullptr;
    }
    // Points into the object's own string, which stays valid because the object can't be copied
    // and `copy_` is not changed again.
    result->data_ = reinterpret_cast<const std::uint8_t*>(result->copy_.data());
    result->size_ = result->copy_.size();
    return result;
}

MappedFile::~MappedFile() {
    if (mapped_) {
        ::munmap(const_cast<std::uint8_t*>(data_), size_);
    }
}

} // namespace zav
