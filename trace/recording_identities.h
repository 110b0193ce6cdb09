#pragma once
// The recording's identities (host/recording_format.md's values): each address that a call
// carries, by what it is and the order in which its kind appeared. The host's blocks are kept
// by their extent too, so that an address anywhere inside one read before is that block's, at
// its offset; a block known by its address alone becomes an alias once a read covers it; and a
// freed block's identity ends once the call that freed it has ended. All on the recorder's own
// pages.
#include <cstddef>
#include <cstdint>

#include "host/recording_format.h"
#include "trace/host_block_index.h"
#include "trace/page_buffer.h"

namespace tolm::trace {

struct Identity {
    std::uint32_t address;  // 0: a free entry
    recording::ValueKind kind;
    std::uint32_t ordinal;
    std::uint32_t bytes;
    bool forgotten;  // freed: the next block at this address is a new identity
};

// Every function that may make an identity is false without memory.
class RecordingIdentities {
public:
    // Told of each host block known alone that a read turns out to cover: `alias` stands for
    // `of` from now on. False stops the read.
    using AliasNote = bool (*)(const recording::Value& alias, const recording::Value& of);

    const Identity* Find(std::uint32_t address) const;
    // The address's value, made now of `kind` when it has none; a host address inside a host
    // block read before is that block's, at its offset.
    bool ValueOf(std::uint32_t address, recording::ValueKind kind, recording::Value& value);
    // A new identity of `kind` at the address (an allocation), whatever was there before.
    bool Made(std::uint32_t address, recording::ValueKind kind, std::uint32_t bytes, recording::Value& value);
    // Where a read of the record at `address`, which is `blockBytes` long, lies: its own
    // identity, or the host block read before that holds it, at its offset; else a new host
    // block. The identity grows to hold the whole record, and each block known alone that lies
    // inside it is said to `alias`.
    bool PlaceRead(std::uint32_t address, std::uint32_t blockBytes, AliasNote alias, recording::Value& where);

    // A block freed during the open calls: its identity ends with the outermost one, once the
    // lines and pointers of the calls around it have named it.
    bool NoteFreed(std::uint32_t address) { return freed_.Put(address); }
    std::size_t FreedMark() const { return freed_.Size(); }
    void ForgetFreedSince(std::size_t mark);

private:
    Identity* Add(std::uint32_t address, recording::ValueKind kind, std::uint32_t bytes);
    void Forget(std::uint32_t address);
    bool Widen(const Identity& identity, std::uint32_t bytes);
    bool TakeAloneInside(std::uint32_t base, std::uint32_t bytes, std::uint32_t ordinal, AliasNote alias);

    HostBlockIndex& IndexOf(const Identity& entry) { return entry.bytes == 0 ? aloneHostBlocks_ : sizedHostBlocks_; }
    bool Index(const Identity& entry);
    void Unindex(const Identity& entry);

    std::uint32_t Start(std::uint32_t address) const { return (address * 2654435761u) >> 4 & (capacity_ - 1); }
    Identity& Slot(std::uint32_t address);
    bool Grow();

    // Addresses to identities, open addressing.
    Identity* entries_ = nullptr;
    std::uint32_t capacity_ = 0;
    std::uint32_t count_ = 0;
    std::uint32_t lastOrdinal_[8] = {};
    // The host blocks, by address: those read, for the addresses inside them, and those known
    // alone, for the block read later that holds them.
    HostBlockIndex sizedHostBlocks_;
    HostBlockIndex aloneHostBlocks_;
    PageBuffer freed_;
};

}  // namespace tolm::trace
