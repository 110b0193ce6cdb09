#pragma once
// The recording's bytes as the file holds them (host/recording_format.h), put together on the
// recorder's pages: the records' fixed parts from their structs, and each item from the
// format's item list, written by its kind and its fields' values.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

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

// Each item kind's fields, in file order, from the item list.
namespace items {
template <recording::FieldType Type>
using ItemField = FieldValue<Type>;
TOLM_RECORDING_ITEM_STRUCTS
}  // namespace items

// The end record, frame and all, as it is written.
#pragma pack(push, 1)
struct WholeEndRecord {
    recording::Frame frame;
    recording::EndRecord end;
};
#pragma pack(pop)
static_assert(sizeof(WholeEndRecord) == sizeof(recording::Frame) + sizeof(recording::EndRecord));

inline WholeEndRecord EndRecordOf(std::uint32_t callsWritten) {
    return {{static_cast<std::uint32_t>(recording::RecordKind::End), sizeof(recording::EndRecord)}, {callsWritten}};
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
    // A call record's frame and fixed part; its items follow, and CloseCall ends it.
    bool OpenCall(const recording::CallRecord& call) {
        return records_.Put(recording::Frame{static_cast<std::uint32_t>(recording::RecordKind::Call), 0}) &&
               records_.Put(call);
    }
    // The call record opened at `from`: its length, and its sequence number, which is known only
    // as the call ends.
    void CloseCall(const Mark& from, std::uint32_t sequence) {
        SetFrameLength(from.records);
        std::memcpy(
            records_.Data() + from.records + sizeof(recording::Frame) + offsetof(recording::CallRecord, sequence),
            &sequence, sizeof sequence);
    }

    // An item of the open call record, whole.
#define TOLM_ITEM_FIELD(type, member, role) &&PutField(Tag<recording::FieldType::type>{}, item.member)
#define TOLM_ITEM_WRITER(number, Name, name, fields)                           \
    bool Put(const items::Name& item) {                                        \
        const std::size_t start = records_.Size();                             \
        if (!(records_.Put(recording::Frame{number, 0}) fields)) return false; \
        SetFrameLength(start);                                                 \
        return true;                                                           \
    }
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
    // The length of the record or item that starts at `start` and ends where the bytes do, with
    // the steady runs inside it; items are packed, so the frame may lie at any byte.
    void SetFrameLength(std::size_t start);

    // One writer for each field type, chosen by its tag.
    template <recording::FieldType>
    struct Tag {};
    bool PutField(Tag<recording::FieldType::Value>, const recording::Value& value) { return records_.Put(value); }
    bool PutField(Tag<recording::FieldType::U32>, std::uint32_t value) { return records_.Put(value); }
    bool PutField(Tag<recording::FieldType::Side>, recording::PointerSide side) {
        return records_.Put(static_cast<std::uint32_t>(side));
    }
    bool PutField(Tag<recording::FieldType::Heap>, recording::Heap heap) {
        return records_.Put(static_cast<std::uint32_t>(heap));
    }
    bool PutField(Tag<recording::FieldType::Function>, recording::HostFunction function) {
        return records_.Put(static_cast<std::uint32_t>(function));
    }
    bool PutField(Tag<recording::FieldType::Bytes>, const ByteRun& run) {
        if (!records_.Put(run.count)) return false;
        if (!run.steady || run.count < kShortestReference) return records_.Append(run.bytes, run.count);
        return references_.Put(Reference{records_.Size(), run.bytes, run.count});
    }
    bool PutField(Tag<recording::FieldType::Text>, std::string_view text) {
        return records_.Put(static_cast<std::uint32_t>(text.size())) && records_.Append(text.data(), text.size());
    }
    bool PutField(Tag<recording::FieldType::Line>, std::string_view line) {
        return records_.Append(line.data(), line.size());
    }

    PageBuffer records_;
    PageBuffer references_;
};

}  // namespace tolm::trace
