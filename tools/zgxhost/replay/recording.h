#pragma once
// A recording of a host's session, as read from the file that the tracing build wrote
// (host/recording_format.md): its header and its whole calls, item by item.
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/recording_format.h"

namespace tolm::zgxhost {

using recording::Value;

// One key for an identity, by its kind and its order of appearance, whatever the offset.
inline std::uint64_t IdentityKey(const Value& value) { return std::uint64_t{value.kind} << 32 | value.ordinal; }

struct RecordedBytes {
    std::uint64_t at = 0;  // of the item's frame in the file
    Value where;
    std::vector<std::uint8_t> bytes;
};

struct RecordedPointer {
    std::uint64_t at;  // of the item's frame in the file
    recording::PointerSide side;
    Value where;
    Value what;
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
    std::optional<std::uint64_t> cutAt;  // where a last record was cut short
};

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

// Throws MalformedRecording; a record cut short at the end is no fault, it sets cutAt.
Recording ParseRecording(const std::vector<std::uint8_t>& bytes);

// "driver slot 25 SetCamera", "object slot 11 DoCommand", "ZGX_CreateDriver".
std::string SlotDescription(recording::Interface where, unsigned slot);
std::string SlotName(recording::Interface where, unsigned slot);
// "object 3", "host block 17+20", "null", "0x10000" or "15".
std::string ValueText(const Value& value);

}  // namespace tolm::zgxhost
