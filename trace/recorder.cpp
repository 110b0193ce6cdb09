// The recorder's hooks: what a call carries, named by the recording's identities and put into
// its call record, which the capture state writes as the call ends.
#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "host/mesh_records.h"
#include "host/page_digest.h"
#include "host/recording_format.h"
#include "platform/heap_block_size.h"
#include "trace/call_recording.h"
#include "trace/capture_state.h"
#include "trace/page_buffer.h"
#include "trace/record_encoder.h"
#include "trace/recording.h"
#include "trace/recording_identities.h"
#include "trace/trace_line.h"

namespace tolm::trace {
namespace {

using namespace recording;

// A pointer word among recorded bytes: named at once when its address has an identity, else
// once the call has read all that it reads (it may point into a block read later).
struct PendingPointer {
    PointerSide side;
    Value where;
    std::uint32_t address;
    Value what;
    bool named;
};

struct OpenCall {
    RecordEncoder::Mark record;
    std::size_t pointersStart;
    std::size_t freedStart;
};

constexpr std::size_t kMostDepth = 8;
constexpr Value kNull{static_cast<std::uint32_t>(ValueKind::Null), 0, 0};

// A group that the open build gathered.
struct GatheredGroup {
    const std::uint8_t* vertices;
    std::uint32_t stride;
    const std::uint32_t* indices;
    std::uint32_t entries;
    std::uint32_t lowest;  // of its indices, once measured
    std::uint32_t highest;
};

RecordingIdentities identities;
PageBuffer pointers;
PageBuffer gatheredGroups;
// Copied entries and page digests, on their way into an item.
PageBuffer scratch;
OpenCall openCalls[kMostDepth];
std::size_t openDepth = 0;

std::uint32_t AddressWord(const void* address) {
    return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(address));
}

bool Recording() { return capture::Recording() && openDepth != 0 && capture::HeldHere(); }

// Every stop here is the recorder's own pages running out: the file is written elsewhere.
void OutOfMemory() { capture::Stop(capture::StopCause::OutOfMemory); }

template <typename Item>
void Put(const Item& item) {
    if (!capture::Records().Put(item)) OutOfMemory();
}

Value ValueOf(std::uint32_t address, ValueKind kind) {
    Value value;
    if (!identities.ValueOf(address, kind, value)) OutOfMemory();
    return value;
}

Value Number(std::uint32_t value) { return {static_cast<std::uint32_t>(ValueKind::Number), value, 0}; }

void NotePointer(PointerSide side, const Value& where, std::uint32_t address) {
    PendingPointer pending{side, where, address, kNull, address == 0};
    if (const Identity* known = address == 0 ? nullptr : identities.Find(address)) {
        pending.what = {static_cast<std::uint32_t>(known->kind), known->ordinal, 0};
        pending.named = true;
    }
    if (!pointers.Put(pending)) OutOfMemory();
}

// `where` is the recorded place of the bytes at base + offset.
void NotePointers(PointerSide side, const void* base, Value where, std::uint32_t offset, PointerOffsets offsets) {
    for (std::uint32_t at : offsets) {
        std::uint32_t word;
        std::memcpy(&word, static_cast<const std::uint8_t*>(base) + offset + at, sizeof word);
        NotePointer(side, {where.kind, where.ordinal, where.offset + at}, word);
    }
}

// Every pointer noted since the call began that had no identity when noted: it may point into
// a block read after it.
void ResolvePointers(const OpenCall& call) {
    const std::size_t first = call.pointersStart / sizeof(PendingPointer);
    const std::size_t end = pointers.Size() / sizeof(PendingPointer);
    for (std::size_t i = first; i < end && capture::Recording(); ++i) {
        const auto pending = pointers.Get<PendingPointer>(i);
        const Value what = pending.named ? pending.what : ValueOf(pending.address, ValueKind::HostBlock);
        Put(items::Pointer{pending.side, pending.where, what});
    }
}

bool SayAlias(const Value& alias, const Value& of) { return capture::Records().Put(items::Alias{alias, of}); }

Value ReadItem(const void* base, std::uint32_t blockBytes, std::uint32_t offset, std::uint32_t bytes, bool steady) {
    Value where;
    if (!identities.PlaceRead(AddressWord(base), blockBytes, SayAlias, where)) {
        OutOfMemory();
        return {};
    }
    where.offset += offset;
    Put(items::Read{where, {static_cast<const std::uint8_t*>(base) + offset, bytes, steady}});
    return where;
}

// The bytes at `where` as a written digest item: their length and each page's digest.
void PutDigest(const Value& where, const std::uint8_t* data, std::uint32_t bytes) {
    const std::uint32_t pages = DigestPages(bytes);
    scratch.Truncate(0);
    auto* digests = reinterpret_cast<std::uint64_t*>(scratch.Extend(std::size_t{pages} * sizeof(std::uint64_t)));
    if (digests == nullptr) {
        OutOfMemory();
        return;
    }
    for (std::uint32_t page = 0; page < pages; ++page) {
        const std::uint32_t start = page * kDigestPageBytes;
        digests[page] = PageDigest(data + start, std::min(kDigestPageBytes, bytes - start));
    }
    Put(items::WrittenDigest{where, bytes, {digests, pages}});
}

// How the bytes that a call gave back are kept.
enum class Keeping {
    Whole,
    // As page digests when they are long: what a replay compares them with is its own module's.
    DigestedWhenLong,
};

Value WrittenItem(const void* base, std::uint32_t offset, std::uint32_t bytes, ValueKind kind, bool steady,
                  Keeping keeping) {
    Value where = ValueOf(AddressWord(base), kind);
    // The base may itself lie inside a host block: the bytes are at its offset and beyond.
    where.offset += offset;
    const auto* at = static_cast<const std::uint8_t*>(base) + offset;
    if (keeping == Keeping::DigestedWhenLong && bytes >= kDigestFromBytes) {
        PutDigest(where, at, bytes);
    } else {
        Put(items::Written{where, {at, bytes, steady}});
    }
    return where;
}

}  // namespace

bool BeginCallRecord(const CallSite& site) {
    if (capture::Off()) return false;
    capture::Lock();
    if (!capture::Opened() || openDepth == kMostDepth) {
        capture::Unlock();
        return false;
    }
    const auto depth = static_cast<std::uint8_t>(openDepth);
    openCalls[openDepth++] = {capture::Records().Here(), pointers.Size(), identities.FreedMark()};
    const ValueKind kind = site.where == Interface::Object ? ValueKind::Object : ValueKind::Driver;
    const Value target = ValueOf(site.where == Interface::Export ? 0 : AddressWord(site.object), kind);
    // The sequence number is that of the call's line, known as the call ends.
    const CallRecord record{0, static_cast<std::uint8_t>(site.where), depth, static_cast<std::uint16_t>(site.slot),
                            target};
    if (capture::Recording() && !capture::Records().OpenCall(record)) OutOfMemory();
    return true;
}

void RecordArgument(std::uint32_t number) {
    if (capture::Recording()) Put(items::Argument{Number(number)});
}

void RecordArgument(const void* address) {
    if (capture::Recording()) Put(items::Argument{ValueOf(AddressWord(address), ValueKind::HostBlock)});
}

void RecordResult(std::uint32_t number) {
    if (capture::Recording()) Put(items::Result{Number(number)});
}

void RecordResult(float number) {
    if (capture::Recording()) Put(items::Result{Number(std::bit_cast<std::uint32_t>(number))});
}

void RecordResult(const void* address) {
    if (capture::Recording()) Put(items::Result{ValueOf(AddressWord(address), ValueKind::ModuleRecord)});
}

void EndCallRecord(std::uint32_t sequenceNumber) {
    const OpenCall call = openCalls[--openDepth];
    // The call's line is the module's own trace, which a replay leaves out: it is not recorded.
    if (capture::Recording()) ResolvePointers(call);
    if (capture::Recording()) {
        if (capture::Records().CloseCall(call.record, sequenceNumber)) {
            capture::WriteCallRecord(call.record);
        } else {
            OutOfMemory();
        }
    }
    // What an inner call freed keeps its identity until the outer call ends: the outer call's
    // pointers, named as it ends, may still point at it (a host's block given back by slot 81).
    if (openDepth == 0) {
        identities.ForgetFreedSince(call.freedStart);
        gatheredGroups.Truncate(0);
    }
    capture::Records().Rewind(call.record);
    pointers.Truncate(call.pointersStart);
    capture::Unlock();
}

bool RecordingThisCall() { return Recording(); }

void AppendIdentity(TraceLine& line, const void* address) {
    if (!Recording() || address == nullptr) return;
    const Identity* known = identities.Find(AddressWord(address));
    if (known == nullptr) return;
    line.Text(" (");
    line.Text(kValueKindNames[static_cast<std::size_t>(known->kind)]);
    line.Text(" ");
    line.Count(known->ordinal);
    line.Text(")");
}

void RecordPointersRead(const void* base, std::uint32_t blockBytes, std::uint32_t offset, std::uint32_t words) {
    if (!Recording()) return;
    const Value where = ReadItem(base, blockBytes, offset, words * 4, false);
    for (std::uint32_t i = 0; i < words && capture::Recording(); ++i) {
        std::uint32_t word;
        std::memcpy(&word, static_cast<const std::uint8_t*>(base) + offset + 4 * i, sizeof word);
        NotePointer(PointerSide::Read, {where.kind, where.ordinal, where.offset + 4 * i}, word);
    }
}

void RecordRead(const void* base, std::uint32_t blockBytes, std::uint32_t offset, std::uint32_t bytes,
                PointerOffsets pointerOffsets) {
    if (!Recording()) return;
    const Value where = ReadItem(base, blockBytes, offset, bytes, false);
    if (capture::Recording()) NotePointers(PointerSide::Read, base, where, offset, pointerOffsets);
}

void RecordSteadyRead(const void* base, std::uint32_t blockBytes, std::uint32_t offset, std::uint32_t bytes) {
    if (Recording()) ReadItem(base, blockBytes, offset, bytes, true);
}

void RecordWritten(const void* base, std::uint32_t offset, std::uint32_t bytes, ValueKind kind,
                   PointerOffsets pointerOffsets) {
    if (!Recording()) return;
    // Pointer words compare by identity, so bytes that hold any are kept whole.
    const Value where = WrittenItem(base, offset, bytes, kind, false,
                                    pointerOffsets.size() == 0 ? Keeping::DigestedWhenLong : Keeping::Whole);
    NotePointers(PointerSide::Written, base, where, offset, pointerOffsets);
}

void RecordGroupGathered(const void* vertices, std::uint32_t stride, const std::uint32_t* indices,
                         std::uint32_t entries) {
    if (!Recording()) return;
    if (!gatheredGroups.Put(
            GatheredGroup{static_cast<const std::uint8_t*>(vertices), stride, indices, entries, 0, 0})) {
        OutOfMemory();
    }
}

namespace {

std::uint64_t VertexReach(const GatheredGroup& group) {
    return std::uint64_t{group.highest} * group.stride + sizeof(VertexEntry);
}

// Measures the group's indices; false when its vertices do not lie in 32 bits of address (the
// block's data is then kept whole).
bool Measure(GatheredGroup& group) {
    group.lowest = UINT32_MAX;
    group.highest = 0;
    for (std::uint32_t i = 0; i < group.entries; ++i) {
        group.lowest = std::min(group.lowest, group.indices[i]);
        group.highest = std::max(group.highest, group.indices[i]);
    }
    return VertexReach(group) <= UINT32_MAX - AddressWord(group.vertices);
}

// The vertices of one measured group from its lowest index to its highest, as an entries item.
void PutEntries(const GatheredGroup& group) {
    Value where;
    if (!identities.PlaceRead(AddressWord(group.vertices), static_cast<std::uint32_t>(VertexReach(group)), SayAlias,
                              where)) {
        OutOfMemory();
        return;
    }
    where.offset += group.lowest * group.stride;
    const std::uint32_t count = group.highest - group.lowest + 1;
    const std::uint8_t* first = group.vertices + std::size_t{group.lowest} * group.stride;
    ByteRun run{first, count * static_cast<std::uint32_t>(sizeof(VertexEntry)), true};
    // Packed vertices are the entries as they lie; others are copied out of their records.
    if (group.stride != sizeof(VertexEntry)) {
        scratch.Truncate(0);
        std::uint8_t* out = scratch.Extend(run.count);
        if (out == nullptr) {
            OutOfMemory();
            return;
        }
        for (std::uint32_t k = 0; k < count; ++k) {
            std::memcpy(out + std::size_t{k} * sizeof(VertexEntry), first + std::size_t{k} * group.stride,
                        sizeof(VertexEntry));
        }
        run = {out, run.count, false};
    }
    Put(items::Entries{where, group.stride, static_cast<std::uint32_t>(sizeof(VertexEntry)), run});
}

}  // namespace

void RecordGathered(const void* data, std::uint32_t bytes) {
    if (!Recording()) return;
    auto* groups = reinterpret_cast<GatheredGroup*>(gatheredGroups.Data());
    const std::size_t groupCount = gatheredGroups.Size() / sizeof(GatheredGroup);
    bool digested = bytes >= kDigestFromBytes;
    for (std::size_t i = 0; i < groupCount && digested; ++i) digested = groups[i].entries == 0 || Measure(groups[i]);
    for (std::size_t i = 0; i < groupCount && digested && capture::Recording(); ++i) {
        if (groups[i].entries != 0) PutEntries(groups[i]);
    }
    gatheredGroups.Truncate(0);
    if (!capture::Recording()) return;
    // Without the entries a replay could not put the vertices back: the data is then kept whole.
    if (!digested) {
        WrittenItem(data, 0, bytes, ValueKind::BlockData, true, Keeping::Whole);
        return;
    }
    PutDigest(ValueOf(AddressWord(data), ValueKind::BlockData), static_cast<const std::uint8_t*>(data), bytes);
}

void RecordAllocation(Heap heap, std::size_t bytes, const void* given, ValueKind kind) {
    if (!Recording()) return;
    Value value = kNull;
    if (given != nullptr && !identities.Made(AddressWord(given), kind, static_cast<std::uint32_t>(bytes), value)) {
        OutOfMemory();
        return;
    }
    Put(items::Allocation{heap, static_cast<std::uint32_t>(bytes), value});
}

void RecordFreed(Heap heap, const void* block) {
    if (!Recording()) return;
    const Value freedBlock = ValueOf(AddressWord(block), ValueKind::HostBlock);
    // A replay makes the host's blocks as big as the host did. Only blocks that the module frees
    // to the process heap are asked, and before the free: the heap knows them as surely as the
    // free needs it to.
    if (heap == Heap::Process) Put(items::BlockSize{freedBlock, platform::ProcessHeapBlockSize(block)});
    Put(items::Freed{heap, freedBlock});
    if (!identities.NoteFreed(AddressWord(block))) OutOfMemory();
}

void RecordHostCall(HostFunction function, const void* first, const void* second, const char* text) {
    if (!Recording()) return;
    const std::string_view words = text == nullptr ? std::string_view() : std::string_view(text);
    Put(items::HostCall{function, ValueOf(AddressWord(first), ValueKind::HostBlock),
                        ValueOf(AddressWord(second), ValueKind::HostBlock), words});
}

void EndRecording() { capture::Finish(); }

}  // namespace tolm::trace
