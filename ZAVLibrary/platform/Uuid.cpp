/*
 * Fills 16 bytes from the kernel, stamps the version and variant bits over them and writes them
 * out as hexadecimal text.
 */
#include "platform/Uuid.h"

#include <cerrno>
#include <cstddef>
#include <sys/random.h>
#include <system_error>

namespace zav {

Uuid Uuid::random() {
    Uuid uuid;
    std::size_t filled = 0;
    // getrandom may return fewer bytes than asked for or be interrupted by a signal, so the loop
    // carries on from `filled`.
    while (filled < uuid.bytes.size()) {
        const ssize_t got = ::getrandom(uuid.bytes.data() + filled, uuid.bytes.size() - filled, 0);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw std::system_error(errno, std::generic_category(), "Cannot read random bytes");
        }
        filled += static_cast<std::size_t>(got);
    }
    // The low four bits stay random: 0xAB becomes 0x4B, so the third group of the text starts with
    // 4.
    uuid.bytes[6] = static_cast<std::uint8_t>((uuid.bytes[6] & 0x0F) | 0x40); // version 4
    uuid.bytes[8] = static_cast<std::uint8_t>((uuid.bytes[8] & 0x3F) | 0x80); // variant 10xx
    return uuid;
}

std::string Uuid::text() const {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string result;
    result.reserve(36);
    for (std::size_t index = 0; index < bytes.size(); ++index) {
        if (index == 4 || index == 6 || index == 8 || index == 10) {
            result.push_back('-');
        }
        result.push_back(kDigits[bytes[index] >> 4]);
        result.push_back(kDigits[bytes[index] & 0x0F]);
    }
    return result;
}

std::string newUuidText() {
    return Uuid::random().text();
}

} // namespace zav
