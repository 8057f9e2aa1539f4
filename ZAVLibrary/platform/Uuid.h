#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace zav {

// A random (version 4, RFC 4122 variant) UUID. Its bytes come from the kernel's random source.
struct Uuid {
    std::array<std::uint8_t, 16> bytes{};

    // A new random UUID. Throws std::system_error when the kernel gives no random bytes.
    static Uuid random();

    // The standard text form: 36 upper-case characters in groups of 8-4-4-4-12 hexadecimal digits.
    std::string text() const;

    friend bool operator==(const Uuid&, const Uuid&) = default;
};

// The text form of a new random UUID, as used for fresh identifiers.
std::string newUuidText();

} // namespace zav
