#pragma once
// The recording's bytes as the file holds them (host/recording_format.h, format 2.0), put
// together on the recorder's pages: the header as its struct, the call records' fixed parts,
// and each item from the format's item list, written by its kind and its fields' values.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "host/leb128.h"
#include "host/recording_format.h"
#include "trace/page_buffer.h"

namespace tolm::trace {

// The bytes of a Bytes field. A steady run stays as it is until the call ends (a mesh's index
// array, a block's data): a large one is written to the file from where it lies.
struct ByteRun {
    const void* bytes;
    std::uint32_t count;
    bool steady;
};

// The page digests of a Digests field, copied as the item is put.
struct DigestRun {
    const std::uint64_t* pages;
    std::uint32_t count;
};

// What the recorder hands over for a field of each type.
template <recording::FieldType>
struct FieldValue;
template <>
struct FieldValue<recording::FieldType::Value> {
    using Type = recording::Value;
};
template <>
struct FieldValue<recording::FieldType::U32> {
    using Type = std::uint32_t;
};
template <>
struct FieldValue<recording::FieldType::Side> {
    using Type = recording::PointerSide;
};
template <>
struct FieldValue<recording::FieldType::Heap> {
    using Type = recording::Heap;
};
template <>
struct FieldValue<recording::FieldType::Function> {
    using Type = recording::HostFunction;
};
template <>
struct FieldValue<recording::FieldType::Bytes> {
    using Type = ByteRun;
};
template <>
struct FieldValue<recording::FieldType::Text> {
    using Type = std::string_view;
};
template <>
struct FieldValue<recording::FieldType::Line> {
    using Type = std::string_view;
};
template <>
struct FieldValue<recording::FieldType::Digests> {
    using Type = DigestRun;
};

// Each item kind's fields, in file order, from the item list.
namespace items {
template <recording::FieldType Type>
using ItemField = FieldValue<Type>;
TOLM_RECORDING_ITEM_STRUCTS
}  // namespace items

// The end record, as it is written: its kind, its length and the count of call records.
struct WholeEndRecord {
    std::uint8_t bytes[recording::kCompactKindBytes + 1 + recording::kLongestLeb128];
    std::size_t size;
};

inline WholeEndRecord EndRecordOf(std::uint32_t callsWritten) {
    WholeEndRecord end{};
    end.bytes[0] = static_cast<std::uint8_t>(recording::RecordKind::End);
    end.bytes[1] = static_cast<std::uint8_t>(recording::Leb128Size(callsWritten));
    end.size = static_cast<std::size_t>(recording::PutLeb128(end.bytes + 2, callsWritten) - end.bytes);
    return end;
}

// Every write is false without memory; the bytes put together so far are then to be dropped.
class RecordEncoder {
public:
    // A place in the bytes, to come back to.
    struct Mark {
        std::size_t records;
        std::size_t references;
    };
    Mark Here() const { return {records_.Size(), references_.Size()}; }
    void Rewind(const Mark& mark) {
        records_.Truncate(mark.records);
        references_.Truncate(mark.references);
    }

    // The file's magic and its header record, whole.
    bool PutFileStart(const recording::HeaderRecord& header, std::string_view version);
    // A call record's fixed part but its sequence number; its items follow, and CloseCall
    // frames it.
    bool OpenCall(const recording::CallRecord& call) {
        return PutByte(static_cast<std::uint8_t>(call.where | call.depth << recording::kDepthShift)) &&
               PutLeb(call.slot) && PutField(TypedField<recording::FieldType::Value>{call.target});
    }
    // The call record opened at `from`: its frame and its sequence number's step, which are
    // known only as the call ends, put before its bytes.
    bool CloseCall(const Mark& from, std::uint32_t sequence);

    // An item of the open call record, whole: its kind, its length, its fields.
#define TOLM_ITEM_FIELD(type, member, role) \
    , TypedField<recording::FieldType::type> { item.member }
#define TOLM_ITEM_WRITER(number, Name, name, fields) \
    bool Put(const items::Name& item) { return PutItem(number fields); }
    TOLM_RECORDING_ITEMS(TOLM_ITEM_WRITER, TOLM_ITEM_FIELD)
#undef TOLM_ITEM_WRITER
#undef TOLM_ITEM_FIELD

    // The bytes from `from` on, with the steady runs in their places, as pieces one after
    // another: `piece(bytes, count)`, false to stop.
    template <typename Piece>
    bool ForEachPiece(const Mark& from, Piece piece) const {
        std::size_t at = from.records;
        for (std::size_t i = from.references / sizeof(Reference); i < ReferenceCount(); ++i) {
            const Reference reference = references_.Get<Reference>(i);
            if (!piece(records_.Data() + at, reference.at - at) || !piece(reference.bytes, reference.count)) {
                return false;
            }
            at = reference.at;
        }
        return piece(records_.Data() + at, records_.Size() - at);
    }

private:
    // A steady run noted where it lies; it belongs just before the buffered byte at `at`.
    struct Reference {
        std::size_t at;
        const void* bytes;
        std::uint32_t count;
    };
    // Shorter steady runs are copied: that costs less than a piece of the write of their own.
    static constexpr std::uint32_t kShortestReference = 16 * 1024;

    std::size_t ReferenceCount() const { return references_.Size() / sizeof(Reference); }

    // A field's value with its type in the item list, so that one overload set measures and
    // writes each type.
    template <recording::FieldType Type>
    struct TypedField {
        const typename FieldValue<Type>::Type& value;
    };

    template <recording::FieldType... Types>
    bool PutItem(std::uint8_t kind, const TypedField<Types>&... fields) {
        const std::size_t length = (std::size_t{0} + ... + FieldSize(fields));
        return PutByte(kind) && PutLeb(static_cast<std::uint32_t>(length)) && (... && PutField(fields));
    }

    bool PutByte(std::uint8_t byte) { return records_.Put(byte); }
    bool PutLeb(std::uint32_t number) {
        std::uint8_t* at = records_.Extend(recording::Leb128Size(number));
        if (at == nullptr) return false;
        recording::PutLeb128(at, number);
        return true;
    }

    static std::size_t FieldSize(const TypedField<recording::FieldType::Value>& field) {
        const recording::Value& value = field.value;
        const bool null = value.kind == static_cast<std::uint32_t>(recording::ValueKind::Null);
        return 1 + (null ? 0 : recording::Leb128Size(value.ordinal)) +
               (value.offset == 0 ? 0 : recording::Leb128Size(value.offset));
    }
    template <recording::FieldType Type>
    static std::size_t FieldSize(const TypedField<Type>& field) {
        if constexpr (Type == recording::FieldType::Bytes) {
            return recording::Leb128Size(field.value.count) + field.value.count;
        } else if constexpr (Type == recording::FieldType::Text) {
            return recording::Leb128Size(static_cast<std::uint32_t>(field.value.size())) + field.value.size();
        } else if constexpr (Type == recording::FieldType::Line) {
            return field.value.size();
        } else if constexpr (Type == recording::FieldType::Digests) {
            return recording::Leb128Size(field.value.count) + std::size_t{field.value.count} * sizeof(std::uint64_t);
        } else {
            return recording::Leb128Size(static_cast<std::uint32_t>(field.value));
        }
    }

    bool PutField(const TypedField<recording::FieldType::Value>& field) {
        const recording::Value& value = field.value;
        const bool null = value.kind == static_cast<std::uint32_t>(recording::ValueKind::Null);
        const auto tag = static_cast<std::uint8_t>(value.kind | (value.offset == 0 ? 0 : recording::kValueHasOffset));
        return PutByte(tag) && (null || PutLeb(value.ordinal)) && (value.offset == 0 || PutLeb(value.offset));
    }
    template <recording::FieldType Type>
    bool PutField(const TypedField<Type>& field) {
        if constexpr (Type == recording::FieldType::Bytes) {
            const ByteRun& run = field.value;
            if (!PutLeb(run.count)) return false;
            if (!run.steady || run.count < kShortestReference) return records_.Append(run.bytes, run.count);
            return references_.Put(Reference{records_.Size(), run.bytes, run.count});
        } else if constexpr (Type == recording::FieldType::Text) {
            return PutLeb(static_cast<std::uint32_t>(field.value.size())) &&
                   records_.Append(field.value.data(), field.value.size());
        } else if constexpr (Type == recording::FieldType::Line) {
            return records_.Append(field.value.data(), field.value.size());
        } else if constexpr (Type == recording::FieldType::Digests) {
            return PutLeb(field.value.count) &&
                   records_.Append(field.value.pages, std::size_t{field.value.count} * sizeof(std::uint64_t));
        } else {
            return PutLeb(static_cast<std::uint32_t>(field.value));
        }
    }

    // The last call record's sequence number: the next one is written as its step from it.
    std::uint32_t lastSequence_ = 0;
    PageBuffer records_;
    PageBuffer references_;
};

}  // namespace tolm::trace
