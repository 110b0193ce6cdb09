/*
 * Keeps the two-way mapping between the identities in a recording and the addresses that stand for
 * them in this process. Host blocks are made on first use by AddressOf and grown by AtLeast, while
 * the module's own records come in through Bind; ValueAt goes the other way, from an address to an
 * identity. The maps live_ and identityAt_ mirror each other and have to change together, along
 * with the one-entry cache in lastKey_ and lastAddress_. Sizes and growth are held to a bound
 * taken from the recording's size.
 */
#include "tools/zgxhost/replay/replay_identities.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "tools/zgxhost/failure/failure.h"
#include "tools/zgxhost/replay/replay_checks.h"
#include "tools/zgxhost/session/host_heap.h"

namespace tolm::zgxhost {

using namespace recording;

ReplayIdentities::ReplayIdentities(const Recording& recording)
    : ReplayIdentities(HostBlockSizes(recording), recording.fileBytes) {}

ReplayIdentities::ReplayIdentities(std::map<std::uint64_t, std::size_t> hostBlockSizes, std::uint64_t fileBytes)
    : hostBytes_(std::move(hostBlockSizes)), hostBound_(HostMemoryBound(fileBytes)) {
    // All recorded sizes count from the start, made or not, so HostBytesLeft speaks only of growth
    // beyond them.
    for (const auto& [key, bytes] : hostBytes_) hostTotal_ += bytes;
}

ReplayIdentities::~ReplayIdentities() {
    // Only blocks made here are in owned_; records that the module handed out are not this
    // object's to free.
    for (std::uint32_t block : owned_) FreeHostBlock(reinterpret_cast<void*>(static_cast<std::uintptr_t>(block)));
}

std::uint32_t ReplayIdentities::AddressOf(const Value& value) {
    // A number stands for itself and is carried in the ordinal.
    if (value.kind == static_cast<std::uint32_t>(ValueKind::Number)) return value.ordinal;
    if (!IsIdentity(value)) return 0;
    // Bindings are kept for offset 0, so the offset is added back: a base of 0x5000 and an offset
    // of 8 give 0x5008.
    if (const std::optional<std::uint32_t> live = Live(IdentityKey(value))) return *live + value.offset;
    if (value.kind != static_cast<std::uint32_t>(ValueKind::HostBlock)) return 0;
    // Never smaller than a word and a few, so that a host block the module frees is a
    // real block of the process heap.
    const std::size_t bytes = std::max<std::size_t>(hostBytes_[IdentityKey(value)], 16);
    void* block = AllocateHostBlock(bytes);
    if (block == nullptr) throw ToolError("zgxhost ran out of memory rebuilding the host's records");
    // Zeroed, so that fields which the recording never fills read the same on each run.
    std::memset(block, 0, bytes);
    owned_.insert(Word(block));
    Bind({value.kind, value.ordinal, 0}, Word(block));
    return Word(block) + value.offset;
}

std::size_t ReplayIdentities::HostBytes(const Value& value) const {
    const auto found = hostBytes_.find(IdentityKey(value));
    return std::max<std::size_t>(found == hostBytes_.end() ? 0 : found->second, 16);
}

bool ReplayIdentities::Bound(const Value& value) const { return Live(IdentityKey(value)).has_value(); }

std::optional<std::uint32_t> ReplayIdentities::Find(std::uint64_t key) const {
    const auto found = live_.find(key);
    if (found == live_.end()) return std::nullopt;
    // Only a hit is remembered; a miss leaves the earlier entry, which is still true.
    lastKey_ = key;
    lastAddress_ = found->second;
    return found->second;
}

// Growth moves the block, so an address that AddressOf gave for it before is stale afterwards.
std::uint32_t ReplayIdentities::AtLeast(const Value& value, std::size_t bytes) {
    const Value base{value.kind, value.ordinal, 0};
    const std::uint32_t at = AddressOf(base);
    std::size_t& size = hostBytes_[IdentityKey(base)];
    if (std::max<std::size_t>(size, 16) >= bytes) return at;
    // Only the growth counts: from 10 recorded bytes to 40 takes 30 from what is left.
    if (bytes - size > HostBytesLeft()) throw ToolError("zgxhost grew a host block past the recording's bound");
    hostTotal_ += bytes - size;
    void* block = AllocateHostBlock(bytes);
    if (block == nullptr) throw ToolError("zgxhost ran out of memory rebuilding the host's mesh");
    std::memset(block, 0, bytes);
    // Copies the old block's real length, which is 16 when the recorded size is less. It fits,
    // since `bytes` is above that here.
    std::memcpy(block, reinterpret_cast<const void*>(static_cast<std::uintptr_t>(at)),
                std::max<std::size_t>(size, 16));
    size = bytes;
    // The old address is dropped from both records before it is freed, so that neither ValueAt nor
    // the destructor meets it again.
    identityAt_.erase(at);
    owned_.erase(at);
    FreeHostBlock(reinterpret_cast<void*>(static_cast<std::uintptr_t>(at)));
    owned_.insert(Word(block));
    Bind(base, Word(block));
    return Word(block);
}

void ReplayIdentities::Bind(const Value& value, std::uint32_t address) {
    const std::uint64_t key = IdentityKey(value);
    live_[key] = address - value.offset;
    // Without this, Live would go on giving the old address of a block that has just moved.
    if (key == lastKey_) lastAddress_ = address - value.offset;
    identityAt_[address - value.offset] = key;
}

Value ReplayIdentities::ValueAt(std::uint32_t address) const {
    if (address == 0) return {static_cast<std::uint32_t>(ValueKind::Null), 0, 0};
    // The first base above the address, so the one before it is the nearest at or below. For a
    // 32-byte host block at 0x1000, 0x1010 is found at offset 16, but 0x1020 is already outside
    // and unknown.
    auto after = identityAt_.upper_bound(address);
    if (after != identityAt_.begin()) {
        --after;
        const std::uint32_t offset = address - after->first;
        const auto kind = static_cast<std::uint32_t>(after->second >> 32);
        const auto size = hostBytes_.find(after->second);
        const std::size_t reach = size == hostBytes_.end() ? 1 : std::max<std::size_t>(size->second, 16);
        if (offset == 0 || (kind == static_cast<std::uint32_t>(ValueKind::HostBlock) && offset < reach)) {
            // The key holds the kind in its upper 32 bits and the ordinal in its lower, which the
            // cast keeps.
            return {kind, static_cast<std::uint32_t>(after->second), offset};
        }
    }
    return {kUnknownAddress, address, 0};
}

// Frees nothing itself: it ends the claim on the address, so that the destructor does not free the
// block a second time.
void ReplayIdentities::Forget(std::uint32_t address) {
    owned_.erase(address);
    const auto found = identityAt_.find(address);
    if (found == identityAt_.end()) return;
    // The cache must go too, or Live would still call the identity bound.
    if (found->second == lastKey_) lastKey_ = 0;
    live_.erase(found->second);
    identityAt_.erase(found);
}

}  // namespace tolm::zgxhost
