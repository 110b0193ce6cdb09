#include "tools/zgxhost/replay/observation.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include "tools/zgxhost/failure/failure.h"
#include "tools/zgxhost/system/file_bytes.h"

namespace tolm::zgxhost {
namespace {

// A record's kind byte: an observation in full, a document, or an answer, the short record of
// a call that gave back nothing but its answer (most calls), which Next tells as an observation.
enum class RecordKind : std::uint8_t { Observation = 1, Document = 2, Answer = 3 };

// An observation's or a document's length sits in its head, before the fields: the fields go to
// a scratch buffer, but for bytes so many that they are written from where they lie.
constexpr std::size_t kHeadBytes = 5;
constexpr std::size_t kLyingBytes = std::size_t{1} << 16;

// An answer's head is its kind and its shape, which says what follows: the call's sequence,
// as the step from the record before when it fits a byte; a byte's count of written items
// that the module handed out no place for (records of its own that the replay did not see it
// make), where the recording has such items; then its answer (none, a number's word, or a
// whole value). It also says which of the lists that are seen only where they can be were
// seen, empty.
enum AnswerShape : std::uint8_t {
    kNumberAnswer = 1,
    kValueAnswer = 2,
    kAllocationsSeen = 4,
    kFreesSeen = 8,
    kDebuggerSeen = 16,
    kSequenceStep = 32,
    kUnhandedItems = 64,
};
constexpr std::uint8_t kAnswerShapes = 127;
constexpr std::size_t kAnswerHeadBytes = 2;
constexpr std::size_t kLongestAnswer = kAnswerHeadBytes + 4 + 1 + sizeof(Value);
constexpr auto kNumberKind = static_cast<std::uint32_t>(recording::ValueKind::Number);

// Whether a shape is one that WriteAnswer makes.
bool Makeable(std::uint8_t shape) {
    return (shape & ~kAnswerShapes) == 0 && (shape & (kNumberAnswer | kValueAnswer)) != (kNumberAnswer | kValueAnswer);
}

// The bytes of an answer record of `shape`; its head alone for a shape that no writer makes,
// which is refused when it is read.
std::uint32_t AnswerBytes(std::uint8_t shape) {
    if (!Makeable(shape)) return kAnswerHeadBytes;
    return kAnswerHeadBytes + (shape & kSequenceStep ? 1 : 4) + (shape & kUnhandedItems ? 1 : 0) +
           (shape & kNumberAnswer ? 4 : 0) + (shape & kValueAnswer ? sizeof(Value) : 0);
}

void PutWord(std::uint8_t* at, std::uint32_t word) {
    at[0] = static_cast<std::uint8_t>(word);
    at[1] = static_cast<std::uint8_t>(word >> 8);
    at[2] = static_cast<std::uint8_t>(word >> 16);
    at[3] = static_cast<std::uint8_t>(word >> 24);
}

class RecordWriter {
public:
    // `scratch` keeps its room from one record to the next: a record costs no allocation.
    RecordWriter(std::vector<std::uint8_t>& scratch, RecordKind kind) : bytes_(scratch) {
        constexpr std::size_t kFirstRoom = 256;
        if (bytes_.size() < kFirstRoom) bytes_.resize(kFirstRoom);
        bytes_[0] = static_cast<std::uint8_t>(kind);
        used_ = kHeadBytes;
    }
    void Word(std::uint32_t word) { PutWord(Room(4), word); }
    void Flag(bool flag) { *Room(1) = flag ? 1 : 0; }
    void Put(const Value& value) {
        Word(value.kind);
        Word(value.ordinal);
        Word(value.offset);
    }
    void Put(std::span<const std::uint8_t> bytes) {
        Word(static_cast<std::uint32_t>(bytes.size()));
        if (bytes.size() >= kLyingBytes) {
            lying_.push_back({used_, bytes});
            length_ += bytes.size();
            return;
        }
        Raw(bytes);
    }
    void Put(const std::string& text) {
        Put(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    }
    // Bytes with no length before them: a document's text, to the record's end.
    void Raw(std::span<const std::uint8_t> bytes) {
        if (!bytes.empty()) std::memcpy(Room(bytes.size()), bytes.data(), bytes.size());
    }

    void Write(OutcomeWriter& file) {
        PutWord(bytes_.data() + 1, static_cast<std::uint32_t>(length_ + used_ - kHeadBytes));
        if (lying_.empty()) {
            const platform::RecordingPiece whole{bytes_.data(), used_};
            file.Append(&whole, 1);
            return;
        }
        std::vector<platform::RecordingPiece> pieces;
        std::size_t from = 0;
        for (const Lying& lying : lying_) {
            pieces.push_back({bytes_.data() + from, lying.at - from});
            pieces.push_back({lying.bytes.data(), lying.bytes.size()});
            from = lying.at;
        }
        pieces.push_back({bytes_.data() + from, used_ - from});
        file.Append(pieces.data(), pieces.size());
    }

private:
    std::uint8_t* Room(std::size_t count) {
        if (bytes_.size() - used_ < count) bytes_.resize(std::max(bytes_.size() * 2, used_ + count));
        std::uint8_t* at = bytes_.data() + used_;
        used_ += count;
        return at;
    }

    struct Lying {
        std::size_t at;  // in the scratch bytes, where they go
        std::span<const std::uint8_t> bytes;
    };
    std::vector<std::uint8_t>& bytes_;
    std::size_t used_;
    std::vector<Lying> lying_;
    std::uint64_t length_ = 0;  // of the lying bytes
};

bool ReadExactly(RegularFile& file, std::uint8_t* into, std::size_t count) {
    while (count != 0) {
        const std::size_t got = file.Read(reinterpret_cast<char*>(into), count);
        if (got == 0) return false;
        into += got;
        count -= got;
    }
    return true;
}

// As many of `count` bytes as the file holds now.
std::size_t ReadUpTo(RegularFile& file, std::uint8_t* into, std::size_t count) {
    std::size_t done = 0;
    while (done != count) {
        const std::size_t got = file.Read(reinterpret_cast<char*>(into + done), count - done);
        if (got == 0) break;
        done += got;
    }
    return done;
}

std::uint32_t WordFrom(const std::uint8_t* at) { return at[0] | at[1] << 8 | at[2] << 16 | std::uint32_t{at[3]} << 24; }

std::uint32_t LengthOf(const std::uint8_t* head) { return WordFrom(head + 1); }

// The frame of the record at `head`, of which `held` bytes are at hand: none until its head is
// there and its kind stored.
std::optional<RecordFrame> FrameOf(const std::uint8_t* head, std::size_t held) {
    if (held == 0 || head[0] == 0) return std::nullopt;
    if (head[0] == static_cast<std::uint8_t>(RecordKind::Answer)) {
        if (held < kAnswerHeadBytes) return std::nullopt;
        return RecordFrame{1, AnswerBytes(head[1])};  // its fields from its shape on
    }
    if (held < kHeadBytes) return std::nullopt;
    return RecordFrame{kHeadBytes, kHeadBytes + std::uint64_t{LengthOf(head)}};
}

// Reads a record's fields no further than its length: from the reader's window, which holds
// it whole, or, for a record too big for it, from the file, a big block's bytes left there by
// their place.
class RecordReader {
public:
    RecordReader(const std::uint8_t* held, std::uint32_t length) : held_(held), left_(length) {}
    RecordReader(OutcomeReader& file, std::uint64_t at, std::uint32_t length) : file_(&file), at_(at), left_(length) {}
    std::uint32_t Word() {
        std::uint8_t bytes[4];
        Take(bytes, sizeof bytes);
        return bytes[0] | bytes[1] << 8 | bytes[2] << 16 | std::uint32_t{bytes[3]} << 24;
    }
    bool Flag() {
        std::uint8_t flag;
        Take(&flag, 1);
        return flag != 0;
    }
    // `count` bytes, checked against what is left, into `into`'s own room.
    template <typename Container>
    void TakeInto(Container& into, std::uint32_t count) {
        if (count > left_) Bad();
        if (held_ != nullptr) {
            const auto* from = reinterpret_cast<const typename Container::value_type*>(held_);
            into.assign(from, from + count);
            held_ += count;
            at_ += count;
            left_ -= count;
            return;
        }
        into.resize(count);
        Take(reinterpret_cast<std::uint8_t*>(into.data()), count);
    }
    Value TakeValue() {
        Value value{};
        value.kind = Word();
        value.ordinal = Word();
        value.offset = Word();
        return value;
    }
    void Bytes(ObservedBytes& into) {
        const std::uint32_t count = Word();
        if (count > left_) Bad();
        into.inOutcome.reset();
        if (held_ == nullptr && count >= kLyingBytes) {
            into.bytes.clear();
            into.inOutcome = FileRange{at_, count};
            at_ += count;
            left_ -= count;
            return;
        }
        TakeInto(into.bytes, count);
    }
    void Text(std::string& into) { TakeInto(into, Word()); }
    std::string Text() {
        std::string text;
        Text(text);
        return text;
    }
    // A count of items of at least `least` bytes each, no more than are left.
    std::uint32_t Count(std::size_t least) {
        const std::uint32_t count = Word();
        if (count > left_ / least) Bad();
        return count;
    }
    void End() const {
        if (left_ != 0) Bad();
    }
    [[noreturn]] static void Bad() {
        throw ToolError("the replay process left an observation that zgxhost cannot read");
    }

private:
    void Take(std::uint8_t* into, std::size_t count) {
        if (count > left_) Bad();
        if (count == 0) return;
        if (held_ != nullptr) {
            std::memcpy(into, held_, count);
            held_ += count;
        } else if (!file_->Read(at_, into, count)) {
            Bad();
        }
        at_ += count;
        left_ -= count;
    }

    const std::uint8_t* held_ = nullptr;
    OutcomeReader* file_ = nullptr;
    std::uint64_t at_ = 0;  // in the file
    std::uint32_t left_;
};

// A list read into the room that it had from the record before.
template <typename T, typename ReadOne>
void ReadList(RecordReader& in, std::size_t least, std::vector<T>& list, ReadOne readOne) {
    list.resize(in.Count(least));
    for (T& item : list) readOne(item);
}

template <typename T, typename ReadOne>
void ReadOptionalList(RecordReader& in, std::size_t least, std::optional<std::vector<T>>& list, ReadOne readOne) {
    if (!in.Flag()) {
        list.reset();
        return;
    }
    if (!list) list.emplace();
    ReadList(in, least, *list, readOne);
}

void ReadObservation(RecordReader& in, ObservedCall& call) {
    call.sequence = in.Word();
    in.Text(call.notMade);
    call.asked.clear();
    call.gaveBackPlaces.clear();
    call.result.reset();
    if (in.Flag()) call.result = in.TakeValue();
    ReadList(in, 5, call.written, [&in](ObservedBytes& written) {
        written.handedOut = in.Flag();
        written.lying = nullptr;
        written.lyingBytes = 0;
        in.Bytes(written);
    });
    ReadList(in, 6, call.digests, [&in](ObservedDigest& digest) {
        digest.handedOut = in.Flag();
        ReadList(in, 8, digest.pages, [&in](std::uint64_t& page) {
            const std::uint32_t low = in.Word();
            page = std::uint64_t{in.Word()} << 32 | low;
        });
        digest.difference.reset();
        if (in.Flag()) digest.difference = DigestDifference{in.Text(), in.Text(), in.Text()};
    });
    ReadList(in, 12, call.pointers, [&in](Value& pointer) { pointer = in.TakeValue(); });
    ReadList(in, 32, call.hostCalls, [&in](HostLibraryCall& host) {
        host.function = in.Word();
        host.first = in.TakeValue();
        host.second = in.TakeValue();
        in.Text(host.text);
    });
    ReadOptionalList(in, 20, call.allocations, [&in](RecordedAllocation& allocation) {
        allocation.heap = in.Word();
        allocation.bytes = in.Word();
        allocation.given = in.TakeValue();
    });
    ReadOptionalList(in, 12, call.freed, [&in](Value& block) { block = in.TakeValue(); });
    ReadOptionalList(in, 4, call.debuggerLines, [&in](std::string& line) { in.Text(line); });
    in.End();
}

// A list that is seen only where it can be: as the answer's shape says, absent or empty.
template <typename T>
void SeenEmpty(std::optional<std::vector<T>>& list, bool seen) {
    if (!seen) {
        list.reset();
    } else if (list) {
        list->clear();
    } else {
        list.emplace();
    }
}

// An answer record's fields, from its shape on, that the window holds whole; `lastSequence`
// the sequence of the record before.
void ReadAnswer(const std::uint8_t* fields, std::uint32_t lastSequence, ObservedCall& call) {
    const std::uint8_t shape = fields[0];
    if (!Makeable(shape)) RecordReader::Bad();
    const std::uint8_t* at = fields + 1;
    if (shape & kSequenceStep) {
        call.sequence = lastSequence + *at++;
    } else {
        call.sequence = WordFrom(at);
        at += 4;
    }
    const std::uint8_t unhanded = shape & kUnhandedItems ? *at++ : 0;
    if (shape & kUnhandedItems && unhanded == 0) RecordReader::Bad();
    call.written.resize(unhanded);
    for (ObservedBytes& written : call.written) {
        written.handedOut = false;
        written.bytes.clear();
        written.lying = nullptr;
        written.lyingBytes = 0;
        written.inOutcome.reset();
    }
    call.notMade.clear();
    call.asked.clear();
    call.gaveBackPlaces.clear();
    call.result.reset();
    if (shape & kNumberAnswer) call.result = Value{kNumberKind, WordFrom(at), 0};
    if (shape & kValueAnswer) call.result = Value{WordFrom(at), WordFrom(at + 4), WordFrom(at + 8)};
    call.digests.clear();
    call.pointers.clear();
    call.hostCalls.clear();
    SeenEmpty(call.allocations, shape & kAllocationsSeen);
    SeenEmpty(call.freed, shape & kFreesSeen);
    SeenEmpty(call.debuggerLines, shape & kDebuggerSeen);
}

// Whether the call gave back nothing but its answer: no list that its record holds has an item,
// but for a written item that the module handed out no place for.
bool AnswersOnly(const ObservedCall& call) {
    const auto none = [](const auto& list) { return !list || list->empty(); };
    const auto unhanded = [](const ObservedBytes& written) { return !written.handedOut && written.View().empty(); };
    return call.notMade.empty() && call.written.size() <= UINT8_MAX &&
           std::all_of(call.written.begin(), call.written.end(), unhanded) && call.digests.empty() &&
           call.pointers.empty() && call.hostCalls.empty() && none(call.allocations) && none(call.freed) &&
           none(call.debuggerLines);
}

// The answer record, made in place: no scratch, no list walked.
void WriteAnswer(OutcomeWriter& file, const ObservedCall& call, std::uint32_t lastSequence) {
    std::uint8_t record[kLongestAnswer];
    record[0] = static_cast<std::uint8_t>(RecordKind::Answer);
    std::uint8_t shape = (call.allocations ? kAllocationsSeen : 0) | (call.freed ? kFreesSeen : 0) |
                         (call.debuggerLines ? kDebuggerSeen : 0);
    std::size_t used = kAnswerHeadBytes;
    if (call.sequence > lastSequence && call.sequence - lastSequence <= UINT8_MAX) {
        shape |= kSequenceStep;
        record[used++] = static_cast<std::uint8_t>(call.sequence - lastSequence);
    } else {
        PutWord(record + used, call.sequence);
        used += 4;
    }
    if (!call.written.empty()) {
        shape |= kUnhandedItems;
        record[used++] = static_cast<std::uint8_t>(call.written.size());
    }
    if (call.result) {
        const Value& result = *call.result;
        if (result.kind == kNumberKind && result.offset == 0) {
            shape |= kNumberAnswer;
            PutWord(record + used, result.ordinal);
            used += 4;
        } else {
            shape |= kValueAnswer;
            PutWord(record + used, result.kind);
            PutWord(record + used + 4, result.ordinal);
            PutWord(record + used + 8, result.offset);
            used += sizeof(Value);
        }
    }
    record[1] = shape;
    const platform::RecordingPiece whole{record, used};
    file.Append(&whole, 1);
}

}  // namespace

void WriteObservation(OutcomeWriter& file, const ObservedCall& call, ObservationWriting& writing) {
    const std::uint32_t lastSequence = std::exchange(writing.lastSequence, call.sequence);
    if (AnswersOnly(call)) return WriteAnswer(file, call, lastSequence);
    RecordWriter out(writing.scratch, RecordKind::Observation);
    out.Word(call.sequence);
    out.Put(call.notMade);
    out.Flag(call.result.has_value());
    if (call.result) out.Put(*call.result);
    out.Word(static_cast<std::uint32_t>(call.written.size()));
    for (const ObservedBytes& written : call.written) {
        out.Flag(written.handedOut);
        out.Put(written.View());
    }
    out.Word(static_cast<std::uint32_t>(call.digests.size()));
    for (const ObservedDigest& digest : call.digests) {
        out.Flag(digest.handedOut);
        out.Word(static_cast<std::uint32_t>(digest.pages.size()));
        for (const std::uint64_t page : digest.pages) {
            out.Word(static_cast<std::uint32_t>(page));
            out.Word(static_cast<std::uint32_t>(page >> 32));
        }
        out.Flag(digest.difference.has_value());
        if (digest.difference) {
            out.Put(digest.difference->field);
            out.Put(digest.difference->recorded);
            out.Put(digest.difference->replayed);
        }
    }
    out.Word(static_cast<std::uint32_t>(call.pointers.size()));
    for (const Value& pointer : call.pointers) out.Put(pointer);
    out.Word(static_cast<std::uint32_t>(call.hostCalls.size()));
    for (const HostLibraryCall& host : call.hostCalls) {
        out.Word(host.function);
        out.Put(host.first);
        out.Put(host.second);
        out.Put(host.text);
    }
    out.Flag(call.allocations.has_value());
    if (call.allocations) {
        out.Word(static_cast<std::uint32_t>(call.allocations->size()));
        for (const RecordedAllocation& allocation : *call.allocations) {
            out.Word(allocation.heap);
            out.Word(allocation.bytes);
            out.Put(allocation.given);
        }
    }
    out.Flag(call.freed.has_value());
    if (call.freed) {
        out.Word(static_cast<std::uint32_t>(call.freed->size()));
        for (const Value& block : *call.freed) out.Put(block);
    }
    out.Flag(call.debuggerLines.has_value());
    if (call.debuggerLines) {
        out.Word(static_cast<std::uint32_t>(call.debuggerLines->size()));
        for (const std::string& line : *call.debuggerLines) out.Put(line);
    }
    out.Write(file);
}

void WriteDocument(OutcomeWriter& file, const Report& document) {
    std::vector<std::uint8_t> scratch;
    RecordWriter out(scratch, RecordKind::Document);
    const std::string text = document.dump(-1, ' ', false, Report::error_handler_t::replace);
    out.Raw(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    out.Write(file);
}

namespace {

// The window holds a record of up to this many bytes whole; it is filled in steps as far as
// the records go, the first one small, so that a look at the writer's room reads little of it.
constexpr std::size_t kWindowBytes = std::size_t{1} << 20;
constexpr std::size_t kFirstStepBytes = std::size_t{1} << 12;
constexpr std::size_t kStepBytes = std::size_t{1} << 16;

// A wait for the writer, in sleeps long enough that a reader close behind it takes many
// records a read and costs little, and short enough that it ends soon after the writer.
void Pause(unsigned& waits) {
    const unsigned shift = std::min(waits, 2u);
    std::this_thread::sleep_for(std::chrono::microseconds(250u << shift));  // at most 1 ms
    ++waits;
}

}  // namespace

OutcomeReader::OutcomeReader(const std::string& path, WriterEnded writerEnded) try
    : file_(path, "replay outcome"), writerEnded_(std::move(writerEnded)) {
} catch (const InputError& error) {
    throw ToolError(error.what());  // the file is zgxhost's own
}

std::optional<RecordFrame> OutcomeReader::FrameInWindow() const {
    if (at_ < windowAt_ || at_ - windowAt_ >= windowFilled_) return std::nullopt;
    const auto at = static_cast<std::size_t>(at_ - windowAt_);
    return FrameOf(window_.data() + at, windowFilled_ - at);
}

void OutcomeReader::Fill(std::uint64_t at, std::size_t least) {
    window_.resize(kWindowBytes);
    windowAt_ = at;
    windowWhole_.reset();
    file_.Seek(at);
    windowFilled_ = ReadUpTo(file_, window_.data(), std::max(least, kFirstStepBytes));
}

void OutcomeReader::Refill() {
    Fill(at_, 0);
    windowWhole_ = at_;
    for (;;) {
        bool room = false;
        for (;;) {
            const std::size_t at = static_cast<std::size_t>(*windowWhole_ - windowAt_);
            if (at == windowFilled_) break;
            const std::uint8_t* head = window_.data() + at;
            room = head[0] == 0;
            const std::optional<RecordFrame> frame = FrameOf(head, windowFilled_ - at);
            if (room || !frame || at + frame->end > windowFilled_) break;
            *windowWhole_ = windowAt_ + at + frame->end;
        }
        const std::size_t asked = std::min(kStepBytes, kWindowBytes - windowFilled_);
        if (room || asked == 0) return;
        const std::size_t got = ReadUpTo(file_, window_.data() + windowFilled_, asked);
        windowFilled_ += got;
        if (got == 0) return;
    }
}

bool OutcomeReader::Holds(std::uint64_t end) {
    std::uint8_t last;
    file_.Seek(end - 1);
    return ReadUpTo(file_, &last, 1) == 1;
}

OutcomeReader::Place OutcomeReader::Look() {
    // The record whole in the window, or one too big for it whose head an earlier read saw,
    // its bytes then stored before the file is asked whether it holds them all.
    const auto settled = [this](bool headSeenBefore) {
        const std::optional<RecordFrame> frame = FrameInWindow();
        if (!frame) return false;
        const std::uint64_t end = at_ + frame->end;
        if (end <= windowAt_ + windowFilled_) return end <= sure_;
        return frame->end > kWindowBytes && headSeenBefore && Holds(end);
    };
    if (settled(false)) return Place::Whole;
    // The first read may find the record's kind stored; a second one then reads it, and those
    // after it that the first found whole, after the kinds were.
    for (int read = 0; read < 2; ++read) {
        const bool ended = !writerEnded_ || writerEnded_();
        const bool headSeen = FrameInWindow().has_value();
        // What the window holds whole had its kinds stored before the read to come.
        if (windowWhole_ && windowAt_ <= at_) sure_ = std::max(sure_, *windowWhole_);
        Refill();
        // Nothing more is written: the window is as the file stays.
        if (ended) sure_ = std::max(sure_, *windowWhole_);
        if (settled(headSeen || ended)) return Place::Whole;
        if (ended) return Place::End;
        if (!FrameInWindow()) break;
    }
    return Place::NotYet;
}

std::optional<OutcomeKind> OutcomeReader::Next(ObservedCall& call, Report& document) {
    Place place;
    for (unsigned waits = 0; (place = Look()) == Place::NotYet;) Pause(waits);
    if (place == Place::End) return std::nullopt;
    std::atomic_thread_fence(std::memory_order_acquire);
    const std::uint8_t kind = window_[static_cast<std::size_t>(at_ - windowAt_)];
    const RecordFrame frame = *FrameInWindow();
    const auto length = static_cast<std::uint32_t>(frame.end - frame.fieldsAt);
    const std::uint64_t at = at_ + frame.fieldsAt;
    const bool held = at + length <= windowAt_ + windowFilled_;
    const std::uint8_t* bytes = held ? window_.data() + (at - windowAt_) : nullptr;
    at_ = at + length;
    switch (static_cast<RecordKind>(kind)) {
        case RecordKind::Answer:
            // An answer is whole only in the window, far shorter than it; its bytes are read there.
            if (!held) RecordReader::Bad();
            ReadAnswer(bytes, lastSequence_, call);
            lastSequence_ = call.sequence;
            return OutcomeKind::Observation;
        case RecordKind::Observation: {
            if (held) {
                RecordReader in(bytes, length);
                ReadObservation(in, call);
            } else {
                RecordReader in(*this, at, length);
                ReadObservation(in, call);
            }
            lastSequence_ = call.sequence;
            return OutcomeKind::Observation;
        }
        case RecordKind::Document: {
            std::string text(length, '\0');
            if (held) {
                std::memcpy(text.data(), bytes, length);
            } else if (!Read(at, reinterpret_cast<std::uint8_t*>(text.data()), length)) {
                return std::nullopt;
            }
            document = Report::parse(text, nullptr, false);
            if (document.is_discarded()) throw ToolError("the replay process left a document that zgxhost cannot read");
            return OutcomeKind::Document;
        }
    }
    throw ToolError("the replay process left a record of unknown kind " + std::to_string(kind));
}

void OutcomeReader::CopyRange(const FileRange& range, std::uint64_t from, std::uint8_t* into, std::size_t count) {
    if (from > range.length || count > range.length - from) {
        throw ToolError("zgxhost asked for bytes past a block of the replay's outcome");
    }
    if (!Read(range.at + from, into, count)) throw ToolError("the replay's outcome file ends inside a block");
}

bool OutcomeReader::Read(std::uint64_t at, std::uint8_t* into, std::size_t count) {
    if (at >= windowAt_ && at - windowAt_ <= windowFilled_ && count <= windowFilled_ - (at - windowAt_)) {
        std::memcpy(into, window_.data() + (at - windowAt_), count);
        return true;
    }
    // A big piece goes straight to its place; the rest through the window.
    if (count >= kWindowBytes) {
        file_.Seek(at);
        return ReadExactly(file_, into, count);
    }
    Fill(at, std::max(count, kStepBytes));
    if (windowFilled_ < count) return false;
    std::memcpy(into, window_.data(), count);
    return true;
}

}  // namespace tolm::zgxhost
