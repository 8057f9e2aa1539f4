/*
 * Computes SHA-256 digests through OpenSSL's EVP interface, piece by piece with a reusable context
 * or in one call for bytes already in memory. The context is kept started between messages:
 * construction starts it and finishing starts it again, so data can be added at once. The file
 * digest feeds blocks from a descriptor through that same incremental object, and a failure leaves
 * as an exception, not as a partial digest.
 */
#include "platform/Sha256.h"

#include <cerrno>
#include <fcntl.h>
#include <openssl/evp.h>
#include <stdexcept>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace zav {

struct Sha256::Context {
    struct Free {
        void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
    };
    std::unique_ptr<EVP_MD_CTX, Free> digest{EVP_MD_CTX_new()};

    void start() {
        // EVP_MD_CTX_new gives null when it cannot allocate; the member initializer lets that
        // pass, so it is caught here.
        if (!digest || EVP_DigestInit_ex(digest.get(), EVP_sha256(), nullptr) != 1) {
            throw std::runtime_error("SHA-256 could not be started");
        }
    }
};

Sha256::Sha256()
    : context_(std::make_unique<Context>()) {
    context_->start();
}

// Defaulted here, where Context is complete: unique_ptr cannot delete a type that is only
// declared.
Sha256::~Sha256() = default;
Sha256::Sha256(Sha256&&) noexcept = default;
Sha256& Sha256::operator=(Sha256&&) noexcept = default;

void Sha256::update(const void* data, std::size_t size) {
    // An empty piece is skipped, so a null pointer with size 0 never reaches libcrypto.
    if (size > 0 && EVP_DigestUpdate(context_->digest.get(), data, size) != 1) {
        throw std::runtime_error("SHA-256 could not take more data");
    }
}

Sha256Digest Sha256::finish() {
    Sha256Digest result{};
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context_->digest.get(), result.data(), &length) != 1 || length != result.size()) {
        throw std::runtime_error("SHA-256 could not be finished");
    }
    // A finalized context takes no more data until it is initialized again.
    context_->start();
    return result;
}

Sha256Digest sha256(std::string_view bytes) {
    Sha256Digest result{};
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), result.data(), &length, EVP_sha256(), nullptr) != 1) {
        throw std::runtime_error("SHA-256 could not be computed");
    }
    return result;
}

Sha256Digest sha256OfFile(const std::filesystem::path& path) {
    auto fail = [&path](const char* what, int code) {
        throw std::filesystem::filesystem_error(what, path, std::error_code(code, std::generic_category()));
    };
    // Opened without blocking and read only when it is a regular file: a named pipe or a device
    // would hold the caller or never end.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        fail("cannot open", errno);
    }
    // Closes the descriptor on every way out below, exceptions included.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        fail("cannot read", errno);
    }
    if (!S_ISREG(status.st_mode)) {
        fail("not a regular file", EINVAL);
    }

    Sha256 digest;
    std::vector<char> block(std::size_t{1} << 20);
    for (;;) {
        const ssize_t got = ::read(fd, block.data(), block.size());
        if (got < 0) {
            // A signal came before any byte was read, so asking again loses nothing.
            if (errno == EINTR) {
                continue;
            }
            fail("cannot read", errno);
        }
        if (got == 0) {
            return digest.finish();
        }
        // A read may return less than a full block; only the bytes it filled count.
        digest.update(block.data(), static_cast<std::size_t>(got));
    }
}

std::string hexEncodeDigest(std::span<const std::uint8_t> digest) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(digest.size() * 2);
    for (const std::uint8_t byte : digest) {
        // High half first: 0xa7 splits into 10 and 7, giving "a7".
        text.push_back(digits[byte >> 4]);
        text.push_back(digits[byte & 0x0f]);
    }
    return text;
}

} // namespace zav
