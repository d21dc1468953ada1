#pragma once

// Hexadecimal digits: percent-escapes in addresses (upper case, as RFC 3986 asks) and the
// numbers in file names and identities (lower case).

#include <cstdint>
#include <string>

namespace tarvelo {

inline char LowerHexDigit(unsigned value) {
    return "0123456789abcdef"[value & 15];
}

// The value in lower-case hexadecimal without leading zeros ("0" for 0).
inline std::string LowerHex(std::uint64_t value) {
    std::string hex;
    do {
        hex.insert(hex.begin(), LowerHexDigit(static_cast<unsigned>(value)));
        value >>= 4;
    } while (value != 0);
    return hex;
}

// Each byte as two lower-case digits.
inline std::string LowerHexBytes(const std::string& bytes) {
    std::string hex;
    for (const char byte : bytes) {
        hex += LowerHexDigit(static_cast<unsigned char>(byte) >> 4);
        hex += LowerHexDigit(static_cast<unsigned char>(byte));
    }
    return hex;
}

// "%XX" for the byte.
inline std::string PercentEscape(unsigned char byte) {
    static const char kDigits[] = "0123456789ABCDEF";
    return {'%', kDigits[byte >> 4], kDigits[byte & 15]};
}

} // namespace tarvelo
