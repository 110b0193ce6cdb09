#include <algorithm>
#include <atomic>
#include <bit>
#include <cstddef>
#include <cstring>
#include <limits>

#include "host/recording_format.h"
#include "platform/heap_block_size.h"
#include "platform/platform.h"
#include "platform/recording_io.h"
#include "trace/call_recording.h"
#include "trace/host_block_index.h"
#include "trace/recording.h"
#include "trace/trace_line.h"

namespace tolm::trace {
namespace {

using namespace recording;

// Bytes on the recorder's own pages, grown by doubling; never on the process heap.
class PageBuffer {
public:
    std::uint8_t* Extend(std::size_t bytes) {
        if (size_ + bytes > capacity_ && !Grow(size_ + bytes)) return nullptr;
        std::uint8_t* at = data_ + size_;
        size_ += bytes;
        return at;
    }
    bool Append(const void* bytes, std::size_t count) {
        if (count == 0) return true;
        std::uint8_t* at = Extend(count);
        if (at == nullptr) return false;
        std::memcpy(at, bytes, count);
        return true;
    }
    template <typename T>
    bool Put(const T& value) {
        return Append(&value, sizeof value);
    }
    std::uint8_t* Data() { return data_; }
    std::size_t Size() const { return size_; }
    void Truncate(std::size_t size) { size_ = size; }

private:
    bool Grow(std::size_t needed) {
        std::size_t capacity = std::max<std::size_t>(capacity_ * 2, 1 << 16);
        while (capacity < needed) capacity *= 2;
        auto* data = static_cast<std::uint8_t*>(platform::MapPages(capacity));
        if (data == nullptr) return false;
        if (size_ != 0) std::memcpy(data, data_, size_);
        if (data_ != nullptr) platform::UnmapPages(data_, capacity_);
        data_ = data;
        capacity_ = capacity;
        return true;
    }

    std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

struct Identity {
    std::uint32_t address;  // 0: a free entry
    ValueKind kind;
    std::uint32_t ordinal;
    std::uint32_t bytes;
    bool forgotten;  // freed: the next block at this address is a new identity
};

// Addresses to identities, open addressing on the recorder's pages.
class IdentityTable {
public:
    const Identity* Find(std::uint32_t address) const {
        if (entries_ == nullptr) return nullptr;
        for (std::uint32_t i = Start(address);; i = (i + 1) & (capacity_ - 1)) {
            const Identity& entry = entries_[i];
            if (entry.address == 0) return nullptr;
            if (entry.address == address) return entry.forgotten ? nullptr : &entry;
        }
    }
    // A new identity of `kind` at the address, whatever was there before; null without memory.
    Identity* Add(std::uint32_t address, ValueKind kind, std::uint32_t bytes) {
        if ((count_ + 1) * 2 > capacity_ && !Grow()) return nullptr;
        Identity& entry = Slot(address);
        if (entry.address == 0) ++count_;
        if (entry.address != 0 && !entry.forgotten) Unindex(entry);
        entry = {address, kind, ++lastOrdinal_[static_cast<std::size_t>(kind)], bytes, false};
        if (kind == ValueKind::HostBlock && !Index(entry)) return nullptr;
        return &entry;
    }
    void Forget(std::uint32_t address) {
        if (entries_ == nullptr) return;
        Identity& entry = Slot(address);
        if (entry.address == 0 || entry.forgotten) return;
        Unindex(entry);
        entry.forgotten = true;
    }
    // False without memory.
    bool Widen(const Identity& identity, std::uint32_t bytes) {
        if (bytes <= identity.bytes) return true;
        Identity& entry = Slot(identity.address);
        if (entry.kind == ValueKind::HostBlock) Unindex(entry);
        entry.bytes = bytes;
        return entry.kind != ValueKind::HostBlock || Index(entry);
    }
    // The host block read before that holds the address, anywhere inside it.
    const IndexedBlock* HostBlockHolding(std::uint32_t address) const { return sizedHostBlocks_.Holding(address); }
    // The first host block from `from` on that is known by its address alone: a pointer to it
    // was recorded, but no call read it.
    const IndexedBlock* AloneHostBlockFrom(std::uint32_t from) const { return aloneHostBlocks_.FirstFrom(from); }

private:
    HostBlockIndex& IndexOf(const Identity& entry) { return entry.bytes == 0 ? aloneHostBlocks_ : sizedHostBlocks_; }
    bool Index(const Identity& entry) { return IndexOf(entry).Insert({entry.address, entry.bytes, entry.ordinal}); }
    void Unindex(const Identity& entry) {
        if (entry.kind == ValueKind::HostBlock) IndexOf(entry).Erase(entry.address);
    }

    std::uint32_t Start(std::uint32_t address) const { return (address * 2654435761u) >> 4 & (capacity_ - 1); }
    Identity& Slot(std::uint32_t address) {
        std::uint32_t i = Start(address);
        while (entries_[i].address != 0 && entries_[i].address != address) i = (i + 1) & (capacity_ - 1);
        return entries_[i];
    }
    bool Grow() {
        const std::uint32_t capacity = capacity_ == 0 ? 4096 : capacity_ * 2;
        auto* entries = static_cast<Identity*>(platform::MapPages(capacity * sizeof(Identity)));
        if (entries == nullptr) return false;
        Identity* old = entries_;
        const std::uint32_t oldCapacity = capacity_;
        entries_ = entries;
        capacity_ = capacity;
        for (std::uint32_t i = 0; i < oldCapacity; ++i) {
            if (old[i].address != 0) Slot(old[i].address) = old[i];
        }
        if (old != nullptr) platform::UnmapPages(old, oldCapacity * sizeof(Identity));
        return true;
    }

    Identity* entries_ = nullptr;
    std::uint32_t capacity_ = 0;
    std::uint32_t count_ = 0;
    std::uint32_t lastOrdinal_[8] = {};
    // The host blocks, by address: those read, for the addresses inside them, and those known
    // alone, for the block read later that holds them.
    HostBlockIndex sizedHostBlocks_;
    HostBlockIndex aloneHostBlocks_;
};

// A pointer word among recorded bytes: named at once when its address has an identity, else
// once the call has read all that it reads (it may point into a block read later).
struct PendingPointer {
    PointerSide side;
    Value where;
    std::uint32_t address;
    Value what;
    bool named;
};

// A large run of a record's bytes that stays where it is until the call ends (a mesh's index
// array, a block's data): written from there rather than copied onto the recorder's pages. It
// belongs just before the buffered byte at `at`.
struct Reference {
    std::size_t at;
    const std::uint8_t* bytes;
    std::uint32_t count;
};

// Shorter steady runs are copied: that costs less than a piece of the write of their own.
constexpr std::uint32_t kShortestReference = 16 * 1024;

struct OpenCall {
    std::size_t recordStart;
    std::size_t referencesStart;
    std::size_t pointersStart;
    std::size_t freedStart;
};

enum class State { Unopened, Recording, Stopped, Off };

constexpr char kVariable[] = "TOLM_RECORD";
constexpr std::size_t kMostDepth = 8;

std::atomic<std::uint32_t> lockOwner{0};
std::uint32_t lockDepth = 0;
State state = State::Unopened;
platform::RecordingFile file = platform::kNoRecordingFile;
std::uint32_t callsWritten = 0;
PageBuffer records;
PageBuffer references;
PageBuffer pieces;
PageBuffer pointers;
// Blocks freed during the open calls: their identities end with the call, once its line has
// named them.
PageBuffer freed;
IdentityTable identities;
OpenCall openCalls[kMostDepth];
std::size_t openDepth = 0;

std::uint32_t AddressWord(const void* address) {
    return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(address));
}

void Lock() {
    const std::uint32_t self = platform::CurrentThreadId();
    if (lockOwner.load(std::memory_order_acquire) == self) {
        ++lockDepth;
        return;
    }
    std::uint32_t expected = 0;
    while (!lockOwner.compare_exchange_weak(expected, self, std::memory_order_acquire)) expected = 0;
    lockDepth = 1;
}

void Unlock() {
    if (--lockDepth == 0) lockOwner.store(0, std::memory_order_release);
}

bool HeldHere() { return lockOwner.load(std::memory_order_acquire) == platform::CurrentThreadId(); }

void Say(std::string_view text, std::string_view detail) {
    TraceLine line;
    line.Text(text);
    line.Text(detail);
    line.Write();
}

// Once: the host goes on as before, and the file lacks its end record, which says that it is
// incomplete.
void Stop() {
    if (state != State::Recording) return;
    state = State::Stopped;
    platform::CloseRecordingFile(file);
    file = platform::kNoRecordingFile;
    Say("recording stopped: the TOLM_RECORD file could not be written; it holds the calls before this line and is "
        "incomplete",
        "");
}

const Reference* ReferenceAt(std::size_t index) {
    return reinterpret_cast<const Reference*>(references.Data()) + index;
}

std::size_t ReferenceCount() { return references.Size() / sizeof(Reference); }

// The length of the record or item that starts at `start` and ends where the records do, with
// the referenced runs inside it; items are packed, so the frame may lie at any byte.
void SetFrameLength(std::size_t start) {
    std::size_t referenced = 0;
    for (std::size_t i = ReferenceCount(); i > 0 && ReferenceAt(i - 1)->at > start; --i) {
        referenced += ReferenceAt(i - 1)->count;
    }
    const auto length = static_cast<std::uint32_t>(records.Size() - start - sizeof(Frame) + referenced);
    std::memcpy(records.Data() + start + offsetof(Frame, length), &length, sizeof length);
}

// `name` with %p replaced by the process id.
bool ExpandPath(const char* name, char* path, std::size_t size) {
    std::size_t length = 0;
    for (const char* c = name; *c != '\0'; ++c) {
        char digits[12];
        std::string_view piece(c, 1);
        if (c[0] == '%' && c[1] == 'p') {
            std::uint32_t id = platform::CurrentProcessId();
            std::size_t n = 0;
            do {
                digits[sizeof digits - 1 - n++] = static_cast<char>('0' + id % 10);
                id /= 10;
            } while (id != 0);
            piece = {digits + sizeof digits - n, n};
            ++c;
        }
        if (length + piece.size() >= size) return false;
        std::memcpy(path + length, piece.data(), piece.size());
        length += piece.size();
    }
    path[length] = '\0';
    return true;
}

void Open() {
    char name[1024];
    char path[1100];
    const platform::EnvironmentLookup lookup = platform::EnvironmentValue(kVariable, name, sizeof name);
    if (lookup == platform::EnvironmentLookup::Unset) {
        state = State::Off;
        return;
    }
    if (lookup == platform::EnvironmentLookup::TooLong || !ExpandPath(name, path, sizeof path)) {
        state = State::Off;
        Say("recording not started: the TOLM_RECORD name is too long; give a shorter one", "");
        return;
    }
    const char* why = "";
    if ((file = platform::CreateRecordingFile(path, why)) == platform::kNoRecordingFile) {
        state = State::Off;
        TraceLine line;
        line.Text("recording not started: cannot create the TOLM_RECORD file ");
        line.Text(path);
        line.Text(why);
        line.Write();
        return;
    }
    state = State::Recording;
    const std::string_view version = TOLM_VERSION_TEXT;
    const std::size_t start = records.Size();
    const bool made =
        records.Put(Frame{static_cast<std::uint32_t>(RecordKind::Header), 0}) && records.Put(kMajorVersion) &&
        records.Put(kMinorVersion) && records.Put(SlotListHash()) && records.Put(platform::CurrentProcessId()) &&
        records.Put(static_cast<std::uint32_t>(version.size())) && records.Append(version.data(), version.size());
    if (!made) {
        Stop();
        return;
    }
    SetFrameLength(start);
    const bool written = platform::WriteRecordingFile(file, kMagic, sizeof kMagic) &&
                         platform::WriteRecordingFile(file, records.Data() + start, records.Size() - start);
    records.Truncate(start);
    if (!written) Stop();
}

// The identity of an address, made now of `kind` when it has none; a host address inside a
// host block read before is that block's, at its offset.
Value ValueOf(std::uint32_t address, ValueKind kind) {
    if (address == 0) return {static_cast<std::uint32_t>(ValueKind::Null), 0, 0};
    if (const Identity* known = identities.Find(address)) {
        return {static_cast<std::uint32_t>(known->kind), known->ordinal, 0};
    }
    if (kind == ValueKind::HostBlock) {
        if (const IndexedBlock* holding = identities.HostBlockHolding(address)) {
            return {static_cast<std::uint32_t>(ValueKind::HostBlock), holding->ordinal, address - holding->base};
        }
    }
    const Identity* made = identities.Add(address, kind, 0);
    if (made == nullptr) {
        Stop();
        return {static_cast<std::uint32_t>(ValueKind::Null), 0, 0};
    }
    return {static_cast<std::uint32_t>(kind), made->ordinal, 0};
}

Value Number(std::uint32_t value) { return {static_cast<std::uint32_t>(ValueKind::Number), value, 0}; }

// Opens an item of the innermost call; the length is set by CloseItem.
std::size_t OpenItem(ItemKind kind) {
    const std::size_t start = records.Size();
    if (!records.Put(Frame{static_cast<std::uint32_t>(kind), 0})) Stop();
    return start;
}

void CloseItem(std::size_t start) {
    if (state == State::Recording) SetFrameLength(start);
}

template <typename... Parts>
void PutItem(ItemKind kind, const Parts&... parts) {
    const std::size_t start = OpenItem(kind);
    if (!(records.Put(parts) && ...)) Stop();
    CloseItem(start);
}

bool Recording() { return state == State::Recording && openDepth != 0 && HeldHere(); }

void NotePointer(PointerSide side, const Value& where, std::uint32_t address) {
    PendingPointer pending{side, where, address, {static_cast<std::uint32_t>(ValueKind::Null), 0, 0}, address == 0};
    if (const Identity* known = address == 0 ? nullptr : identities.Find(address)) {
        pending.what = {static_cast<std::uint32_t>(known->kind), known->ordinal, 0};
        pending.named = true;
    }
    if (!pointers.Put(pending)) Stop();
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
    const std::size_t pointerCount = (pointers.Size() - call.pointersStart) / sizeof(PendingPointer);
    for (std::size_t i = 0; i < pointerCount && state == State::Recording; ++i) {
        PendingPointer pending;
        std::memcpy(&pending, pointers.Data() + call.pointersStart + i * sizeof pending, sizeof pending);
        const Value what = pending.named ? pending.what : ValueOf(pending.address, ValueKind::HostBlock);
        PutItem(ItemKind::Pointer, static_cast<std::uint32_t>(pending.side), pending.where, what);
    }
}

// The call's record, its buffered bytes and referenced runs in order, in one gathered write:
// in the file before the call returns, so that a host killed after it loses nothing of it.
bool WriteCallRecord(const OpenCall& call) {
    pieces.Truncate(0);
    std::size_t from = call.recordStart;
    for (std::size_t i = call.referencesStart / sizeof(Reference); i < ReferenceCount(); ++i) {
        const Reference& reference = *ReferenceAt(i);
        if (!pieces.Put(platform::RecordingPiece{records.Data() + from, reference.at - from}) ||
            !pieces.Put(platform::RecordingPiece{reference.bytes, reference.count})) {
            return false;
        }
        from = reference.at;
    }
    if (!pieces.Put(platform::RecordingPiece{records.Data() + from, records.Size() - from})) return false;
    return platform::WriteRecordingPieces(file, reinterpret_cast<const platform::RecordingPiece*>(pieces.Data()),
                                          pieces.Size() / sizeof(platform::RecordingPiece));
}

}  // namespace

bool BeginCallRecord(const CallSite& site) {
    if (state == State::Off) return false;
    Lock();
    if (state == State::Unopened) Open();
    if (state != State::Recording || openDepth == kMostDepth) {
        Unlock();
        return false;
    }
    OpenCall& call = openCalls[openDepth];
    call = {records.Size(), references.Size(), pointers.Size(), freed.Size()};
    const bool made = records.Put(Frame{static_cast<std::uint32_t>(RecordKind::Call), 0}) &&
                      records.Put(std::uint32_t{0}) && records.Put(static_cast<std::uint8_t>(site.where)) &&
                      records.Put(static_cast<std::uint8_t>(openDepth)) &&
                      records.Put(static_cast<std::uint16_t>(site.slot));
    ++openDepth;
    if (!made) {
        Stop();
        return true;
    }
    const ValueKind target = site.where == Interface::Object ? ValueKind::Object : ValueKind::Driver;
    if (!records.Put(site.where == Interface::Export ? ValueOf(0, target)
                                                     : ValueOf(AddressWord(site.object), target))) {
        Stop();
    }
    return true;
}

void RecordArgument(std::uint32_t number) {
    if (state == State::Recording) PutItem(ItemKind::Argument, Number(number));
}

void RecordArgument(const void* address) {
    if (state == State::Recording) PutItem(ItemKind::Argument, ValueOf(AddressWord(address), ValueKind::HostBlock));
}

void RecordResult(std::uint32_t number) {
    if (state == State::Recording) PutItem(ItemKind::Result, Number(number));
}

void RecordResult(float number) {
    if (state == State::Recording) PutItem(ItemKind::Result, Number(std::bit_cast<std::uint32_t>(number)));
}

void RecordResult(const void* address) {
    if (state == State::Recording) PutItem(ItemKind::Result, ValueOf(AddressWord(address), ValueKind::ModuleRecord));
}

void EndCallRecord(std::uint32_t sequenceNumber, std::string_view line) {
    const OpenCall call = openCalls[--openDepth];
    if (state == State::Recording) {
        const std::size_t start = OpenItem(ItemKind::DebugLine);
        if (!records.Append(line.data(), line.size())) Stop();
        CloseItem(start);
        ResolvePointers(call);
    }
    if (state == State::Recording) {
        SetFrameLength(call.recordStart);
        std::memcpy(records.Data() + call.recordStart + sizeof(Frame), &sequenceNumber, sizeof sequenceNumber);
        if (WriteCallRecord(call)) {
            ++callsWritten;
        } else {
            Stop();
        }
    }
    // What an inner call freed keeps its identity until the outer call ends: the outer call's
    // pointers, named as it ends, may still point at it (a host's block given back by slot 81).
    if (openDepth == 0) {
        for (std::size_t at = call.freedStart; at < freed.Size(); at += sizeof(std::uint32_t)) {
            std::uint32_t address;
            std::memcpy(&address, freed.Data() + at, sizeof address);
            identities.Forget(address);
        }
        freed.Truncate(call.freedStart);
    }
    records.Truncate(call.recordStart);
    references.Truncate(call.referencesStart);
    pointers.Truncate(call.pointersStart);
    Unlock();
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

namespace {

// A host block read: the addresses inside it that were known alone until now are said to be
// its, at their offsets.
bool NoteHostRegion(std::uint32_t base, std::uint32_t bytes, std::uint32_t ordinal) {
    const std::uint64_t end = std::uint64_t{base} + bytes;
    for (std::uint64_t from = std::uint64_t{base} + 1; from < end && state == State::Recording;) {
        const IndexedBlock* alone = identities.AloneHostBlockFrom(static_cast<std::uint32_t>(from));
        if (alone == nullptr || alone->base < from || alone->base >= end) break;
        const std::uint32_t address = alone->base;
        PutItem(ItemKind::Alias, Value{static_cast<std::uint32_t>(ValueKind::HostBlock), alone->ordinal, 0},
                Value{static_cast<std::uint32_t>(ValueKind::HostBlock), ordinal, address - base});
        // Found once: the address is the block's from now on.
        identities.Forget(address);
        from = std::uint64_t{address} + 1;
    }
    return state == State::Recording;
}

// A record's bytes: copied, or for a large run that `steady` says stays as it is until the call
// ends, noted where it lies.
bool AppendRun(const void* bytes, std::uint32_t count, bool steady) {
    if (!steady || count < kShortestReference) return records.Append(bytes, count);
    return references.Put(Reference{records.Size(), static_cast<const std::uint8_t*>(bytes), count});
}

// A read or written item: where, the byte count and the bytes.
void PutBytesItem(ItemKind kind, const Value& where, const std::uint8_t* bytes, std::uint32_t count, bool steady) {
    const std::size_t start = OpenItem(kind);
    if (!(records.Put(where) && records.Put(count) && AppendRun(bytes, count, steady))) Stop();
    CloseItem(start);
}

Value ReadItem(const void* base, std::uint32_t blockBytes, std::uint32_t offset, std::uint32_t bytes, bool steady) {
    const std::uint32_t address = AddressWord(base);
    const Identity* known = identities.Find(address);
    // A record that lies inside a host block read before is that block's, at its offset: the
    // replay then gives the module one block, as the host did.
    std::uint32_t interior = 0;
    if (known == nullptr) {
        if (const IndexedBlock* holding = identities.HostBlockHolding(address)) {
            interior = address - holding->base;
            known = identities.Find(holding->base);
        }
    }
    if (known == nullptr) known = identities.Add(address, ValueKind::HostBlock, blockBytes);
    if (known == nullptr) {
        Stop();
        return {};
    }
    const auto reach = static_cast<std::uint32_t>(
        std::min<std::uint64_t>(std::uint64_t{interior} + blockBytes, std::numeric_limits<std::uint32_t>::max()));
    if (!identities.Widen(*known, reach)) {
        Stop();
        return {};
    }
    if (known->kind == ValueKind::HostBlock && !NoteHostRegion(address - interior, reach, known->ordinal)) {
        Stop();
        return {};
    }
    const Value where{static_cast<std::uint32_t>(known->kind), known->ordinal, interior + offset};
    PutBytesItem(ItemKind::Read, where, static_cast<const std::uint8_t*>(base) + offset, bytes, steady);
    return where;
}

}  // namespace

void RecordPointersRead(const void* base, std::uint32_t blockBytes, std::uint32_t offset, std::uint32_t words) {
    if (!Recording()) return;
    const Value where = ReadItem(base, blockBytes, offset, words * 4, false);
    for (std::uint32_t i = 0; i < words && state == State::Recording; ++i) {
        std::uint32_t word;
        std::memcpy(&word, static_cast<const std::uint8_t*>(base) + offset + 4 * i, sizeof word);
        NotePointer(PointerSide::Read, {where.kind, where.ordinal, where.offset + 4 * i}, word);
    }
}

void RecordRead(const void* base, std::uint32_t blockBytes, std::uint32_t offset, std::uint32_t bytes,
                PointerOffsets pointerOffsets) {
    if (!Recording()) return;
    const Value where = ReadItem(base, blockBytes, offset, bytes, false);
    if (state == State::Recording) NotePointers(PointerSide::Read, base, where, offset, pointerOffsets);
}

void RecordSteadyRead(const void* base, std::uint32_t blockBytes, std::uint32_t offset, std::uint32_t bytes) {
    if (Recording()) ReadItem(base, blockBytes, offset, bytes, true);
}

namespace {

Value WrittenItem(const void* base, std::uint32_t offset, std::uint32_t bytes, ValueKind kind, bool steady) {
    Value where = ValueOf(AddressWord(base), kind);
    // The base may itself lie inside a host block: the bytes are at its offset and beyond.
    where.offset += offset;
    PutBytesItem(ItemKind::Written, where, static_cast<const std::uint8_t*>(base) + offset, bytes, steady);
    return where;
}

}  // namespace

void RecordWritten(const void* base, std::uint32_t offset, std::uint32_t bytes, ValueKind kind,
                   PointerOffsets pointerOffsets) {
    if (!Recording()) return;
    const Value where = WrittenItem(base, offset, bytes, kind, false);
    NotePointers(PointerSide::Written, base, where, offset, pointerOffsets);
}

void RecordSteadyWritten(const void* base, std::uint32_t offset, std::uint32_t bytes, ValueKind kind) {
    if (Recording()) WrittenItem(base, offset, bytes, kind, true);
}

void RecordAllocation(Heap heap, std::size_t bytes, const void* given, ValueKind kind) {
    if (!Recording()) return;
    Value value{static_cast<std::uint32_t>(ValueKind::Null), 0, 0};
    if (given != nullptr) {
        const Identity* made = identities.Add(AddressWord(given), kind, static_cast<std::uint32_t>(bytes));
        if (made == nullptr) {
            Stop();
            return;
        }
        value = {static_cast<std::uint32_t>(kind), made->ordinal, 0};
    }
    PutItem(ItemKind::Allocation, static_cast<std::uint32_t>(heap), static_cast<std::uint32_t>(bytes), value);
}

void RecordFreed(Heap heap, const void* block) {
    if (!Recording()) return;
    const Value freedBlock = ValueOf(AddressWord(block), ValueKind::HostBlock);
    // A replay makes the host's blocks as big as the host did. Only blocks that the module frees
    // to the process heap are asked, and before the free: the heap knows them as surely as the
    // free needs it to.
    if (heap == Heap::Process) PutItem(ItemKind::BlockSize, freedBlock, platform::ProcessHeapBlockSize(block));
    PutItem(ItemKind::Freed, static_cast<std::uint32_t>(heap), freedBlock);
    if (!freed.Put(AddressWord(block))) Stop();
}

void RecordHostCall(HostFunction function, const void* first, const void* second, const char* text) {
    if (!Recording()) return;
    const std::string_view words = text == nullptr ? std::string_view() : std::string_view(text);
    const std::size_t start = OpenItem(ItemKind::HostCall);
    if (!(records.Put(static_cast<std::uint32_t>(function)) &&
          records.Put(ValueOf(AddressWord(first), ValueKind::HostBlock)) &&
          records.Put(ValueOf(AddressWord(second), ValueKind::HostBlock)) &&
          records.Put(static_cast<std::uint32_t>(words.size())) && records.Append(words.data(), words.size()))) {
        Stop();
    }
    CloseItem(start);
}

void EndRecording() {
    if (state != State::Recording) return;
    Lock();
    const Frame frame{static_cast<std::uint32_t>(RecordKind::End), sizeof callsWritten};
    if (!platform::WriteRecordingFile(file, &frame, sizeof frame) ||
        !platform::WriteRecordingFile(file, &callsWritten, sizeof callsWritten)) {
        Stop();
    } else {
        platform::CloseRecordingFile(file);
        state = State::Off;
    }
    Unlock();
}

}  // namespace tolm::trace
