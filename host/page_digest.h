#pragma once
// The digest that a recording keeps of each page of a large written item in place of its bytes
// (host/recording_format.md, "written digest"): MurmurHash3 x86_128 with seed 0, its low 64
// bits (h1, then h2 above it). Public, fast, and of 32-bit words only, so that the 32-bit
// recorder pays little for it; the recorder and the replay both digest with this one.
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace tolm::recording {

inline constexpr std::uint32_t kDigestPageBytes = 4096;
// A written item at least this long is kept as its pages' digests.
inline constexpr std::uint32_t kDigestFromBytes = 64 * 1024;

constexpr std::uint32_t DigestPages(std::uint32_t bytes) { return (bytes + kDigestPageBytes - 1) / kDigestPageBytes; }

namespace digest_detail {
constexpr std::uint32_t Rotate(std::uint32_t x, int r) { return (x << r) | (x >> (32 - r)); }
constexpr std::uint32_t Mix(std::uint32_t h) {
    h ^= h >> 16;
    h *= 0x85ebca6bu;
    h ^= h >> 13;
    h *= 0xc2b2ae35u;
    h ^= h >> 16;
    return h;
}
}  // namespace digest_detail

inline std::uint64_t PageDigest(const void* bytes, std::size_t size) {
    using digest_detail::Rotate;
    constexpr std::uint32_t c1 = 0x239b961bu, c2 = 0xab0e9789u, c3 = 0x38b34ae5u, c4 = 0xa1e38b93u;
    const auto* data = static_cast<const std::uint8_t*>(bytes);
    std::uint32_t h1 = 0, h2 = 0, h3 = 0, h4 = 0;
    const std::size_t blocks = size / 16;
    for (std::size_t i = 0; i < blocks; ++i) {
        std::uint32_t k[4];
        std::memcpy(k, data + 16 * i, sizeof k);
        h1 ^= Rotate(k[0] * c1, 15) * c2;
        h1 = (Rotate(h1, 19) + h2) * 5 + 0x561ccd1bu;
        h2 ^= Rotate(k[1] * c2, 16) * c3;
        h2 = (Rotate(h2, 17) + h3) * 5 + 0x0bcaa747u;
        h3 ^= Rotate(k[2] * c3, 17) * c4;
        h3 = (Rotate(h3, 15) + h4) * 5 + 0x96cd1c35u;
        h4 ^= Rotate(k[3] * c4, 18) * c1;
        h4 = (Rotate(h4, 13) + h1) * 5 + 0x32ac3b17u;
    }
    // The tail's bytes, little-endian into four words, each word mixed when it has any.
    const std::uint8_t* tail = data + 16 * blocks;
    const std::size_t left = size % 16;
    std::uint32_t k[4] = {};
    for (std::size_t i = 0; i < left; ++i) k[i / 4] |= std::uint32_t{tail[i]} << (8 * (i % 4));
    if (left > 12) h4 ^= Rotate(k[3] * c4, 18) * c1;
    if (left > 8) h3 ^= Rotate(k[2] * c3, 17) * c4;
    if (left > 4) h2 ^= Rotate(k[1] * c2, 16) * c3;
    if (left > 0) h1 ^= Rotate(k[0] * c1, 15) * c2;
    const auto length = static_cast<std::uint32_t>(size);
    h1 ^= length;
    h2 ^= length;
    h3 ^= length;
    h4 ^= length;
    h1 += h2 + h3 + h4;
    h2 += h1;
    h3 += h1;
    h4 += h1;
    h1 = digest_detail::Mix(h1);
    h2 = digest_detail::Mix(h2);
    h3 = digest_detail::Mix(h3);
    h4 = digest_detail::Mix(h4);
    h1 += h2 + h3 + h4;
    h2 += h1;
    return std::uint64_t{h2} << 32 | h1;
}

}  // namespace tolm::recording
