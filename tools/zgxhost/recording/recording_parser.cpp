#include "tools/zgxhost/recording/recording_parser.h"

#include <cstring>
#include <iterator>
#include <map>
#include <string_view>
#include <utility>

#include "host/leb128.h"
#include "host/page_digest.h"
#include "tools/zgxhost/recording/value_text.h"

namespace tolm::zgxhost {
namespace {

using namespace recording;

// Reads little-endian fields from one frame's bytes; any read past them is malformed. Every
// length is checked against what is left of the frame, which lies in the file, before anything
// is made of that size. A compact reader (format 2.0) takes u32 fields as LEB128 and values
// by their tags.
class FieldReader {
public:
    FieldReader(const std::uint8_t* bytes, std::uint64_t start, std::uint64_t length, const char* what,
                bool compact = false)
        : bytes_(bytes), start_(start), end_(start + length), at_(start), what_(what), compact_(compact) {}

    bool Compact() const { return compact_; }

    std::uint64_t At() const { return at_; }
    bool AtEnd() const { return at_ == end_; }
    std::uint64_t Left() const { return end_ - at_; }

    template <typename T>
    T Take() {
        Need(sizeof(T));
        T value = 0;
        for (std::size_t i = 0; i < sizeof(T); ++i) value |= static_cast<T>(T{bytes_[at_ + i]} << (8 * i));
        at_ += sizeof(T);
        return value;
    }
    // A u32 field: four bytes, or from format 2.0 on a LEB128 number of at most 32 bits.
    std::uint32_t TakeNumber() {
        if (!compact_) return Take<std::uint32_t>();
        const std::uint64_t at = at_;
        std::uint32_t value = 0;
        for (unsigned i = 0;; ++i) {
            const auto byte = Take<std::uint8_t>();
            if (i == kLongestLeb128 - 1 && byte > 0x0F) {
                throw MalformedRecording(at, "a LEB128 number longer than 32 bits");
            }
            value |= std::uint32_t{byte & 0x7Fu} << (7 * i);
            if ((byte & 0x80) == 0) return value;
        }
    }
    Value TakeValue() {
        const std::uint64_t at = at_;
        Value value{};
        if (compact_) {
            const auto tag = Take<std::uint8_t>();
            if ((tag & ~(kValueKindBits | kValueHasOffset)) != 0) {
                throw MalformedRecording(at,
                                         "a value tag " + std::to_string(tag) + " with bits the format does not have");
            }
            value.kind = tag & kValueKindBits;
            if (value.kind != static_cast<std::uint32_t>(ValueKind::Null)) value.ordinal = TakeNumber();
            if ((tag & kValueHasOffset) != 0) {
                value.offset = TakeNumber();
                // An offset of 0 is written as no offset: one value, one spelling.
                if (value.offset == 0) throw MalformedRecording(at, "a value whose tag says it has an offset of 0");
            }
        } else {
            value = {Take<std::uint32_t>(), Take<std::uint32_t>(), Take<std::uint32_t>()};
        }
        if (value.kind >= std::size(kValueKindNames)) {
            throw MalformedRecording(at, "a value of unknown kind " + std::to_string(value.kind));
        }
        // A number is its ordinal and null is nothing; every identity is counted from 1.
        switch (static_cast<ValueKind>(value.kind)) {
            case ValueKind::Number:
                if (value.offset != 0) throw MalformedRecording(at, "a number with an offset");
                break;
            case ValueKind::Null:
                if (value.ordinal != 0 || value.offset != 0) {
                    throw MalformedRecording(at, "a null value with an ordinal or an offset");
                }
                break;
            default:
                if (value.ordinal == 0) {
                    throw MalformedRecording(at, "a value of kind " + std::string(kValueKindNames[value.kind]) +
                                                     " with ordinal 0; ordinals count from 1");
                }
        }
        return value;
    }
    std::vector<std::uint8_t> TakeBytes(std::uint64_t count) {
        Need(count);
        std::vector<std::uint8_t> taken(bytes_ + at_, bytes_ + at_ + count);
        at_ += count;
        return taken;
    }
    std::string TakeText(std::uint64_t count) {
        Need(count);
        std::string taken(reinterpret_cast<const char*>(bytes_ + at_), count);
        at_ += count;
        return taken;
    }
    void Skip(std::uint64_t count) {
        Need(count);
        at_ += count;
    }

private:
    void Need(std::uint64_t count) const {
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
    bool compact_;
};

// One field of an item, by its type in the item list.
template <FieldType Type>
struct Field;
template <>
struct Field<FieldType::Value> {
    using Type = Value;
    static Type Take(FieldReader& fields) { return fields.TakeValue(); }
};
template <>
struct Field<FieldType::U32> {
    using Type = std::uint32_t;
    static Type Take(FieldReader& fields) { return fields.TakeNumber(); }
};
// A number of a closed list: one that the format does not have is malformed.
std::uint32_t TakeListed(FieldReader& fields, std::uint32_t count, const char* what) {
    const std::uint64_t at = fields.At();
    const auto number = fields.TakeNumber();
    if (number >= count) {
        throw MalformedRecording(at,
                                 std::string(what) + " " + std::to_string(number) + ", which the format does not have");
    }
    return number;
}
template <>
struct Field<FieldType::Side> {
    using Type = PointerSide;
    static Type Take(FieldReader& fields) {
        return static_cast<PointerSide>(TakeListed(fields, kPointerSideCount, "pointer side"));
    }
};
template <>
struct Field<FieldType::Heap> {
    using Type = std::uint32_t;
    static Type Take(FieldReader& fields) { return TakeListed(fields, kHeapCount, "heap"); }
};
template <>
struct Field<FieldType::Function> {
    using Type = std::uint32_t;
    static Type Take(FieldReader& fields) { return TakeListed(fields, std::size(kHostFunctionNames), "host function"); }
};
template <>
struct Field<FieldType::Bytes> {
    using Type = std::vector<std::uint8_t>;
    static Type Take(FieldReader& fields) { return fields.TakeBytes(fields.TakeNumber()); }
};
template <>
struct Field<FieldType::Text> {
    using Type = std::string;
    static Type Take(FieldReader& fields) { return fields.TakeText(fields.TakeNumber()); }
};
template <>
struct Field<FieldType::Line> {
    using Type = std::string;
    static Type Take(FieldReader& fields) { return fields.TakeText(fields.Left()); }
};
template <>
struct Field<FieldType::Digests> {
    using Type = std::vector<std::uint64_t>;
    static Type Take(FieldReader& fields) {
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

using Aliases = std::map<std::uint64_t, Value>;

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
    CallReader(RecordedCall& call, Aliases& aliases) : call_(call), aliases_(aliases) {}

    void Read(const std::uint8_t* bytes, FieldReader& fields) {
        while (!fields.AtEnd()) {
            const std::uint64_t itemAt = fields.At();
            const std::uint32_t kind = fields.Compact() ? fields.Take<std::uint8_t>() : fields.Take<std::uint32_t>();
            const auto length = fields.TakeNumber();
            if (length > fields.Left()) {
                throw MalformedRecording(
                    itemAt, "an item of " + std::to_string(length) + " bytes that runs past its call record");
            }
            FieldReader item(bytes, fields.At(), length, "an item", fields.Compact());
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
    bool ReadItem(ItemKind kind, FieldReader& fields) {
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
    void Keep(items::Argument&& item) {
        Next();
        call_.arguments.push_back(item.value);
        call_.argumentsAt.push_back(itemAt_);
    }
    void Keep(items::Read&& item) {
        Next();
        call_.reads.push_back({item.where, std::move(item.bytes), itemAt_});
    }
    void Keep(items::Pointer&& item) {
        Next();
        call_.pointers.push_back({item.side, item.where, item.what, itemAt_});
    }
    void Keep(items::Result&& item) {
        Next();
        if (call_.result) throw MalformedRecording(itemAt_, "a second result item: a call answers once");
        call_.result = item.value;
    }
    void Keep(items::Written&& item) {
        Next();
        call_.written.push_back({item.where, std::move(item.bytes), itemAt_});
    }
    void Keep(items::HostCall&& item) {
        Next();
        call_.hostCalls.push_back({item.function, item.first, item.second, std::move(item.text)});
    }
    void Keep(items::Allocation&& item) {
        Next();
        call_.allocations.push_back({item.heap, item.bytes, item.given});
    }
    void Keep(items::Freed&& item) {
        std::optional<std::uint32_t> bytes;
        // A bad size is named where it stands: at the block size item.
        std::uint64_t at = itemAt_;
        if (blockSize_ && IdentityKey(blockSize_->block) == IdentityKey(item.block) &&
            blockSize_->block.offset == item.block.offset) {
            bytes = blockSize_->bytes;
            at = blockSizeAt_;
            blockSize_.reset();
        }
        Next();
        call_.freed.push_back({item.heap, item.block, bytes, at});
    }
    void Keep(items::DebugLine&& item) {
        Next();
        if (debugLineSeen_) throw MalformedRecording(itemAt_, "a second debug line item: a call has one line");
        debugLineSeen_ = true;
        call_.debugLine = std::move(item.text);
    }
    void Keep(items::Alias&& item) {
        Next();
        aliases_[IdentityKey(item.alias)] = item.of;
    }
    void Keep(items::BlockSize&& item) {
        Next();
        blockSize_ = item;
        blockSizeAt_ = itemAt_;
    }
    void Keep(items::WrittenDigest&& item) {
        Next();
        if (item.pages.size() != DigestPages(item.bytes)) {
            throw MalformedRecording(itemAt_, "a written digest of " + std::to_string(item.pages.size()) +
                                                  " pages for " + std::to_string(item.bytes) + " bytes, which take " +
                                                  std::to_string(DigestPages(item.bytes)) + " pages of " +
                                                  std::to_string(kDigestPageBytes));
        }
        call_.writtenDigests.push_back({item.where, item.bytes, std::move(item.pages), itemAt_});
    }
    void Keep(items::Entries&& item) {
        Next();
        if (item.size == 0 || item.bytes.size() % item.size != 0) {
            throw MalformedRecording(itemAt_, "entries of " + std::to_string(item.bytes.size()) +
                                                  " bytes, not a whole number of entries of " +
                                                  std::to_string(item.size) + " bytes");
        }
        call_.entries.push_back({item.where, item.stride, item.size, std::move(item.bytes), itemAt_});
    }
    void Next() {
        if (blockSize_) {
            throw MalformedRecording(blockSizeAt_, "a block size item that the free of its block does not follow");
        }
    }

    RecordedCall& call_;
    Aliases& aliases_;
    std::uint64_t itemAt_ = 0;
    bool debugLineSeen_ = false;
    std::optional<items::BlockSize> blockSize_;
    std::uint64_t blockSizeAt_ = 0;
};

// `sequence`: the previous call record's sequence number, which format 2.0 counts from.
RecordedCall ReadCall(const std::uint8_t* bytes, std::uint64_t frameAt, FieldReader fields, Aliases& aliases,
                      std::uint32_t& sequence) {
    RecordedCall call;
    call.offset = frameAt;
    const std::uint64_t sequenceAt = fields.At();
    std::uint8_t where = 0;
    std::uint32_t slot = 0;
    std::uint64_t depthAt = 0;
    std::uint64_t slotAt = 0;
    std::uint64_t interfaceAt = 0;
    if (fields.Compact()) {
        const std::uint32_t step = fields.TakeNumber();
        if (step > UINT32_MAX - sequence) {
            throw MalformedRecording(sequenceAt, "a sequence step of " + std::to_string(step) +
                                                     " that takes the call's number past 32 bits");
        }
        call.sequence = sequence + step;
        interfaceAt = depthAt = fields.At();
        const auto interfaceAndDepth = fields.Take<std::uint8_t>();
        where = interfaceAndDepth & kInterfaceBits;
        call.depth = static_cast<std::uint8_t>(interfaceAndDepth >> kDepthShift);
        slotAt = fields.At();
        slot = fields.TakeNumber();
    } else {
        call.sequence = fields.Take<std::uint32_t>();
        interfaceAt = fields.At();
        where = fields.Take<std::uint8_t>();
        depthAt = fields.At();
        call.depth = fields.Take<std::uint8_t>();
        slotAt = fields.At();
        slot = fields.Take<std::uint16_t>();
    }
    sequence = call.sequence;
    if (call.depth > 1) {
        throw MalformedRecording(depthAt,
                                 "a call of depth " + std::to_string(call.depth) +
                                     "; a call is the host's (0) or the module's own inside the next call (1)");
    }
    const unsigned slotCount = SlotCount(where);
    if (slotCount == 0) throw MalformedRecording(interfaceAt, "a call on unknown interface " + std::to_string(where));
    if (slot >= slotCount) {
        throw MalformedRecording(slotAt,
                                 "a call of slot " + std::to_string(slot) + ", which its interface does not have");
    }
    call.slot = static_cast<std::uint16_t>(slot);
    call.where = static_cast<Interface>(where);
    call.target = fields.TakeValue();
    CallReader(call, aliases).Read(bytes, fields);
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
    std::uint32_t sequence = 0;
    std::uint64_t at = sizeof kMagic;
    while (at < bytes.size()) {
        // The header keeps the frame of 1.x, so that any reader learns the version from it.
        const bool compact = headerSeen && recording.majorVersion >= kFirstCompactMajorVersion;
        std::uint64_t frameBytes = sizeof(Frame);
        if (compact) {
            // A kind byte and a LEB128 length, which a cut may have left unfinished.
            frameBytes = kCompactKindBytes + 1;
            while (at + frameBytes <= bytes.size() && frameBytes < kCompactKindBytes + kLongestLeb128 &&
                   (bytes[at + frameBytes - 1] & 0x80) != 0) {
                ++frameBytes;
            }
        }
        if (bytes.size() - at < frameBytes) {
            recording.cutAt = at;
            break;
        }
        FieldReader frame(bytes.data(), at, frameBytes, "a record's frame", compact);
        const std::uint32_t kind = compact ? frame.Take<std::uint8_t>() : frame.Take<std::uint32_t>();
        const auto length = frame.TakeNumber();
        const std::uint64_t payloadAt = at + frameBytes;
        // Room that the recorder had reserved and not yet filled when its host was killed: what
        // was written ends here, the whole records before it are good.
        if (kind == kUnwrittenRoomKind || length > bytes.size() - payloadAt) {
            recording.cutAt = at;
            break;
        }
        if (recording.ended) throw MalformedRecording(at, "a record after the end record");
        FieldReader payload(bytes.data(), payloadAt, length, "a record", compact);
        if (!headerSeen && kind != static_cast<std::uint32_t>(RecordKind::Header)) {
            throw MalformedRecording(at, "the first record is not the recording's header");
        }
        switch (static_cast<RecordKind>(kind)) {
            case RecordKind::Header:
                if (headerSeen) throw MalformedRecording(at, "a second header");
                ReadHeader(payload, recording);
                headerSeen = true;
                break;
            case RecordKind::Call:
                recording.calls.push_back(ReadCall(bytes.data(), at, payload, aliases, sequence));
                break;
            case RecordKind::End: {
                const auto count = payload.TakeNumber();
                if (!payload.AtEnd()) throw MalformedRecording(payload.At(), "an end record longer than its field");
                if (count != recording.calls.size()) {
                    throw MalformedRecording(at, "the end record counts " + std::to_string(count) +
                                                     " calls, but the recording holds " +
                                                     std::to_string(recording.calls.size()));
                }
                recording.ended = true;
                break;
            }
            default: break;  // a kind of a newer minor version
        }
        at = payloadAt + length;
    }
    if (!headerSeen) throw MalformedRecording(sizeof kMagic, "the recording has no header: it was cut at its start");
    for (RecordedCall& call : recording.calls) {
        ForEachValue(call,
                     [&aliases](ValueRole, Value& value, std::optional<std::size_t>, std::uint64_t) { Canonical(value, aliases); });
    }
    return recording;
}

}  // namespace tolm::zgxhost
