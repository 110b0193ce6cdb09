#include "tools/zgxhost/recording/recording_parser.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <iterator>
#include <map>
#include <string_view>
#include <utility>

#include "host/leb128.h"
#include "host/page_digest.h"
#include "platform/recording_io.h"
#include "tools/zgxhost/recording/value_text.h"

namespace tolm::zgxhost {
namespace {

using namespace recording;

// A field that runs past what holds it, named where it would start.
[[noreturn, gnu::noinline, gnu::cold]] void EndsBeforeItsFields(std::uint64_t at, const char* what,
                                                                std::size_t length) {
    throw MalformedRecording(at, std::string(what) + " ends before its fields do (" + std::to_string(length) +
                                     " bytes long)");
}

[[noreturn, gnu::noinline, gnu::cold]] void LongerThan32Bits(std::uint64_t at) {
    throw MalformedRecording(at, "a LEB128 number longer than 32 bits");
}

// A LEB128 number from `at`, its value and the byte after it; or where it goes wrong. Apart from
// the readers, so that what holds a reader's cursor never leaves the registers for it.
struct LongNumber {
    enum Fault { kWhole, kPastTheEnd, kLongerThan32Bits };
    std::uint32_t value;
    const std::uint8_t* next;  // the byte after it; for kPastTheEnd, the end that it runs to
    Fault fault;
};
[[gnu::noinline]] LongNumber ReadLongNumber(const std::uint8_t* at, const std::uint8_t* end) {
    std::uint32_t value = 0;
    for (unsigned i = 0;; ++i) {
        if (at == end) return {value, at, LongNumber::kPastTheEnd};
        const std::uint8_t byte = *at++;
        if (i == kLongestLeb128 - 1 && byte > 0x0F) return {value, at, LongNumber::kLongerThan32Bits};
        value |= std::uint32_t{byte & 0x7Fu} << (7 * i);
        if ((byte & 0x80) == 0) return {value, at, LongNumber::kWhole};
    }
}

// Reads little-endian fields from one frame's bytes, in place; any read past them is malformed.
// Every length is checked against what is left of the frame, which lies in the file, before
// anything is made of that size. A compact reader (format 2.0) takes u32 fields as LEB128 and
// values by their tags. The cursor is a plain pointer: a field costs a comparison with the
// frame's end, and the file offset is worked out only where one is named.
//
// The reader's steps, the fields' and the call reader's are inlined into the reading of a
// call: a reader whose address reached a call left out of line would keep its cursor in
// memory, and each field would wait on the store of the one before (three times the time).
class FieldReader {
public:
    // `bytes` are the frame's `length` bytes, the first of them at file offset `start`.
    FieldReader(const std::uint8_t* bytes, std::uint64_t start, std::size_t length, const char* what,
                bool compact = false)
        : origin_(bytes), begin_(bytes), at_(bytes), end_(bytes + length), originAt_(start), what_(what),
          compact_(compact) {}

    bool Compact() const { return compact_; }

    [[gnu::always_inline]] std::uint64_t At() const { return OffsetOf(at_); }
    // Where the cursor is, as a place in these bytes: its file offset is worked out only where
    // one is named or kept.
    [[gnu::always_inline]] const std::uint8_t* Here() const { return at_; }
    [[gnu::always_inline]] std::uint64_t OffsetOf(const std::uint8_t* place) const {
        return originAt_ + static_cast<std::size_t>(place - origin_);
    }
    // The next `length` bytes, which the caller keeps within Left(), read as a field of their own.
    // It counts its offsets from the same place as this one: making it costs no file offset.
    [[gnu::always_inline]] FieldReader Part(std::size_t length, const char* what) const {
        return FieldReader(origin_, at_, at_ + length, originAt_, leaveFrom_, what, compact_);
    }
    // Byte fields of at least `bytes` are left in the file, by their place.
    void LeaveInFileFrom(std::uint64_t bytes) { leaveFrom_ = bytes; }
    std::uint64_t LeftInFileFrom() const { return leaveFrom_; }
    [[gnu::always_inline]] bool AtEnd() const { return at_ == end_; }
    [[gnu::always_inline]] std::size_t Left() const { return static_cast<std::size_t>(end_ - at_); }

    template <typename T>
    [[gnu::always_inline]] T Take() {
        Need(sizeof(T));
        T value = 0;
        for (std::size_t i = 0; i < sizeof(T); ++i) value |= static_cast<T>(T{at_[i]} << (8 * i));
        at_ += sizeof(T);
        return value;
    }
    [[gnu::always_inline]] std::uint8_t TakeByte() {
        Need(1);
        return *at_++;
    }
    // A u32 field: four bytes, or from format 2.0 on a LEB128 number of at most 32 bits.
    [[gnu::always_inline]] std::uint32_t TakeNumber() {
        if (!compact_) return Take<std::uint32_t>();
        // Most numbers are one byte, and most others two (a slot, a screen's size).
        if (at_ != end_ && *at_ < 0x80) return *at_++;
        if (end_ - at_ >= 2 && at_[1] < 0x80) {
            const std::uint32_t value = (at_[0] & 0x7Fu) | std::uint32_t{at_[1]} << 7;
            at_ += 2;
            return value;
        }
        return TakeLongNumber();
    }
    [[gnu::always_inline]] Value TakeValue() {
        const std::uint8_t* const start = at_;
        Value value{};
        if (compact_) {
            const std::uint8_t tag = TakeByte();
            if ((tag & ~(kValueKindBits | kValueHasOffset)) != 0) BadTag(OffsetOf(start), tag);
            value.kind = tag & kValueKindBits;
            if (value.kind != static_cast<std::uint32_t>(ValueKind::Null)) value.ordinal = TakeNumber();
            if ((tag & kValueHasOffset) != 0) {
                value.offset = TakeNumber();
                // An offset of 0 is written as no offset: one value, one spelling.
                if (value.offset == 0) {
                    throw MalformedRecording(OffsetOf(start), "a value whose tag says it has an offset of 0");
                }
            }
        } else {
            value.kind = Take<std::uint32_t>();
            value.ordinal = Take<std::uint32_t>();
            value.offset = Take<std::uint32_t>();
        }
        if (value.kind >= std::size(kValueKindNames)) BadKind(OffsetOf(start), value.kind);
        // A number is its ordinal and null is nothing; every identity is counted from 1.
        const bool good = value.kind == static_cast<std::uint32_t>(ValueKind::Number)
                              ? value.offset == 0
                              : value.kind == static_cast<std::uint32_t>(ValueKind::Null)
                                    ? value.ordinal == 0 && value.offset == 0
                                    : value.ordinal != 0;
        if (!good) BadValue(OffsetOf(start), value);
        return value;
    }
    // The next `count` bytes where they lie.
    [[gnu::always_inline]] const std::uint8_t* TakeInPlace(std::uint64_t count) {
        Need(count);
        const std::uint8_t* const taken = at_;
        at_ += static_cast<std::size_t>(count);
        return taken;
    }
    [[gnu::always_inline]] std::string TakeText(std::uint64_t count) {
        Need(count);
        std::string taken(reinterpret_cast<const char*>(at_), static_cast<std::size_t>(count));
        at_ += static_cast<std::size_t>(count);
        return taken;
    }
    [[gnu::always_inline]] void Skip(std::uint64_t count) {
        Need(count);
        at_ += static_cast<std::size_t>(count);
    }

private:
    FieldReader(const std::uint8_t* origin, const std::uint8_t* begin, const std::uint8_t* end, std::uint64_t originAt,
                std::uint64_t leaveFrom, const char* what, bool compact)
        : origin_(origin), begin_(begin), at_(begin), end_(end), originAt_(originAt), leaveFrom_(leaveFrom),
          what_(what), compact_(compact) {}

    [[gnu::always_inline]] void Need(std::uint64_t count) const {
        if (count > Left()) EndsBeforeItsFields(At(), what_, static_cast<std::size_t>(end_ - begin_));
    }
    [[gnu::always_inline]] std::uint32_t TakeLongNumber() {
        const LongNumber number = ReadLongNumber(at_, end_);
        if (number.fault == LongNumber::kPastTheEnd) {
            EndsBeforeItsFields(OffsetOf(number.next), what_, static_cast<std::size_t>(end_ - begin_));
        }
        if (number.fault == LongNumber::kLongerThan32Bits) LongerThan32Bits(OffsetOf(at_));
        at_ = number.next;
        return number.value;
    }
    [[noreturn, gnu::noinline, gnu::cold]] static void BadTag(std::uint64_t at, std::uint8_t tag) {
        throw MalformedRecording(at, "a value tag " + std::to_string(tag) + " with bits the format does not have");
    }
    [[noreturn, gnu::noinline, gnu::cold]] static void BadKind(std::uint64_t at, std::uint32_t kind) {
        throw MalformedRecording(at, "a value of unknown kind " + std::to_string(kind));
    }
    [[noreturn, gnu::noinline, gnu::cold]] static void BadValue(std::uint64_t at, const Value& value) {
        switch (static_cast<ValueKind>(value.kind)) {
            case ValueKind::Number: throw MalformedRecording(at, "a number with an offset");
            case ValueKind::Null: throw MalformedRecording(at, "a null value with an ordinal or an offset");
            default:
                throw MalformedRecording(at, "a value of kind " + std::string(kValueKindNames[value.kind]) +
                                                 " with ordinal 0; ordinals count from 1");
        }
    }

    const std::uint8_t* origin_;  // at file offset originAt_
    const std::uint8_t* begin_;
    const std::uint8_t* at_;
    const std::uint8_t* end_;
    std::uint64_t originAt_;
    std::uint64_t leaveFrom_ = UINT64_MAX;
    const char* what_;
    bool compact_;
};

// One field of an item, by its type in the item list.
template <FieldType Type>
struct Field;
template <>
struct Field<FieldType::Value> {
    using Type = Value;
    [[gnu::always_inline]] static Type Take(FieldReader& fields) { return fields.TakeValue(); }
};
template <>
struct Field<FieldType::U32> {
    using Type = std::uint32_t;
    [[gnu::always_inline]] static Type Take(FieldReader& fields) { return fields.TakeNumber(); }
};
// A number of a closed list: one that the format does not have is malformed.
[[gnu::always_inline]] inline std::uint32_t TakeListed(FieldReader& fields, std::uint32_t count, const char* what) {
    const std::uint8_t* const at = fields.Here();
    const auto number = fields.TakeNumber();
    if (number >= count) {
        throw MalformedRecording(fields.OffsetOf(at),
                                 std::string(what) + " " + std::to_string(number) + ", which the format does not have");
    }
    return number;
}
template <>
struct Field<FieldType::Side> {
    using Type = PointerSide;
    [[gnu::always_inline]] static Type Take(FieldReader& fields) {
        return static_cast<PointerSide>(TakeListed(fields, kPointerSideCount, "pointer side"));
    }
};
template <>
struct Field<FieldType::Heap> {
    using Type = std::uint32_t;
    [[gnu::always_inline]] static Type Take(FieldReader& fields) { return TakeListed(fields, kHeapCount, "heap"); }
};
template <>
struct Field<FieldType::Function> {
    using Type = std::uint32_t;
    [[gnu::always_inline]] static Type Take(FieldReader& fields) { return TakeListed(fields, std::size(kHostFunctionNames), "host function"); }
};
template <>
struct Field<FieldType::Bytes> {
    // The bytes where they lie in the record, copied where the model keeps them; or their place
    // in the file.
    struct Type {
        const std::uint8_t* held;
        std::uint32_t heldCount;
        std::optional<FileRange> inFile;
    };
    [[gnu::always_inline]] static Type Take(FieldReader& fields) {
        const auto count = fields.TakeNumber();
        if (count < fields.LeftInFileFrom()) return {fields.TakeInPlace(count), count, {}};
        const std::uint64_t at = fields.At();
        fields.Skip(count);
        return {nullptr, 0, FileRange{at, count}};
    }
};
template <>
struct Field<FieldType::Text> {
    using Type = std::string;
    [[gnu::always_inline]] static Type Take(FieldReader& fields) { return fields.TakeText(fields.TakeNumber()); }
};
template <>
struct Field<FieldType::Line> {
    using Type = std::string;
    [[gnu::always_inline]] static Type Take(FieldReader& fields) { return fields.TakeText(fields.Left()); }
};

template <>
struct Field<FieldType::Digests> {
    using Type = std::vector<std::uint64_t>;
    [[gnu::always_inline]] static Type Take(FieldReader& fields) {
        const std::uint64_t at = fields.At();
        const std::uint32_t count = fields.TakeNumber();
        if (count > fields.Left() / sizeof(std::uint64_t)) {
            throw MalformedRecording(at, "a count of " + std::to_string(count) + " digests, more than its item holds");
        }
        Type pages(count);
        for (std::uint64_t& page : pages) page = fields.Take<std::uint64_t>();
        return pages;
    }
};

// Each item kind's fields as the file holds them, from the item list.
namespace items {
template <FieldType Type>
using ItemField = Field<Type>;
TOLM_RECORDING_ITEM_STRUCTS
}  // namespace items

void ReadHeader(FieldReader fields, Recording& recording) {
    const std::uint64_t versionAt = fields.At();
    recording.majorVersion = fields.Take<std::uint16_t>();
    recording.minorVersion = fields.Take<std::uint16_t>();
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
    if (!fields.AtEnd()) throw MalformedRecording(fields.At(), "a header longer than its fields");
}

// A host block first known by its address alone and later found inside another is that one,
// at an offset, wherever it appears.
void Canonical(Value& value, const Aliases& aliases) {
    for (int step = 0; step < 64; ++step) {
        const auto alias = aliases.find(IdentityKey(value));
        if (alias == aliases.end()) return;
        value = {alias->second.kind, alias->second.ordinal, alias->second.offset + value.offset};
    }
}

// One call record's items into the model: each kind's fields read as the item list says, then
// kept where the model holds that kind.
class CallReader {
public:
    CallReader(RecordedCall& call, Aliases& aliases, SpareBytes& spare) : call_(call), aliases_(aliases), spare_(spare) {}

    [[gnu::always_inline]] void Read(FieldReader& fields) {
        fields_ = &fields;
        while (!fields.AtEnd()) {
            const std::uint8_t* const itemAt = fields.Here();
            const std::uint32_t kind = fields.Compact() ? fields.TakeByte() : fields.Take<std::uint32_t>();
            const auto length = fields.TakeNumber();
            if (length > fields.Left()) {
                throw MalformedRecording(fields.OffsetOf(itemAt), "an item of " + std::to_string(length) +
                                                                      " bytes that runs past its call record");
            }
            FieldReader item = fields.Part(length, "an item");
            fields.Skip(length);
            itemAt_ = itemAt;
            if (!ReadItem(static_cast<ItemKind>(kind), item)) continue;  // a kind of a newer minor version
            if (!item.AtEnd()) {
                throw MalformedRecording(item.At(),
                                         "an item of kind " + std::to_string(kind) + " longer than its fields");
            }
        }
        Next();
    }

private:
    // False for a kind that the item list does not have.
    [[gnu::always_inline]] bool ReadItem(ItemKind kind, FieldReader& fields) {
        switch (kind) {
#define TOLM_ITEM_FIELD(type, member, role) item.member = Field<FieldType::type>::Take(fields);
#define TOLM_ITEM_CASE(number, Name, name, fields_) \
    case ItemKind::Name: {                          \
        items::Name item;                           \
        fields_ Keep(std::move(item));              \
        return true;                                \
    }
            TOLM_RECORDING_ITEMS(TOLM_ITEM_CASE, TOLM_ITEM_FIELD)
#undef TOLM_ITEM_CASE
#undef TOLM_ITEM_FIELD
        }
        return false;
    }

    // Where the model keeps each kind. A block's size belongs to the free that follows it at
    // once, so every kind but that one ends the wait for it, and one that ends it unmet breaks
    // the format.
    [[gnu::always_inline]] void Keep(items::Argument&& item) {
        Next();
        call_.arguments.push_back(item.value);
        call_.argumentsAt.push_back(ItemAt());
    }
    [[gnu::always_inline]] void Keep(items::Read&& item) {
        Next();
        call_.reads.push_back({item.where, Held(item.bytes), ItemAt(), item.bytes.inFile});
    }
    [[gnu::always_inline]] void Keep(items::Pointer&& item) {
        Next();
        call_.pointers.push_back({item.side, item.where, item.what, ItemAt()});
    }
    [[gnu::always_inline]] void Keep(items::Result&& item) {
        Next();
        if (call_.result) throw MalformedRecording(ItemAt(), "a second result item: a call answers once");
        call_.result = item.value;
    }
    [[gnu::always_inline]] void Keep(items::Written&& item) {
        Next();
        call_.written.push_back({item.where, Held(item.bytes), ItemAt(), item.bytes.inFile});
    }
    [[gnu::always_inline]] void Keep(items::HostCall&& item) {
        Next();
        call_.hostCalls.push_back({item.function, item.first, item.second, std::move(item.text)});
    }
    [[gnu::always_inline]] void Keep(items::Allocation&& item) {
        Next();
        call_.allocations.push_back({item.heap, item.bytes, item.given});
    }
    [[gnu::always_inline]] void Keep(items::Freed&& item) {
        std::optional<std::uint32_t> bytes;
        // A bad size is named where it stands: at the block size item.
        std::uint64_t at = ItemAt();
        if (blockSize_ && IdentityKey(blockSize_->block) == IdentityKey(item.block) &&
            blockSize_->block.offset == item.block.offset) {
            bytes = blockSize_->bytes;
            at = blockSizeAt_;
            blockSize_.reset();
        }
        Next();
        call_.freed.push_back({item.heap, item.block, bytes, at});
    }
    [[gnu::always_inline]] void Keep(items::DebugLine&& item) {
        Next();
        if (debugLineSeen_) throw MalformedRecording(ItemAt(), "a second debug line item: a call has one line");
        debugLineSeen_ = true;
        call_.debugLine = std::move(item.text);
    }
    [[gnu::always_inline]] void Keep(items::Alias&& item) {
        Next();
        aliases_[IdentityKey(item.alias)] = item.of;
    }
    [[gnu::always_inline]] void Keep(items::BlockSize&& item) {
        Next();
        blockSize_ = item;
        blockSizeAt_ = ItemAt();
    }
    [[gnu::always_inline]] void Keep(items::WrittenDigest&& item) {
        Next();
        if (item.pages.size() != DigestPages(item.bytes)) {
            throw MalformedRecording(ItemAt(), "a written digest of " + std::to_string(item.pages.size()) +
                                                  " pages for " + std::to_string(item.bytes) + " bytes, which take " +
                                                  std::to_string(DigestPages(item.bytes)) + " pages of " +
                                                  std::to_string(kDigestPageBytes));
        }
        call_.writtenDigests.push_back({item.where, item.bytes, std::move(item.pages), ItemAt()});
    }
    [[gnu::always_inline]] void Keep(items::Entries&& item) {
        Next();
        const std::uint64_t bytes = item.bytes.inFile ? item.bytes.inFile->length : item.bytes.heldCount;
        if (item.size == 0 || bytes % item.size != 0) {
            throw MalformedRecording(ItemAt(), "entries of " + std::to_string(bytes) +
                                                  " bytes, not a whole number of entries of " +
                                                  std::to_string(item.size) + " bytes");
        }
        call_.entries.push_back({item.where, item.stride, item.size, Held(item.bytes), ItemAt(), item.bytes.inFile});
    }
    [[gnu::always_inline]] void Next() {
        if (blockSize_) {
            throw MalformedRecording(blockSizeAt_, "a block size item that the free of its block does not follow");
        }
    }

    [[gnu::always_inline]] std::uint64_t ItemAt() const { return fields_->OffsetOf(itemAt_); }
    // A byte field's bytes, in the room of an earlier call's byte item when there is some.
    std::vector<std::uint8_t> Held(const Field<FieldType::Bytes>::Type& field) {
        std::vector<std::uint8_t> held;
        if (field.heldCount == 0) return held;
        if (!spare_.empty()) {
            held = std::move(spare_.back());
            spare_.pop_back();
        }
        held.assign(field.held, field.held + field.heldCount);
        return held;
    }

    RecordedCall& call_;
    Aliases& aliases_;
    SpareBytes& spare_;
    const FieldReader* fields_ = nullptr;  // the record's
    const std::uint8_t* itemAt_ = nullptr;
    bool debugLineSeen_ = false;
    std::optional<items::BlockSize> blockSize_;
    std::uint64_t blockSizeAt_ = 0;
};

// The call record of `length` bytes at `bytes`, which lie at file offset `payloadAt`.
// `sequence`: the previous call record's sequence number, which format 2.0 counts from. The
// record's reader is made here, not handed over, so that its cursor can stay in registers.
[[gnu::always_inline]] inline void ReadCall(std::uint64_t frameAt, const std::uint8_t* bytes, std::uint64_t payloadAt, std::uint32_t length,
              bool compact, std::uint64_t leaveInFileFrom, Aliases& aliases, SpareBytes& spare, RecordedCall& call,
              std::uint32_t& sequence) {
    FieldReader fields(bytes, payloadAt, length, "a record", compact);
    fields.LeaveInFileFrom(leaveInFileFrom);
    call.offset = frameAt;
    const std::uint8_t* const sequenceAt = fields.Here();
    std::uint8_t where = 0;
    std::uint32_t slot = 0;
    const std::uint8_t* depthAt = nullptr;
    const std::uint8_t* slotAt = nullptr;
    const std::uint8_t* interfaceAt = nullptr;
    if (fields.Compact()) {
        const std::uint32_t step = fields.TakeNumber();
        if (step > UINT32_MAX - sequence) {
            throw MalformedRecording(fields.OffsetOf(sequenceAt), "a sequence step of " + std::to_string(step) +
                                                                      " that takes the call's number past 32 bits");
        }
        call.sequence = sequence + step;
        interfaceAt = depthAt = fields.Here();
        const auto interfaceAndDepth = fields.TakeByte();
        where = interfaceAndDepth & kInterfaceBits;
        call.depth = static_cast<std::uint8_t>(interfaceAndDepth >> kDepthShift);
        slotAt = fields.Here();
        slot = fields.TakeNumber();
    } else {
        call.sequence = fields.Take<std::uint32_t>();
        interfaceAt = fields.Here();
        where = fields.TakeByte();
        depthAt = fields.Here();
        call.depth = fields.TakeByte();
        slotAt = fields.Here();
        slot = fields.Take<std::uint16_t>();
    }
    sequence = call.sequence;
    if (call.depth > 1) {
        throw MalformedRecording(fields.OffsetOf(depthAt),
                                 "a call of depth " + std::to_string(call.depth) +
                                     "; a call is the host's (0) or the module's own inside the next call (1)");
    }
    const unsigned slotCount = SlotCount(where);
    if (slotCount == 0) {
        throw MalformedRecording(fields.OffsetOf(interfaceAt), "a call on unknown interface " + std::to_string(where));
    }
    if (slot >= slotCount) {
        throw MalformedRecording(fields.OffsetOf(slotAt),
                                 "a call of slot " + std::to_string(slot) + ", which its interface does not have");
    }
    call.slot = static_cast<std::uint16_t>(slot);
    call.where = static_cast<Interface>(where);
    call.target = fields.TakeValue();
    CallReader(call, aliases, spare).Read(fields);
}

// A call record's model made empty for the next, its vectors' room kept, and a small byte
// item's room given to `spare` for the next call's items.
[[gnu::always_inline]] inline void ClearCall(RecordedCall& call, SpareBytes& spare) {
    // As much as a few cameras' records: the room kept stays small beside a mesh's fields.
    constexpr std::size_t kSpareBytes = 4096;
    constexpr std::size_t kSpareItems = 8;
    const auto keep = [&spare](std::vector<std::uint8_t>& bytes) {
        if (bytes.capacity() != 0 && bytes.capacity() <= kSpareBytes && spare.size() < kSpareItems) {
            spare.push_back(std::move(bytes));
        }
    };
    for (RecordedBytes& read : call.reads) keep(read.bytes);
    for (RecordedBytes& written : call.written) keep(written.bytes);
    for (RecordedEntries& entries : call.entries) keep(entries.bytes);
    call.arguments.clear();
    call.argumentsAt.clear();
    call.result.reset();
    call.reads.clear();
    call.written.clear();
    call.pointers.clear();
    call.hostCalls.clear();
    call.allocations.clear();
    call.freed.clear();
    call.debugLine.clear();
    call.writtenDigests.clear();
    call.entries.clear();
}

// Bytes in memory, for the fuzzers and the tests.
class MemoryBytes : public RecordingBytes {
public:
    explicit MemoryBytes(const std::vector<std::uint8_t>& bytes) : bytes_(bytes) {}
    std::uint64_t Size() const override { return bytes_.size(); }
    void Read(std::uint64_t at, std::uint8_t* into, std::size_t count) override {
        std::memcpy(into, bytes_.data() + at, count);
    }
    const std::uint8_t* View(std::uint64_t at, std::size_t /*count*/) override {
        return bytes_.data() + static_cast<std::size_t>(at);
    }

private:
    const std::vector<std::uint8_t>& bytes_;
};

}  // namespace

void ResolveAliases(RecordedCall& call, const Aliases& aliases) {
    if (aliases.empty()) return;
    ForEachValue(call, [&aliases](ValueRole, Value& value, std::optional<std::size_t>, std::uint64_t) {
        Canonical(value, aliases);
    });
}

RecordingReader::RecordingReader(RecordingBytes& bytes, std::uint64_t leaveInFileFrom)
    : bytes_(bytes), leaveInFileFrom_(leaveInFileFrom) {
    head_.fileBytes = bytes.Size();
    std::uint8_t mark[sizeof kMagic];
    if (head_.fileBytes < sizeof kMagic ||
        (bytes.Read(0, mark, sizeof mark), std::memcmp(mark, kMagic, sizeof kMagic) != 0)) {
        throw MalformedRecording(0, "not a tolm recording: it does not start with the recording's mark");
    }
    at_ = sizeof kMagic;
    // The header comes first: a call before it is refused there.
    RecordedCall none;
    if (NextRecord(none)) throw MalformedRecording(sizeof kMagic, "the first record is not the recording's header");
    if (!headerSeen_) throw MalformedRecording(sizeof kMagic, "the recording has no header: it was cut at its start");
}

RecordingReader::RecordingReader(RecordingBytes& bytes, std::uint64_t leaveInFileFrom, const Recording& head,
                                 ReadingPlace place, std::uint64_t callsBefore)
    : bytes_(bytes), leaveInFileFrom_(leaveInFileFrom), aliases_(std::move(place.aliases)), at_(place.at),
      callsRead_(place.callsRead), sequence_(place.sequence), callsBefore_(callsBefore),
      recordBytesTo_(callsBefore != UINT64_MAX ? kPartRecordBytes : UINT32_MAX), part_(callsBefore != UINT64_MAX),
      headerSeen_(true) {
    head_ = head;
    head_.calls.clear();
    head_.fileBytes = bytes.Size();
    head_.ended = false;
    head_.cutAt.reset();
}

bool RecordingReader::NextRecord(RecordedCall& call) {
    const std::uint64_t size = head_.fileBytes;
    while (at_ < size) {
        const std::uint64_t at = at_;
        if (at >= callsBefore_) break;
        // The header keeps the frame of 1.x, so that any reader learns the version from it; from
        // 2.0 on a frame is a kind byte and a LEB128 length, which a cut may have left unfinished.
        const bool compact = headerSeen_ && head_.majorVersion >= kFirstCompactMajorVersion;
        // A small record is viewed whole with its frame, where the bytes allow, and read in place.
        const std::size_t viewed = static_cast<std::size_t>(std::min<std::uint64_t>(kViewedRecordBytes, size - at));
        const std::uint8_t* const view = bytes_.View(at, viewed);
        std::uint8_t frameCopy[std::max(sizeof(Frame), kCompactKindBytes + kLongestLeb128)];
        const std::uint8_t* frameBytes = view;
        std::size_t frameLength = sizeof(Frame);
        if (compact) {
            const std::size_t longest = std::min<std::size_t>(kCompactKindBytes + kLongestLeb128, viewed);
            if (view == nullptr) {
                bytes_.Read(at, frameCopy, longest);
                frameBytes = frameCopy;
            }
            // Unwritten room, or a record whose kind was never stored: whatever its length says.
            if (frameBytes[0] == kUnwrittenRoomKind) break;
            frameLength = kCompactKindBytes + 1;
            while (frameLength < longest && (frameBytes[frameLength - 1] & 0x80) != 0) ++frameLength;
            if (frameLength > longest || (frameBytes[frameLength - 1] & 0x80) != 0) {
                if (frameLength >= kCompactKindBytes + kLongestLeb128) {
                    throw MalformedRecording(at, "a record's frame whose LEB128 length is longer than 32 bits");
                }
                break;
            }
        } else {
            if (size - at < sizeof(Frame)) break;
            if (view == nullptr) {
                bytes_.Read(at, frameCopy, sizeof(Frame));
                frameBytes = frameCopy;
            }
        }
        FieldReader frame(frameBytes, at, frameLength, "a record's frame", compact);
        const std::uint32_t kind = compact ? frame.TakeByte() : frame.Take<std::uint32_t>();
        const auto length = frame.TakeNumber();
        const std::uint64_t payloadAt = at + frameLength;
        // Room that the recorder had reserved and not yet filled when its host was killed: what
        // was written ends here, the whole records before it are good.
        if (kind == kUnwrittenRoomKind || length > size - payloadAt) break;
        if (length > recordBytesTo_ || (kind != static_cast<std::uint32_t>(RecordKind::Call) && part_)) break;
        if (head_.ended) throw MalformedRecording(at, "a record after the end record");
        if (!headerSeen_ && kind != static_cast<std::uint32_t>(RecordKind::Header)) {
            // Left for the caller, who knows whether the header was due.
            return true;
        }
        at_ = payloadAt + length;
        if (kind != static_cast<std::uint32_t>(RecordKind::Header) &&
            kind != static_cast<std::uint32_t>(RecordKind::Call) && kind != static_cast<std::uint32_t>(RecordKind::End)) {
            continue;  // a kind of a newer minor version
        }
        // A record mostly of big fields is read without them, so that they are never held.
        if (kind == static_cast<std::uint32_t>(RecordKind::Call) && leaveInFileFrom_ <= length / 2 &&
            ReadWithoutBigFields(at, payloadAt, length, compact, call)) {
            ++callsRead_;
            return true;
        }
        const std::uint8_t* record = nullptr;
        if (view != nullptr && length <= viewed - frameLength) {
            record = view + frameLength;
        } else if (length != 0 && (record = bytes_.View(payloadAt, length)) == nullptr) {
            record_.resize(length);
            bytes_.Read(payloadAt, record_.data(), length);
            record = record_.data();
        }
        if (kind == static_cast<std::uint32_t>(RecordKind::Call)) {
            ClearCall(call, spareBytes_);
            ReadCall(at, record, payloadAt, length, compact, leaveInFileFrom_, aliases_, spareBytes_, call, sequence_);
            ++callsRead_;
            Release();
            return true;
        }
        FieldReader payload(record, payloadAt, length, "a record", compact);
        switch (static_cast<RecordKind>(kind)) {
            case RecordKind::Header:
                if (headerSeen_) throw MalformedRecording(at, "a second header");
                ReadHeader(payload, head_);
                headerSeen_ = true;
                // The header is all that the constructor wants.
                if (callsRead_ == 0) return false;
                break;
            case RecordKind::End: {
                const auto count = payload.TakeNumber();
                if (!payload.AtEnd()) throw MalformedRecording(payload.At(), "an end record longer than its field");
                if (count != callsRead_) {
                    throw MalformedRecording(at, "the end record counts " + std::to_string(count) +
                                                     " calls, but the recording holds " + std::to_string(callsRead_));
                }
                head_.ended = true;
                break;
            }
            default: break;
        }
    }
    Release();
    // What a part does not read is read after it, by a reader from the place where it stopped.
    if (part_) return false;
    if (at_ < size) head_.cutAt = at_;
    done_ = true;
    return false;
}

namespace {

// The places of the byte fields that a call left in the file, in file order.
std::vector<std::uint64_t> LeftInFile(const RecordedCall& call) {
    std::vector<std::uint64_t> left;
    for (const auto* items : {&call.reads, &call.written}) {
        for (const RecordedBytes& bytes : *items) {
            if (bytes.inFile) left.push_back(bytes.inFile->at);
        }
    }
    for (const RecordedEntries& entries : call.entries) {
        if (entries.inFile) left.push_back(entries.inFile->at);
    }
    std::sort(left.begin(), left.end());
    return left;
}

// A call record's frames walked over bytes that are loaded only as the walk comes to them, in
// 1.x's fixed words or 2.0's compact fields. A walk that finds something the format does not
// have stops (`lost`); the reader then finds what is wrong.
class FrameWalk {
public:
    using Load = std::function<void(std::uint64_t from, std::uint64_t to)>;
    FrameWalk(const std::uint8_t* bytes, std::uint64_t length, bool compact, Load load)
        : bytes_(bytes), length_(length), compact_(compact), load_(std::move(load)) {}

    std::uint64_t at = 0;
    bool lost = false;

    void SkipFixedFields() {
        if (!compact_) return Skip(sizeof(CallRecord));
        Number();
        Skip(1);
        Number();
        SkipValue();
    }
    std::uint32_t Kind() { return compact_ ? Byte() : Word(); }
    std::uint32_t Number() {
        if (!compact_) return Word();
        std::uint32_t value = 0;
        for (unsigned i = 0; i < kLongestLeb128 && !lost; ++i) {
            const std::uint8_t byte = Byte();
            value |= std::uint32_t{byte & 0x7Fu} << (7 * i);
            if ((byte & 0x80) == 0) return value;
        }
        lost = true;
        return 0;
    }
    void SkipValue() {
        if (!compact_) return Skip(sizeof(Value));
        const std::uint8_t tag = Byte();
        if ((tag & kValueKindBits) != static_cast<std::uint8_t>(ValueKind::Null)) Number();
        if ((tag & kValueHasOffset) != 0) Number();
    }
    // The bytes to `to` loaded, and the walk there.
    void LoadTo(std::uint64_t to) {
        if (lost || to <= at) return;
        load_(at, to);
        at = to;
    }
    void Skip(std::uint64_t count) {
        if (count > length_ - at) lost = true;
        LoadTo(lost ? at : at + count);
    }

private:
    std::uint8_t Byte() {
        if (lost || at == length_) {
            lost = true;
            return 0;
        }
        LoadTo(at + 1);
        return bytes_[at - 1];
    }
    std::uint32_t Word() {
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i) value |= std::uint32_t{Byte()} << (8 * i);
        return value;
    }

    const std::uint8_t* bytes_;
    std::uint64_t length_;
    bool compact_;
    Load load_;
};

}  // namespace

bool RecordingReader::ReadWithoutBigFields(std::uint64_t frameAt, std::uint64_t payloadAt, std::uint32_t length,
                                           bool compact, RecordedCall& call) {
    // Pages that the system gives as zeros, and only where they are written: the big fields
    // are never read into them.
    const auto unmap = [length](std::uint8_t* pages) { platform::UnmapPages(pages, length); };
    const std::unique_ptr<std::uint8_t, decltype(unmap)> room(static_cast<std::uint8_t*>(platform::MapPages(length)),
                                                              unmap);
    if (!room) throw std::bad_alloc();
    std::uint8_t* const bytes = room.get();
    // The call's fixed fields, then its items by their frames: the bytes of a read, a written
    // or an entries item are skipped when the reader will leave them in the file.
    FrameWalk walk(bytes, length, compact, [&](std::uint64_t from, std::uint64_t to) {
        bytes_.Read(payloadAt + from, bytes + from, static_cast<std::size_t>(to - from));
    });
    std::vector<std::uint64_t> skipped;
    walk.SkipFixedFields();
    while (!walk.lost && walk.at < length) {
        const auto kind = static_cast<ItemKind>(walk.Kind());
        const std::uint64_t itemLength = walk.Number();
        if (walk.lost || itemLength > length - walk.at) break;
        const std::uint64_t end = walk.at + itemLength;
        const bool ofBytes = kind == ItemKind::Read || kind == ItemKind::Written || kind == ItemKind::Entries;
        if (ofBytes && itemLength >= leaveInFileFrom_) {
            walk.SkipValue();
            if (kind == ItemKind::Entries) {
                walk.Number();
                walk.Number();
            }
            const std::uint64_t count = walk.Number();
            if (!walk.lost && walk.at <= end && count == end - walk.at && count >= leaveInFileFrom_) {
                skipped.push_back(payloadAt + walk.at);
                walk.at = end;
                continue;
            }
        }
        // Not one to leave: loaded whole, from wherever its fields stopped the walk.
        walk.lost = false;
        walk.at = std::min(walk.at, end);
        walk.LoadTo(end);
    }
    walk.lost = false;
    walk.LoadTo(length);
    // The reader must have left exactly those in the file; where it read the record otherwise
    // (or found it malformed, which the whole record then says where), it reads it whole.
    try {
        ClearCall(call, spareBytes_);
        Aliases aliases = aliases_;
        std::uint32_t sequence = sequence_;
        ReadCall(frameAt, bytes, payloadAt, length, compact, leaveInFileFrom_, aliases, spareBytes_, call, sequence);
        if (LeftInFile(call) != skipped) return false;
        aliases_ = std::move(aliases);
        sequence_ = sequence;
        return true;
    } catch (const MalformedRecording&) {
        return false;
    }
}

void RecordingReader::Release() {
    // A record of a big mesh is not kept in memory once its call holds what it needs.
    constexpr std::size_t kKeptRecordBytes = std::size_t{1} << 20;
    if (record_.capacity() > kKeptRecordBytes) std::vector<std::uint8_t>().swap(record_);
}

Recording ParseRecording(const std::vector<std::uint8_t>& bytes) {
    MemoryBytes memory(bytes);
    RecordingReader reader(memory);
    std::vector<RecordedCall> calls;
    for (RecordedCall call; reader.Next(call);) calls.push_back(call);
    Recording recording = reader.Head();
    recording.calls = std::move(calls);
    for (RecordedCall& call : recording.calls) ResolveAliases(call, reader.AliasesSeen());
    return recording;
}

}  // namespace tolm::zgxhost
