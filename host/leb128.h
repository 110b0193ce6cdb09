#pragma once
// Unsigned LEB128, as format 2.0 of the recording writes its numbers: seven bits a byte, the
// low ones first, the top bit set on every byte but the last. A 32-bit number takes 1 to 5.
#include <cstddef>
#include <cstdint>

namespace tolm::recording {

inline constexpr std::size_t kLongestLeb128 = 5;

constexpr std::size_t Leb128Size(std::uint32_t value) {
    std::size_t size = 1;
    while (value >= 0x80) {
        value >>= 7;
        ++size;
    }
    return size;
}

// Writes the number at `at`; returns the byte after it.
inline std::uint8_t* PutLeb128(std::uint8_t* at, std::uint32_t value) {
    while (value >= 0x80) {
        *at++ = static_cast<std::uint8_t>(value | 0x80);
        value >>= 7;
    }
    *at++ = static_cast<std::uint8_t>(value);
    return at;
}

}  // namespace tolm::recording
