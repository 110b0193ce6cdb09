/*
 * Keeps the bytes that a build read as merged ranges, and the pointer words among them in a set of
 * their own. Read and Pointer gather these, and PutBack tests a write against both, so they have
 * to be called before the PutBack that relies on them.
 */
#include "tools/zgxhost/replay/put_back_guard.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace tolm::zgxhost {

void PutBackGuard::Read(std::uint32_t address, std::uint64_t bytes) {
    if (bytes == 0) return;
    std::uint64_t start = address;
    std::uint64_t end = start + bytes;
    // Merged with every range that it overlaps or touches.
    auto next = read_.upper_bound(start);
    // The range before may reach `start`: with [100, 108) held, 4 bytes at 108 step back to it and
    // leave [100, 112).
    if (next != read_.begin() && std::prev(next)->second >= start) --next;
    while (next != read_.end() && next->first <= end) {
        start = std::min(start, next->first);
        end = std::max(end, next->second);
        next = read_.erase(next);
    }
    read_.emplace(start, end);
}

void PutBackGuard::Pointer(std::uint32_t address) { pointers_.insert(address); }

bool PutBackGuard::InPointer(std::uint64_t address) const {
    const auto after = pointers_.upper_bound(static_cast<std::uint32_t>(std::min<std::uint64_t>(address, UINT32_MAX)));
    // The nearest pointer at or below the address reaches furthest, so it alone is asked.
    return after != pointers_.begin() && address < std::uint64_t{*std::prev(after)} + sizeof(std::uint32_t);
}

bool PutBackGuard::PutBack(std::uint32_t address, const std::uint8_t* bytes, std::size_t size) const {
    auto* into = reinterpret_cast<std::uint8_t*>(static_cast<std::uintptr_t>(address));
    const std::uint64_t end = std::uint64_t{address} + size;
    // The first range that ends past `address`: the ranges are apart, so their ends are in order.
    auto range = read_.upper_bound(address);
    if (range != read_.begin() && std::prev(range)->second > address) --range;
    const bool overlaps = range != read_.end() && range->first < end;
    const std::uint32_t last = static_cast<std::uint32_t>(std::min<std::uint64_t>(end, UINT32_MAX));
    // A pointer word that starts up to 3 bytes earlier still reaches into the write: one at 0x1000
    // covers 0x1002.
    const bool nearPointer = pointers_.lower_bound(address > 3 ? address - 3 : 0) != pointers_.lower_bound(last);
    if (!overlaps && !nearPointer) {
        std::memcpy(into, bytes, size);
        return true;
    }
    const auto read = [&](std::uint64_t at) {
        auto found = read_.upper_bound(at);
        return found != read_.begin() && at < std::prev(found)->second;
    };
    // All bytes are compared before the first is written, so a refusal leaves the memory as it
    // was.
    for (std::size_t i = 0; i < size; ++i) {
        if (!InPointer(address + i) && read(address + i) && into[i] != bytes[i]) return false;
    }
    for (std::size_t i = 0; i < size; ++i) {
        if (!InPointer(address + i)) into[i] = bytes[i];
    }
    return true;
}

}  // namespace tolm::zgxhost
