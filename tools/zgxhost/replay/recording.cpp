/*
 * Turns a recording's bytes into a Recording, and names its slots and values for messages.
 * ParseRecording walks the frames from the mark on, and hands the header to ReadHeader and each
 * call to ReadCall, which splits the call into its items. Both read through a FieldReader that
 * cannot leave its frame. The aliases found on the way gather in one map, which is applied to the
 * calls only after the last frame. A file cut short still gives the calls before the cut, while
 * one that breaks the format throws MalformedRecording with the offset of the trouble.
 */
#include "tools/zgxhost/replay/recording.h"

#include <cstdio>
#include <cstring>
#include <iterator>
#include <map>
#include <string_view>
#include <utility>

#include "host/driver_slots.h"
#include "host/object_slots.h"

namespace tolm::zgxhost {
namespace {

using namespace recording;

// The names stand in the order of the slot lists, so a slot number is an index into them, and the
// arrays' sizes are the bounds that ReadCall holds a slot to.
#define TOLM_REPLAY_SLOT_NAME(slot, name, result, parameters, answer) #name,
constexpr const char* kDriverSlotNames[] = {TOLM_DRIVER_SLOTS(TOLM_REPLAY_SLOT_NAME)};
constexpr const char* kObjectSlotNames[] = {TOLM_OBJECT_SLOTS(TOLM_REPLAY_SLOT_NAME)};
#undef TOLM_REPLAY_SLOT_NAME
constexpr const char* kExportNames[] = {"ZGX_CreateDriver", "ZGX_DeleteDriver"};

// Reads little-endian fields from one frame's bytes; any read past them is malformed.
class FieldReader {
public:
    // `bytes` is the start of the whole file and `start` an offset into it, so that At() and the
    // offsets in errors are places in the file, even for an item nested in a record.
    FieldReader(const std::uint8_t* bytes, std::uint64_t start, std::uint64_t length, const char* what)
        : bytes_(bytes), start_(start), end_(start + length), at_(start), what_(what) {}

    std::uint64_t At() const { return at_; }
    bool AtEnd() const { return at_ == end_; }
    std::uint64_t Left() const { return end_ - at_; }

    template <typename T>
    T Take() {
        // The bytes are put together one by one, so neither alignment nor the machine's byte order
        // matters: 34 12 gives 0x1234.
        Need(sizeof(T));
        T value = 0;
        for (std::size_t i = 0; i < sizeof(T); ++i) value |= static_cast<T>(T{bytes_[at_ + i]} << (8 * i));
        at_ += sizeof(T);
        return value;
    }
    Value TakeValue() {
        const std::uint64_t at = at_;
        // Braces evaluate from left to right, which reads kind, ordinal and offset in the order of
        // the file; the arguments of a call in parentheses would have no such order.
        Value value{Take<std::uint32_t>(), Take<std::uint32_t>(), Take<std::uint32_t>()};
        // ValueText indexes the table of kind names without a check, and relies on this one.
        if (value.kind >= std::size(kValueKindNames)) {
            throw MalformedRecording(at, "a value of unknown kind " + std::to_string(value.kind));
        }
        return value;
    }
    std::vector<std::uint8_t> TakeBytes(std::uint64_t count) {
        // Checked before the vector is made, so a false length in the file cannot ask for more
        // memory than the frame has bytes.
        Need(count);
        std::vector<std::uint8_t> taken(bytes_ + at_, bytes_ + at_ + count);
        at_ += count;
        return taken;
    }
    std::string TakeText(std::uint64_t count) {
        const std::vector<std::uint8_t> taken = TakeBytes(count);
        return {taken.begin(), taken.end()};
    }
    void Skip(std::uint64_t count) {
        Need(count);
        at_ += count;
    }

private:
    void Need(std::uint64_t count) const {
        // Compared with what is left, not as `at_ + count` against the end, so that a huge count
        // cannot wrap round and pass; `at_` stays at or below `end_`.
        if (count > end_ - at_) {
            throw MalformedRecording(at_, std::string(what_) + " ends before its fields do (" +
                                              std::to_string(end_ - start_) + " bytes long)");
        }
    }

    const std::uint8_t* bytes_;
    std::uint64_t start_;
    std::uint64_t end_;
    std::uint64_t at_;
    const char* what_;
};

void ReadHeader(FieldReader fields, Recording& recording) {
    const std::uint64_t versionAt = fields.At();
    recording.majorVersion = fields.Take<std::uint16_t>();
    recording.minorVersion = fields.Take<std::uint16_t>();
    // Checked before the fields that follow are read, since another major version may lay them out
    // otherwise. A newer minor version passes: its unknown records and items are skipped further
    // on.
    if (recording.majorVersion > kMajorVersion) {
        throw MalformedRecording(versionAt, "the recording's format is version " +
                                                std::to_string(recording.majorVersion) + "." +
                                                std::to_string(recording.minorVersion) + ", newer than the " +
                                                std::to_string(kMajorVersion) +
                                                ".x that this zgxhost reads; replay it with the zgxhost of the "
                                                "tolm release that recorded it");
    }
    if (recording.majorVersion == 0) throw MalformedRecording(versionAt, "format version 0 does not exist");
    recording.slotListHash = fields.Take<std::uint32_t>();
    recording.processId = fields.Take<std::uint32_t>();
    recording.moduleVersion = fields.TakeText(fields.Take<std::uint32_t>());
}

// The item's own offset is kept, not that of its bytes, so that a later message can point at the
// whole item. The bytes are a 32-bit length and then as many bytes; a length of 0 gives an empty
// vector.
RecordedBytes TakeBytesItem(FieldReader& fields, std::uint64_t itemAt) {
    RecordedBytes item;
    item.at = itemAt;
    item.where = fields.TakeValue();
    item.bytes = fields.TakeBytes(fields.Take<std::uint32_t>());
    return item;
}

using Aliases = std::map<std::uint64_t, Value>;

// A host block first known by its address alone and later found inside another is that one,
// at an offset, wherever it appears.
void Canonical(Value& value, const Aliases& aliases) {
    // Aliases can chain, and their offsets add up: if block 5 is block 3 at 16, and block 3 is
    // block 1 at 32, then block 5+4 becomes block 3+20 and then block 1+52. The limit of 64 steps
    // ends the walk when a file's aliases lead back to themselves.
    for (int step = 0; step < 64; ++step) {
        const auto alias = aliases.find(IdentityKey(value));
        if (alias == aliases.end()) return;
        value = {alias->second.kind, alias->second.ordinal, alias->second.offset + value.offset};
    }
}

// Covers each Value that a call carries. A new item that holds one needs its line here, or the
// same block would go by two identities when calls are compared.
void Canonical(RecordedCall& call, const Aliases& aliases) {
    Canonical(call.target, aliases);
    for (Value& argument : call.arguments) Canonical(argument, aliases);
    if (call.result) Canonical(*call.result, aliases);
    for (RecordedBytes& read : call.reads) Canonical(read.where, aliases);
    for (RecordedBytes& written : call.written) Canonical(written.where, aliases);
    for (RecordedPointer& pointer : call.pointers) {
        Canonical(pointer.where, aliases);
        Canonical(pointer.what, aliases);
    }
    for (HostLibraryCall& host : call.hostCalls) {
        Canonical(host.first, aliases);
        Canonical(host.second, aliases);
    }
    for (RecordedAllocation& allocation : call.allocations) Canonical(allocation.given, aliases);
    for (RecordedFree& freed : call.freed) Canonical(freed.block, aliases);
}

// Reads the fixed head, then items until the frame is used up. Values are left as recorded: the
// call's own aliases only go into `aliases`, which all calls of the recording share.
RecordedCall ReadCall(const std::uint8_t* bytes, std::uint64_t frameAt, FieldReader fields, Aliases& aliases) {
    RecordedCall call;
    call.offset = frameAt;
    call.sequence = fields.Take<std::uint32_t>();
    const std::uint64_t interfaceAt = fields.At();
    const auto where = fields.Take<std::uint8_t>();
    call.depth = fields.Take<std::uint8_t>();
    call.slot = fields.Take<std::uint16_t>();
    // An interface byte other than 0, 1 or 2 gives no slots, which the next check reports; the
    // cast to Interface below is made only after it.
    const unsigned slotCount = where == 0   ? std::size(kExportNames)
                               : where == 1 ? std::size(kDriverSlotNames)
                               : where == 2 ? std::size(kObjectSlotNames)
                                            : 0;
    if (slotCount == 0) throw MalformedRecording(interfaceAt, "a call on unknown interface " + std::to_string(where));
    if (call.slot >= slotCount) {
        // The slot follows the interface and depth bytes, hence 2 past the interface's offset.
        throw MalformedRecording(interfaceAt + 2,
                                 "a call of slot " + std::to_string(call.slot) + ", which its interface does not have");
    }
    call.where = static_cast<Interface>(where);
    call.target = fields.TakeValue();
    struct BlockSize {
        Value block;
        std::uint32_t bytes;
        std::uint64_t at;
    };
    // The size waiting for its free: set by a BlockSize item, dropped by the next item of a known
    // kind.
    std::optional<BlockSize> blockSize;
    while (!fields.AtEnd()) {
        const std::uint64_t itemAt = fields.At();
        const auto kind = fields.Take<std::uint32_t>();
        const auto length = fields.Take<std::uint32_t>();
        if (length > fields.Left()) {
            throw MalformedRecording(itemAt,
                                     "an item of " + std::to_string(length) + " bytes that runs past its call record");
        }
        // The item gets a reader of its own length, so a bad field in it cannot run into the next
        // item. The outer reader steps past it at once, so the loop goes on from the right place
        // however much of the item the case reads.
        FieldReader item(bytes, fields.At(), length, "an item");
        fields.Skip(length);
        switch (static_cast<ItemKind>(kind)) {
            case ItemKind::Argument:
                call.arguments.push_back(item.TakeValue());
                call.argumentsAt.push_back(itemAt);
                break;
            case ItemKind::Read: call.reads.push_back(TakeBytesItem(item, itemAt)); break;
            case ItemKind::Pointer: {
                const std::uint64_t sideAt = item.At();
                const auto side = item.Take<std::uint32_t>();
                // Only 0 and 1 are sides, so the cast below gives a named one.
                if (side > 1) throw MalformedRecording(sideAt, "a pointer of unknown side " + std::to_string(side));
                const Value where_ = item.TakeValue();
                call.pointers.push_back({itemAt, static_cast<PointerSide>(side), where_, item.TakeValue()});
                break;
            }
            case ItemKind::Result: call.result = item.TakeValue(); break;
            case ItemKind::Written: call.written.push_back(TakeBytesItem(item, itemAt)); break;
            case ItemKind::HostCall: {
                HostLibraryCall host;
                host.function = item.Take<std::uint32_t>();
                host.first = item.TakeValue();
                host.second = item.TakeValue();
                host.text = item.TakeText(item.Take<std::uint32_t>());
                call.hostCalls.push_back(std::move(host));
                break;
            }
            case ItemKind::Allocation: {
                RecordedAllocation allocation;
                allocation.heap = item.Take<std::uint32_t>();
                allocation.bytes = item.Take<std::uint32_t>();
                allocation.given = item.TakeValue();
                call.allocations.push_back(allocation);
                break;
            }
            case ItemKind::Freed: {
                const std::uint32_t heap = item.Take<std::uint32_t>();
                const Value block = item.TakeValue();
                call.freed.push_back({heap, block, {}, itemAt});
                // The size is taken only when it names the same block at the same offset. The free
                // then also takes the size item's place in the file as its own; otherwise its size
                // stays empty and its place is the free item's.
                if (blockSize && IdentityKey(blockSize->block) == IdentityKey(block) &&
                    blockSize->block.offset == block.offset) {
                    call.freed.back().bytes = blockSize->bytes;
                    call.freed.back().at = blockSize->at;
                }
                break;
            }
            case ItemKind::DebugLine: call.debugLine = item.TakeText(length); break;
            case ItemKind::Alias: {
                // Taken in a statement of its own because an assignment evaluates its right side
                // first: with both reads in one line, the two values would change places. A second
                // alias for the same identity replaces the first.
                const Value alias = item.TakeValue();
                aliases[IdentityKey(alias)] = item.TakeValue();
                break;
            }
            case ItemKind::BlockSize: {
                const Value block = item.TakeValue();
                blockSize = BlockSize{block, item.Take<std::uint32_t>(), itemAt};
                break;
            }
            // `continue` goes on with the loop, past both steps below: the fields of an unknown
            // kind are not read, so the check for leftover bytes would refuse it. A waiting block
            // size is kept across such an item.
            default: continue;  // a kind of a newer minor version
        }
        // A block's size belongs to the free that follows it at once.
        if (static_cast<ItemKind>(kind) != ItemKind::BlockSize) blockSize.reset();
        // A known kind has to use up its bytes exactly; fewer throw in the reader, more throw
        // here.
        if (!item.AtEnd()) {
            throw MalformedRecording(item.At(), "an item of kind " + std::to_string(kind) + " longer than its fields");
        }
    }
    return call;
}

}  // namespace

Recording ParseRecording(const std::vector<std::uint8_t>& bytes) {
    if (bytes.size() < sizeof kMagic || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0) {
        throw MalformedRecording(0, "not a tolm recording: it does not start with the recording's mark");
    }
    Recording recording;
    recording.fileBytes = bytes.size();
    Aliases aliases;
    bool headerSeen = false;
    std::uint64_t at = sizeof kMagic;
    while (at < bytes.size()) {
        // A tail too short for a frame, or below for the payload that its frame announces, is a
        // cut and no error: `cutAt` tells where the incomplete record starts, and the calls before
        // it stay.
        if (bytes.size() - at < sizeof(Frame)) {
            recording.cutAt = at;
            break;
        }
        FieldReader frame(bytes.data(), at, sizeof(Frame), "a record's frame");
        const auto kind = frame.Take<std::uint32_t>();
        const auto length = frame.Take<std::uint32_t>();
        const std::uint64_t payloadAt = at + sizeof(Frame);
        // The check above has left room for the frame, so this subtraction cannot go below zero;
        // adding `length` to the offset is done only once it is known to fit.
        if (length > bytes.size() - payloadAt) {
            recording.cutAt = at;
            break;
        }
        // Stands after both cut checks, so an incomplete record behind the end record is noted as
        // a cut, and only a whole one is refused.
        if (recording.ended) throw MalformedRecording(at, "a record after the end record");
        FieldReader payload(bytes.data(), payloadAt, length, "a record");
        // The header has to come first so that the version is accepted before any call is read by
        // this version's layout.
        if (!headerSeen && kind != static_cast<std::uint32_t>(RecordKind::Header)) {
            throw MalformedRecording(at, "the first record is not the recording's header");
        }
        switch (static_cast<RecordKind>(kind)) {
            case RecordKind::Header:
                if (headerSeen) throw MalformedRecording(at, "a second header");
                ReadHeader(payload, recording);
                headerSeen = true;
                break;
            case RecordKind::Call: recording.calls.push_back(ReadCall(bytes.data(), at, payload, aliases)); break;
            case RecordKind::End: {
                const auto count = payload.Take<std::uint32_t>();
                // All call records count, nested ones too, so a call lost from the middle of the
                // file shows here. Without an end record `ended` stays false and no count is
                // checked.
                if (count != recording.calls.size()) {
                    throw MalformedRecording(at, "the end record counts " + std::to_string(count) +
                                                     " calls, but the recording holds " +
                                                     std::to_string(recording.calls.size()));
                }
                recording.ended = true;
                break;
            }
            // Its payload is not looked at; the length in its frame is enough to step over it.
            default: break;  // a kind of a newer minor version
        }
        at = payloadAt + length;
    }
    if (!headerSeen) throw MalformedRecording(sizeof kMagic, "the recording has no header: it was cut at its start");
    // Done in a second pass because an alias may come after the values it renames: if call 5 tells
    // that block 7 is block 2 at 32, a block 7 in call 1 becomes block 2+32 as well.
    for (RecordedCall& call : recording.calls) Canonical(call, aliases);
    return recording;
}

// The slot is not checked here: it has to be below the interface's slot count, as ReadCall makes
// sure for the calls it reads.
std::string SlotName(Interface where, unsigned slot) {
    switch (where) {
        case Interface::Export: return kExportNames[slot];
        case Interface::Driver: return kDriverSlotNames[slot];
        case Interface::Object: break;
    }
    return kObjectSlotNames[slot];
}

// An export is told by its name alone; the slots of a driver or an object also show their number.
std::string SlotDescription(Interface where, unsigned slot) {
    switch (where) {
        case Interface::Export: return SlotName(where, slot);
        case Interface::Driver: return "driver slot " + std::to_string(slot) + " " + SlotName(where, slot);
        case Interface::Object: break;
    }
    return "object slot " + std::to_string(slot) + " " + SlotName(where, slot);
}

std::string ValueText(const Value& value) {
    switch (static_cast<ValueKind>(value.kind)) {
        case ValueKind::Number: {
            // Small numbers read best in decimal and larger ones in hex: 65535 stays as it is,
            // 65536 becomes 0x10000. The longest text, 0x and eight digits, fits the buffer with
            // its ending zero.
            if (value.ordinal < 0x10000) return std::to_string(value.ordinal);
            char hex[16];
            std::snprintf(hex, sizeof hex, "0x%x", value.ordinal);
            return hex;
        }
        case ValueKind::Null: return "null";
        default: break;
    }
    // The kind indexes the table unchecked, so it has to be one that TakeValue accepts. An offset
    // of 0 is left out: ordinal 3 at offset 8 ends in "3+8", at offset 0 in "3".
    std::string text = std::string(kValueKindNames[value.kind]) + " " + std::to_string(value.ordinal);
    if (value.offset != 0) text += "+" + std::to_string(value.offset);
    return text;
}

}  // namespace tolm::zgxhost
