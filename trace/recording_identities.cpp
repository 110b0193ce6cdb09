/*
 * Names addresses by kind and ordinal, so that a recording can tell blocks apart without their
 * addresses. An open-addressed table holds the exact addresses, and two indexes of host blocks
 * find the block around an address. ValueOf and PlaceRead try the exact address, then the holding
 * block, and only then make an identity through Add. A host block's entry leaves its index before
 * it changes or is forgotten, which keeps table and indexes in step.
 */
#include "trace/recording_identities.h"

#include <algorithm>
#include <limits>

#include "platform/recording_io.h"

namespace tolm::trace {

using namespace recording;

namespace {

Value Of(ValueKind kind, std::uint32_t ordinal, std::uint32_t offset = 0) {
    return {static_cast<std::uint32_t>(kind), ordinal, offset};
}

}  // namespace

// A forgotten entry gives no answer but does not end the probe, since addresses that collided with
// it may lie further on. The loop ends because Add keeps at least half the slots empty.
const Identity* RecordingIdentities::Find(std::uint32_t address) const {
    if (entries_ == nullptr) return nullptr;
    for (std::uint32_t i = Start(address);; i = (i + 1) & (capacity_ - 1)) {
        const Identity& entry = entries_[i];
        if (entry.address == 0) return nullptr;
        if (entry.address == address) return entry.forgotten ? nullptr : &entry;
    }
}

// A known address keeps the kind it was made with, whatever `kind` asks for. Inside a sized host
// block the value is an offset: with 0x40 bytes at 0x1000, address 0x1010 gives offset 0x10.
// Otherwise the new identity has length 0 until PlaceRead widens it.
bool RecordingIdentities::ValueOf(std::uint32_t address, ValueKind kind, Value& value) {
    value = Of(ValueKind::Null, 0);
    if (address == 0) return true;
    if (const Identity* known = Find(address)) {
        value = Of(known->kind, known->ordinal);
        return true;
    }
    if (kind == ValueKind::HostBlock) {
        if (const IndexedBlock* holding = sizedHostBlocks_.Holding(address)) {
            value = Of(ValueKind::HostBlock, holding->ordinal, address - holding->base);
            return true;
        }
    }
    return Made(address, kind, 0, value);
}

// An address that already has an identity gets a fresh ordinal, so memory handed out again at the
// same place is told apart.
bool RecordingIdentities::Made(std::uint32_t address, ValueKind kind, std::uint32_t bytes, Value& value) {
    const Identity* made = Add(address, kind, bytes);
    if (made == nullptr) return false;
    value = Of(kind, made->ordinal);
    return true;
}

bool RecordingIdentities::PlaceRead(std::uint32_t address, std::uint32_t blockBytes, AliasNote alias, Value& where) {
    const Identity* known = Find(address);
    // A record that lies inside a host block read before is that block's, at its offset: the
    // replay then gives the module one block, as the host did.
    std::uint32_t interior = 0;
    if (known == nullptr) {
        if (const IndexedBlock* holding = sizedHostBlocks_.Holding(address)) {
            interior = address - holding->base;
            known = Find(holding->base);
        }
    }
    if (known == nullptr) known = Add(address, ValueKind::HostBlock, blockBytes);
    if (known == nullptr) return false;
    // Counted from the holding block's base: 0x20 bytes at 0x1030 in a block at 0x1000 reach 0x50,
    // and a shorter block is widened to that.
    const auto reach = static_cast<std::uint32_t>(
        std::min<std::uint64_t>(std::uint64_t{interior} + blockBytes, std::numeric_limits<std::uint32_t>::max()));
    if (!Widen(*known, reach)) return false;
    if (known->kind == ValueKind::HostBlock && !TakeAloneInside(address - interior, reach, known->ordinal, alias)) {
        return false;
    }
    where = Of(known->kind, known->ordinal, interior);
    return true;
}

// Blocks named by a pointer before this one was read are tied to their offset in it, then
// forgotten, so that later lookups lead here. The search starts past `base` to leave out the block
// itself.
bool RecordingIdentities::TakeAloneInside(std::uint32_t base, std::uint32_t bytes, std::uint32_t ordinal,
                                          AliasNote alias) {
    const std::uint64_t end = std::uint64_t{base} + bytes;
    for (std::uint64_t from = std::uint64_t{base} + 1; from < end;) {
        const IndexedBlock* alone = aloneHostBlocks_.FirstFrom(static_cast<std::uint32_t>(from));
        // `from` can be 2^32, which the cast wraps to 0; the `< from` test then ends the loop.
        if (alone == nullptr || alone->base < from || alone->base >= end) break;
        // Copied first, because Forget erases the index entry that `alone` points to.
        const std::uint32_t address = alone->base;
        if (!alias(Of(ValueKind::HostBlock, alone->ordinal), Of(ValueKind::HostBlock, ordinal, address - base))) {
            return false;
        }
        // Found once: the address is the block's from now on.
        Forget(address);
        from = std::uint64_t{address} + 1;
    }
    return true;
}

void RecordingIdentities::ForgetFreedSince(std::size_t mark) {
    for (std::size_t i = mark / sizeof(std::uint32_t); i < freed_.Size() / sizeof(std::uint32_t); ++i) {
        Forget(freed_.Get<std::uint32_t>(i));
    }
    freed_.Truncate(mark);
}

Identity* RecordingIdentities::Add(std::uint32_t address, ValueKind kind, std::uint32_t bytes) {
    // Forgotten slots count too. With 4096 slots, the table doubles once 2048 are taken, as 2049 *
    // 2 exceeds 4096.
    if ((count_ + 1) * 2 > capacity_ && !Grow()) return nullptr;
    Identity& entry = Slot(address);
    if (entry.address == 0) ++count_;
    if (entry.address != 0 && !entry.forgotten) Unindex(entry);
    entry = {address, kind, ++lastOrdinal_[static_cast<std::size_t>(kind)], bytes, false};
    if (kind == ValueKind::HostBlock && !Index(entry)) return nullptr;
    return &entry;
}

void RecordingIdentities::Forget(std::uint32_t address) {
    if (entries_ == nullptr) return;
    Identity& entry = Slot(address);
    if (entry.address == 0 || entry.forgotten) return;
    Unindex(entry);
    entry.forgotten = true;
}

bool RecordingIdentities::Widen(const Identity& identity, std::uint32_t bytes) {
    if (bytes <= identity.bytes) return true;
    Identity& entry = Slot(identity.address);
    // IndexOf is asked with the entry as it stands, so this comes before the length changes.
    if (entry.kind == ValueKind::HostBlock) Unindex(entry);
    entry.bytes = bytes;
    return entry.kind != ValueKind::HostBlock || Index(entry);
}

bool RecordingIdentities::Index(const Identity& entry) {
    return IndexOf(entry).Insert({entry.address, entry.bytes, entry.ordinal});
}

void RecordingIdentities::Unindex(const Identity& entry) {
    if (entry.kind == ValueKind::HostBlock) IndexOf(entry).Erase(entry.address);
}

// Gives the address's slot, even a forgotten one, or the empty slot where it belongs. The table
// must already exist.
Identity& RecordingIdentities::Slot(std::uint32_t address) {
    std::uint32_t i = Start(address);
    while (entries_[i].address != 0 && entries_[i].address != address) i = (i + 1) & (capacity_ - 1);
    return entries_[i];
}

// Pointers to entries taken before this call are dead after it. Capacity stays a power of two for
// the probe mask.
bool RecordingIdentities::Grow() {
    const std::uint32_t capacity = capacity_ == 0 ? 4096 : capacity_ * 2;
    auto* entries = static_cast<Identity*>(platform::MapPages(capacity * sizeof(Identity)));
    if (entries == nullptr) return false;
    Identity* old = entries_;
    const std::uint32_t oldCapacity = capacity_;
    entries_ = entries;
    capacity_ = capacity;
    // Slot probes the new table, hence the switch above. Forgotten entries move too, so `count_`
    // still holds.
    for (std::uint32_t i = 0; i < oldCapacity; ++i) {
        if (old[i].address != 0) Slot(old[i].address) = old[i];
    }
    if (old != nullptr) platform::UnmapPages(old, oldCapacity * sizeof(Identity));
    return true;
}

}  // namespace tolm::trace
