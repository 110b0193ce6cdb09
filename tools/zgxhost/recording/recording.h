#pragma once
// A recording of a host's session, as read from the file that the tracing build wrote
// (host/recording_format.md): its header and its whole calls, item by item, and the one visit
// over every value that a call carries.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include "host/recording_format.h"

namespace tolm::zgxhost {

using recording::Value;

// One key for an identity, by its kind and its order of appearance, whatever the offset.
inline std::uint64_t IdentityKey(const Value& value) { return std::uint64_t{value.kind} << 32 | value.ordinal; }

struct RecordedBytes {
    Value where;
    std::vector<std::uint8_t> bytes;
    std::uint64_t at = 0;  // of the item's frame in the file
};

struct RecordedPointer {
    recording::PointerSide side;
    Value where;
    Value what;
    std::uint64_t at = 0;  // of the item's frame in the file
};

struct HostLibraryCall {
    std::uint32_t function;
    Value first;
    Value second;
    std::string text;
};

struct RecordedAllocation {
    std::uint32_t heap;
    std::uint32_t bytes;
    Value given;
};

struct RecordedFree {
    std::uint32_t heap;
    Value block;
    std::optional<std::uint32_t> bytes;  // the block's size on the process heap, from format 1.1 on
    std::uint64_t at = 0;                // of the block size item when there is one, else of the freed item
};

// A large written item kept as its length and a digest of each of its pages (format 2.0).
struct RecordedDigest {
    Value where;
    std::uint32_t bytes;
    std::vector<std::uint64_t> pages;
    std::uint64_t at = 0;  // of the item's frame in the file
};

// The vertices that a build copied, from its group's lowest index to its highest, when the
// block's data is kept as a digest: entry k is the leading `size` bytes at k × stride from where.
struct RecordedEntries {
    Value where;
    std::uint32_t stride;
    std::uint32_t size;
    std::vector<std::uint8_t> bytes;
    std::uint64_t at = 0;  // of the item's frame in the file

    std::size_t Count() const { return bytes.size() / size; }
    // The bytes from where that the entries cover.
    std::uint64_t Reach() const { return Count() == 0 ? 0 : std::uint64_t{Count() - 1} * stride + size; }
};

struct RecordedCall {
    std::uint64_t offset;  // of the record's frame in the file
    std::uint32_t sequence;
    recording::Interface where;
    std::uint8_t depth;
    std::uint16_t slot;
    Value target;
    std::vector<Value> arguments;
    std::vector<std::uint64_t> argumentsAt;  // of each argument item's frame in the file
    std::optional<Value> result;
    std::vector<RecordedBytes> reads;
    std::vector<RecordedBytes> written;
    std::vector<RecordedPointer> pointers;
    std::vector<HostLibraryCall> hostCalls;
    std::vector<RecordedAllocation> allocations;
    std::vector<RecordedFree> freed;
    std::string debugLine;
    std::vector<RecordedDigest> writtenDigests;
    std::vector<RecordedEntries> entries;
};

struct Recording {
    std::uint16_t majorVersion = 0;
    std::uint16_t minorVersion = 0;
    std::uint32_t slotListHash = 0;
    std::uint32_t processId = 0;
    std::string moduleVersion;
    std::uint64_t fileBytes = 0;
    std::vector<RecordedCall> calls;
    bool ended = false;                  // the end record is there: the session was unloaded
    std::optional<std::uint64_t> cutAt;  // where a last record was cut short, or unwritten room begins
};

// A free's block size, as the file holds it: an item of its own right before the free.
struct RecordedBlockSize {
    Value block;
    std::uint32_t bytes;
};

template <recording::ItemKind Kind>
using ItemKindTag = std::integral_constant<recording::ItemKind, Kind>;

// Each item of a call but those of its line (arguments, answer, debugger line), as f(ItemKindTag,
// item), the item's members named as the item list names its fields: what the call read, what
// the environment answered, what it gave back, then the pointers among those bytes. The dump
// prints a call's items from here, so a kind that the model keeps and visits here is printed.
template <typename Visit>
void ForEachItem(const RecordedCall& call, Visit&& visit) {
    using recording::ItemKind;
    for (const RecordedBytes& read : call.reads) visit(ItemKindTag<ItemKind::Read>(), read);
    for (const RecordedEntries& entries : call.entries) visit(ItemKindTag<ItemKind::Entries>(), entries);
    for (const RecordedAllocation& allocation : call.allocations) {
        visit(ItemKindTag<ItemKind::Allocation>(), allocation);
    }
    for (const HostLibraryCall& host : call.hostCalls) visit(ItemKindTag<ItemKind::HostCall>(), host);
    for (const RecordedFree& freed : call.freed) {
        if (freed.bytes) visit(ItemKindTag<ItemKind::BlockSize>(), RecordedBlockSize{freed.block, *freed.bytes});
        visit(ItemKindTag<ItemKind::Freed>(), freed);
    }
    for (const RecordedBytes& written : call.written) visit(ItemKindTag<ItemKind::Written>(), written);
    for (const RecordedDigest& digest : call.writtenDigests) visit(ItemKindTag<ItemKind::WrittenDigest>(), digest);
    for (const RecordedPointer& pointer : call.pointers) visit(ItemKindTag<ItemKind::Pointer>(), pointer);
}

// A file that is not a recording, or one that breaks the format: where, and what.
class MalformedRecording : public std::runtime_error {
public:
    MalformedRecording(std::uint64_t offset, const std::string& what)
        : std::runtime_error("byte offset " + std::to_string(offset) + ": " + what), offset_(offset), message_(what) {}
    std::uint64_t Offset() const { return offset_; }
    // What is wrong, without the offset.
    const std::string& Message() const { return message_; }

private:
    std::uint64_t offset_;
    std::string message_;
};

// Every value that a call carries, with its role: f(role, value, reach, at), where reach is
// how many bytes from the value the call touches, when it says (a read's length, a pointer's
// word, a freed block's size), and at is the byte offset in the file of the item that carries
// it (of the call record for the target, the answer and the items that keep no offset). The
// reader has already put an alias's block in its place and a block's size with its free, so
// their own values are not among these. Whatever needs all of a call's identities (the
// canonical form, the replay's checks and blocks, the comparison) goes through here, so that a
// new kind of value cannot be missed in one of them. `Call` is RecordedCall, const or not.
template <typename Call, typename Visit>
void ForEachValue(Call& call, Visit&& visit) {
    using recording::ValueRole;
    const std::optional<std::size_t> none;
    visit(ValueRole::Target, call.target, none, call.offset);
    for (std::size_t i = 0; i < call.arguments.size(); ++i) {
        visit(ValueRole::Argument, call.arguments[i], std::optional<std::size_t>(1),
              i < call.argumentsAt.size() ? call.argumentsAt[i] : call.offset);
    }
    if (call.result) visit(ValueRole::Result, *call.result, none, call.offset);
    for (auto& read : call.reads) visit(ValueRole::ReadWhere, read.where, std::optional(read.bytes.size()), read.at);
    for (auto& written : call.written) {
        visit(ValueRole::WrittenWhere, written.where, std::optional(written.bytes.size()), written.at);
    }
    for (auto& digest : call.writtenDigests) {
        visit(ValueRole::WrittenWhere, digest.where, std::optional<std::size_t>(digest.bytes), digest.at);
    }
    // Entries that would reach past what a size can hold reach past every block the host has.
    for (auto& entries : call.entries) {
        const std::uint64_t reach = entries.Reach();
        visit(ValueRole::ReadWhere, entries.where,
              std::optional<std::size_t>(reach > SIZE_MAX ? SIZE_MAX : static_cast<std::size_t>(reach)), entries.at);
    }
    for (auto& pointer : call.pointers) {
        visit(ValueRole::PointerWhere, pointer.where, std::optional<std::size_t>(4), pointer.at);
        visit(pointer.side == recording::PointerSide::Written ? ValueRole::WrittenPointerWhat : ValueRole::PointerWhat,
              pointer.what, std::optional<std::size_t>(1), pointer.at);
    }
    for (auto& host : call.hostCalls) {
        visit(ValueRole::HostCallArgument, host.first, none, call.offset);
        visit(ValueRole::HostCallArgument, host.second, none, call.offset);
    }
    for (auto& allocation : call.allocations) visit(ValueRole::AllocationGiven, allocation.given, none, call.offset);
    for (auto& freed : call.freed) {
        visit(ValueRole::FreedBlock, freed.block,
              freed.bytes ? std::optional<std::size_t>(*freed.bytes) : std::optional<std::size_t>(), freed.at);
    }
}

}  // namespace tolm::zgxhost
