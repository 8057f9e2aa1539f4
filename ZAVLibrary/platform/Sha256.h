#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>

// SHA-256 over bytes, in pieces, or over a file (OpenSSL's libcrypto underneath).
namespace zav {

using Sha256Digest = std::array<std::uint8_t, 32>;

// An incremental digest. One object belongs to one thread at a time; separate objects are
// independent; a moved-from object may only be assigned to or destroyed. Throws std::runtime_error only when
// libcrypto itself fails (out of memory).
class Sha256 {
public:
    Sha256();
    ~Sha256();
    Sha256(Sha256&&) noexcept;
    Sha256& operator=(Sha256&&) noexcept;

    void update(const void* data, std::size_t size);
    void update(std::string_view bytes) { update(bytes.data(), bytes.size()); }

    // The digest of everything given since construction or the last finish; the object then starts
    // over, ready for a new message.
    Sha256Digest finish();

private:
    struct Context;
    std::unique_ptr<Context> context_;
};

// The digest of `bytes`. Any thread.
Sha256Digest sha256(std::string_view bytes);

// The digest of a regular file's content, read to its end in blocks of 1 MiB (memory stays flat). Any
// thread. Throws std::filesystem::filesystem_error naming the file when it cannot be opened, is not a
// regular file (a pipe or device is never read) or a read fails: a digest always stands for the whole file.
Sha256Digest sha256OfFile(const std::filesystem::path& path);

// Two lower-case hexadecimal digits per byte, no separator: 64 characters for a SHA-256 digest.
std::string hexEncodeDigest(std::span<const std::uint8_t> digest);

} // namespace zav
