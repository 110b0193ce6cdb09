#pragma once
// The contract between the tracing build, which records a host's session, and the tools that
// read and replay it: record kinds, item kinds, identity kinds and constants. Every number in
// a recording is little-endian; host/recording_format.md describes each field.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "host/driver_slots.h"
#include "host/object_slots.h"

// For the uses of the item list that need no fields.
#define TOLM_RECORDING_NO_FIELDS(type, member, role)

namespace tolm::recording {

inline constexpr char kMagic[8] = {'T', 'O', 'L', 'M', 'R', 'E', 'C', '\0'};
// A reader refuses a newer major version; a newer minor one only adds kinds it may step over.
// The recorder writes 2.0; the tools read every 1.x recording too.
inline constexpr std::uint16_t kMajorVersion = 2;
inline constexpr std::uint16_t kMinorVersion = 0;
inline constexpr std::uint16_t kFirstCompactMajorVersion = 2;

// Every record and every item in a call record starts with its kind and its length: the
// bytes that follow the eight of this frame. Records and items are packed: a frame may lie at
// any byte.
struct Frame {
    std::uint32_t kind;
    std::uint32_t length;
};
static_assert(sizeof(Frame) == 8);
static_assert(offsetof(Frame, kind) == 0 && offsetof(Frame, length) == 4);

enum class RecordKind : std::uint32_t { Header = 1, Call = 2, End = 3 };

// From format 2.0 on, every record after the header and every item is framed by a kind byte and
// a LEB128 length (host/leb128.h); the header keeps the frame above, so that a reader of 1.x
// reads the version and refuses it.
inline constexpr std::size_t kCompactKindBytes = 1;

// Format 2.0's call record starts with the step of its sequence number from the previous
// call record's (from 0 before the first), then one byte: the interface in the low four bits,
// the depth in the high four.
inline constexpr unsigned kDepthShift = 4;
inline constexpr std::uint8_t kInterfaceBits = 0x0F;

// Format 2.0's value: a tag byte, the kind in its low three bits and kValueHasOffset set when
// the offset is not 0; then the ordinal (or the number) as LEB128, except for null, and the
// offset as LEB128 when the tag says so.
inline constexpr std::uint8_t kValueKindBits = 0x07;
inline constexpr std::uint8_t kValueHasOffset = 0x08;
// Never a record's kind: the zeros of room reserved past the last record, which a host killed
// before its clean end leaves in the file. A record's kind is stored after the rest of it.
inline constexpr std::uint32_t kUnwrittenRoomKind = 0;

// The item kinds of a call record, one line each; the recorder's writes, the tools' reader,
// the dump and the visit over every value a call carries are generated from it, and
// host/recording_format.md's item table is checked against it. A list applies X to each kind:
//
//   X(number, Name, "name", fields)     fields: F(type, member, role) for each, in file order
//
//   type  Value: 12 bytes; U32; Side: a u32 PointerSide; Heap: a u32 Heap; Function: a u32
//         HostFunction; Bytes: u32 n, n bytes; Text: u32 n, n bytes of text; Line: text up to
//         the item's end; Digests: u32 n, n 8-byte page digests (host/page_digest.h)
//   role  what a Value field is to the call (ValueRole); Data for the other types
//
// What a call record holds after its fixed part, in this order: arguments; the host bytes
// that it read, as it read them; what the environment answered; what it gave back. A new kind
// is a new line here, the place that records it and the replay's re-enactment of it.
#define TOLM_RECORDING_ITEMS(X, F)                                                                           \
    X(1, Argument, "argument", F(Value, value, Argument))                                                    \
    X(2, Read, "read", F(Value, where, ReadWhere) F(Bytes, bytes, Data))                                     \
    X(3, Pointer, "pointer", F(Side, side, Data) F(Value, where, PointerWhere) F(Value, what, PointerWhat))  \
    X(4, Result, "result", F(Value, value, Result))                                                          \
    X(5, Written, "written", F(Value, where, WrittenWhere) F(Bytes, bytes, Data))                            \
    X(6, HostCall, "host call",                                                                              \
      F(Function, function, Data) F(Value, first, HostCallArgument) F(Value, second, HostCallArgument)       \
          F(Text, text, Data))                                                                               \
    X(7, Allocation, "allocation", F(Heap, heap, Data) F(U32, bytes, Data) F(Value, given, AllocationGiven)) \
    X(8, Freed, "freed", F(Heap, heap, Data) F(Value, block, FreedBlock))                                    \
    X(9, DebugLine, "debug line", F(Line, text, Data))                                                       \
    X(10, Alias, "alias", F(Value, alias, Alias) F(Value, of, AliasOf))                                      \
    X(11, BlockSize, "block size", F(Value, block, BlockSizeBlock) F(U32, bytes, Data))                         \
    X(12, WrittenDigest, "written digest",                                                                   \
      F(Value, where, WrittenWhere) F(U32, bytes, Data) F(Digests, pages, Data))                             \
    X(13, Entries, "entries",                                                                                \
      F(Value, where, ReadWhere) F(U32, stride, Data) F(U32, size, Data) F(Bytes, bytes, Data))

// The types of an item's fields.
enum class FieldType { Value, U32, Side, Heap, Function, Bytes, Text, Line, Digests };

#define TOLM_RECORDING_ITEM_ENUM(number, Name, name, fields) Name = number,
enum class ItemKind : std::uint32_t { TOLM_RECORDING_ITEMS(TOLM_RECORDING_ITEM_ENUM, TOLM_RECORDING_NO_FIELDS) };
#undef TOLM_RECORDING_ITEM_ENUM

// Each item kind as a struct of its fields in file order, a field of type T typed
// ItemField<FieldType::T>::Type, which the side that expands this names where it does: what the
// recorder hands over for a field is not what the reader keeps of it.
#define TOLM_RECORDING_ITEM_MEMBER(type, member, role) \
    typename ItemField<::tolm::recording::FieldType::type>::Type member;
#define TOLM_RECORDING_ITEM_STRUCT(number, Name, name, fields) \
    struct Name {                                              \
        fields                                                 \
    };
#define TOLM_RECORDING_ITEM_STRUCTS TOLM_RECORDING_ITEMS(TOLM_RECORDING_ITEM_STRUCT, TOLM_RECORDING_ITEM_MEMBER)

// What a value is to the call that carries it.
enum class ValueRole {
    Data,  // not a value: a number, a length or bytes
    Target,
    Argument,
    Result,
    ReadWhere,
    WrittenWhere,
    PointerWhere,
    PointerWhat,         // of a pointer among the bytes read
    WrittenPointerWhat,  // the same field of a pointer among the bytes written: its side tells them apart
    HostCallArgument,
    AllocationGiven,
    FreedBlock,
    Alias,
    AliasOf,
    BlockSizeBlock,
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
static_assert(offsetof(Value, kind) == 0 && offsetof(Value, ordinal) == 4 && offsetof(Value, offset) == 8);

// The fixed parts of the records, as they lie in the file (packed, little-endian); the
// variable parts follow them.
#pragma pack(push, 1)
struct HeaderRecord {
    std::uint16_t majorVersion;
    std::uint16_t minorVersion;
    std::uint32_t slotListHash;
    std::uint32_t processId;
    std::uint32_t versionLength;  // the module's version text follows
};
struct CallRecord {
    std::uint32_t sequence;
    std::uint8_t where;  // Interface
    std::uint8_t depth;
    std::uint16_t slot;
    Value target;  // the items follow
};
struct EndRecord {
    std::uint32_t callsWritten;
};
#pragma pack(pop)
static_assert(sizeof(HeaderRecord) == 16);
static_assert(offsetof(HeaderRecord, majorVersion) == 0 && offsetof(HeaderRecord, minorVersion) == 2 &&
              offsetof(HeaderRecord, slotListHash) == 4 && offsetof(HeaderRecord, processId) == 8 &&
              offsetof(HeaderRecord, versionLength) == 12);
static_assert(sizeof(CallRecord) == 20);
static_assert(offsetof(CallRecord, sequence) == 0 && offsetof(CallRecord, where) == 4 &&
              offsetof(CallRecord, depth) == 5 && offsetof(CallRecord, slot) == 6 && offsetof(CallRecord, target) == 8);
static_assert(sizeof(EndRecord) == 4 && offsetof(EndRecord, callsWritten) == 0);

enum class PointerSide : std::uint32_t { Read = 0, Written = 1 };
inline constexpr std::uint32_t kPointerSideCount = 2;
enum class HostFunction : std::uint32_t { Message = 0, Misuse = 1, RemoveSpoItem = 2, FreeDesignTemplate = 3 };
enum class Heap : std::uint32_t { Process = 0, Module = 1 };
inline constexpr std::uint32_t kHeapCount = 2;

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
