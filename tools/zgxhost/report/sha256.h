#pragma once
// SHA-256, so that a report names the exact module file it ran against. One implementation
// for both flavours: their reports cannot disagree about the same file, and a -static
// Windows program needs no crypto library for it.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace tolm::zgxhost {

class Sha256 {
public:
    Sha256();
    void Update(const void* data, std::size_t size);
    // The digest as 64 lowercase hex digits. Ends the hash: call once.
    std::string HexDigest();

private:
    void Compress(const std::uint8_t* block);

    std::array<std::uint32_t, 8> state_;
    std::array<std::uint8_t, 64> pending_{};
    std::size_t pendingSize_ = 0;
    std::uint64_t totalBytes_ = 0;
};

}  // namespace tolm::zgxhost
