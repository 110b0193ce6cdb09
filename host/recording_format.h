#pragma once
// The contract between the tracing build, which records a host's session, and the tools that
// read and replay it: record kinds, item kinds, identity kinds and constants. Every number in
// a recording is little-endian; host/recording_format.md describes each field.
#include <cstdint>
#include <string_view>

#include "host/driver_slots.h"
#include "host/object_slots.h"

namespace tolm::recording {

inline constexpr char kMagic[8] = {'T', 'O', 'L', 'M', 'R', 'E', 'C', '\0'};
// A reader refuses a newer major version; a newer minor one only adds kinds it may step over.
inline constexpr std::uint16_t kMajorVersion = 1;
inline constexpr std::uint16_t kMinorVersion = 1;

// Every record and every item in a call record starts with its kind and its length: the
// bytes that follow the eight of this frame.
struct Frame {
    std::uint32_t kind;
    std::uint32_t length;
};
static_assert(sizeof(Frame) == 8);

enum class RecordKind : std::uint32_t { Header = 1, Call = 2, End = 3 };

// What a call record holds after its fixed part, in this order: arguments; the host bytes that
// it read, as it read them; what the environment answered; what it gave back.
enum class ItemKind : std::uint32_t {
    Argument = 1,    // one Value
    Read = 2,        // Value where, u32 length, the bytes
    Pointer = 3,     // u32 PointerSide, Value where, Value what: a pointer word among bytes read or written
    Result = 4,      // one Value
    Written = 5,     // Value where, u32 length, the bytes: after the call
    HostCall = 6,    // u32 HostFunction, Value first, Value second, u32 text length, text
    Allocation = 7,  // u32 Heap, u32 bytes asked, Value given (null when it failed)
    Freed = 8,       // u32 Heap, Value block
    DebugLine = 9,   // the line's text
    Alias = 10,      // Value alias, Value of: a host block known by its address until now lies inside another
    BlockSize = 11,  // Value block, u32 bytes: the size of a process heap block, just before the call frees it
};

// Where a call came in; the slot is the export's number from 0 or the slot's position.
enum class Interface : std::uint8_t { Export = 0, Driver = 1, Object = 2 };

// An address by what it is and the order in which its kind appeared, and a byte offset into
// it; a number by its value. Two recordings of one session at different addresses are equal.
enum class ValueKind : std::uint32_t {
    Number = 0,  // ordinal holds the value
    Null = 1,
    Driver = 2,        // made by the export
    Object = 3,        // made by slot 78
    Block = 4,         // a vertex block record
    BlockData = 5,     // a vertex block's entries
    HostBlock = 6,     // memory of the host's that the module was given or read
    ModuleRecord = 7,  // a record that the module hands out: view-projection, camera copy, name
};

struct Value {
    std::uint32_t kind;
    std::uint32_t ordinal;  // from 1 in each kind, or the number
    std::uint32_t offset;   // bytes into the identity's memory
};
static_assert(sizeof(Value) == 12);

enum class PointerSide : std::uint32_t { Read = 0, Written = 1 };
enum class HostFunction : std::uint32_t { Message = 0, Misuse = 1, RemoveSpoItem = 2, FreeDesignTemplate = 3 };
enum class Heap : std::uint32_t { Process = 0, Module = 1 };

inline constexpr std::string_view kValueKindNames[] = {"number", "null",       "driver",     "object",
                                                       "block",  "block data", "host block", "module record"};
inline constexpr std::string_view kHostFunctionNames[] = {"COM_message", "LG", "COM_SPO_RemoveItem",
                                                          "COM_SPO_FreeCollisionDesignTemplate"};

// FNV-1a over every slot's position, name and argument count, both lists: a recording made
// against other slot lists cannot be replayed slot for slot.
constexpr std::uint32_t HashText(std::uint32_t hash, std::string_view text) {
    for (char c : text) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    return hash;
}
constexpr std::uint32_t HashNumber(std::uint32_t hash, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) hash = (hash ^ ((value >> (8 * i)) & 0xFF)) * 16777619u;
    return hash;
}

#define TOLM_RECORDING_SLOT_HASH(slot, name, result, parameters, answer) \
    hash = HashNumber(HashText(HashNumber(hash, slot), #name), TOLM_SLOT_ARITY parameters);
constexpr std::uint32_t SlotListHash() {
    std::uint32_t hash = 2166136261u;
    TOLM_DRIVER_SLOTS(TOLM_RECORDING_SLOT_HASH)
    hash = HashText(hash, "|");
    TOLM_OBJECT_SLOTS(TOLM_RECORDING_SLOT_HASH)
    return hash;
}
#undef TOLM_RECORDING_SLOT_HASH

}  // namespace tolm::recording
