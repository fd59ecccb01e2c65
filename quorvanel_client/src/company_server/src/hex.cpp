/*
 * Turns bytes into lowercase hexadecimal, two digits per byte, high half first: 0x3A becomes "3a".
 */
#include "company_server/hex.h"

namespace qv {

std::string hex(std::span<const std::uint8_t> bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (const std::uint8_t byte : bytes) {
        text.push_back(kDigits[byte >> 4]);
        text.push_back(kDigits[byte & 0x0F]);
    }
    return text;
}

}  // namespace qv
