#pragma once
// The recording's identities and the addresses that stand for them in the replay's own
// process: the host's blocks made here as big as the recording says the host made them, and
// the module's records bound as the module hands them out.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <set>

#include "tools/zgxhost/replay/observation.h"
#include "tools/zgxhost/recording/recording.h"

namespace tolm::zgxhost {

inline std::uint32_t Word(const void* address) {
    return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(address));
}

// The word at an address of this process.
inline std::uint32_t WordAt(std::uint32_t address) {
    std::uint32_t word;
    std::memcpy(&word, reinterpret_cast<const void*>(static_cast<std::uintptr_t>(address)), sizeof word);
    return word;
}

class ReplayIdentities {
public:
    explicit ReplayIdentities(const Recording& recording);
    // The host blocks as the checks sized them (ReplayFacts), in a recording of `fileBytes`.
    ReplayIdentities(std::map<std::uint64_t, std::size_t> hostBlockSizes, std::uint64_t fileBytes);
    ReplayIdentities(const ReplayIdentities&) = delete;
    ReplayIdentities& operator=(const ReplayIdentities&) = delete;
    // The host blocks that the module did not free go back with the replay.
    ~ReplayIdentities();

    // The address of an identity, a host block made for it when it is the host's; 0 when the
    // module has not handed it out.
    std::uint32_t AddressOf(const Value& value);
    bool Bound(const Value& value) const;
    // The host block of an identity, at least `bytes` long: moved to a bigger block, what it
    // held kept, when it is shorter. Returns its address. `bytes` must be within what
    // HostBytesLeft leaves.
    std::uint32_t AtLeast(const Value& value, std::size_t bytes);
    // How many more bytes the host blocks may grow by, all together (HostMemoryBound).
    std::uint64_t HostBytesLeft() const { return hostBound_ - hostTotal_; }
    std::size_t HostBytes(const Value& value) const;
    void Bind(const Value& value, std::uint32_t address);
    // The identity at an address, exact or inside a host block made here; else an unknown address.
    Value ValueAt(std::uint32_t address) const;
    // Whether `address` is the start of a host block made here and not given back.
    bool Owns(std::uint32_t address) const { return owned_.contains(address); }
    // A block given back: its address may come again as another identity.
    void Forget(std::uint32_t address);

private:
    // The address that an identity's offset 0 is bound to, if it is.
    std::optional<std::uint32_t> Live(std::uint64_t key) const {
        if (key == lastKey_) return lastAddress_;
        return Find(key);
    }
    std::optional<std::uint32_t> Find(std::uint64_t key) const;

    std::map<std::uint64_t, std::uint32_t> live_;
    // The identity last found in live_, and its address: the calls of a session name the same
    // driver or object call after call. Key 0 (a number) is never bound.
    mutable std::uint64_t lastKey_ = 0;
    mutable std::uint32_t lastAddress_ = 0;
    std::map<std::uint32_t, std::uint64_t> identityAt_;
    std::map<std::uint64_t, std::size_t> hostBytes_;
    std::uint64_t hostBound_;
    std::uint64_t hostTotal_ = 0;
    std::set<std::uint32_t> owned_;
};

}  // namespace tolm::zgxhost
