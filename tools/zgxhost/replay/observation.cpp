#include "tools/zgxhost/replay/observation.h"

#include <algorithm>
#include <cstring>

#include "tools/zgxhost/failure/failure.h"
#include "tools/zgxhost/system/file_bytes.h"

namespace tolm::zgxhost {
namespace {

// A record's length sits in its head, before the fields: the fields go to a scratch buffer,
// but for bytes so many that they are written from where they lie.
constexpr std::size_t kHeadBytes = 5;
constexpr std::size_t kLyingBytes = std::size_t{1} << 16;

class RecordWriter {
public:
    RecordWriter(std::vector<std::uint8_t>& scratch, OutcomeKind kind) : bytes_(scratch) {
        bytes_.clear();
        bytes_.push_back(static_cast<std::uint8_t>(kind));
        bytes_.resize(kHeadBytes);
    }
    void Word(std::uint32_t word) {
        const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(word), static_cast<std::uint8_t>(word >> 8),
                                       static_cast<std::uint8_t>(word >> 16), static_cast<std::uint8_t>(word >> 24)};
        bytes_.insert(bytes_.end(), bytes, bytes + 4);
    }
    void Flag(bool flag) { bytes_.push_back(flag ? 1 : 0); }
    void Put(const Value& value) {
        Word(value.kind);
        Word(value.ordinal);
        Word(value.offset);
    }
    void Put(std::span<const std::uint8_t> bytes) {
        Word(static_cast<std::uint32_t>(bytes.size()));
        if (bytes.size() >= kLyingBytes) {
            lying_.push_back({bytes_.size(), bytes});
            length_ += bytes.size();
            return;
        }
        bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    }
    void Put(const std::string& text) {
        Put(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    }

    void Write(OutcomeWriter& file) {
        const auto length = static_cast<std::uint32_t>(length_ + bytes_.size() - kHeadBytes);
        for (int i = 0; i < 4; ++i) bytes_[1 + i] = static_cast<std::uint8_t>(length >> (8 * i));
        pieces_.clear();
        std::size_t from = 0;
        for (const Lying& lying : lying_) {
            pieces_.push_back({bytes_.data() + from, lying.at - from});
            pieces_.push_back({lying.bytes.data(), lying.bytes.size()});
            from = lying.at;
        }
        pieces_.push_back({bytes_.data() + from, bytes_.size() - from});
        file.Append(pieces_.data(), pieces_.size());
    }

private:
    struct Lying {
        std::size_t at;  // in the scratch bytes, where they go
        std::span<const std::uint8_t> bytes;
    };
    std::vector<std::uint8_t>& bytes_;
    std::vector<Lying> lying_;
    std::vector<platform::RecordingPiece> pieces_;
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

// Reads a record's fields no further than its length: from a copy of it, or, for a record of
// a big block, from the file, the block's bytes left there by their place.
class RecordReader {
public:
    RecordReader(OutcomeReader& file, std::uint64_t at, std::uint32_t length, std::vector<std::uint8_t>& copy)
        : file_(file), at_(at), left_(length), copy_(copy) {
        if (length > kLyingBytes) return;
        copy_.resize(length);
        if (!file_.Read(at_, copy_.data(), length)) Bad();
        copied_ = true;
    }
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
        if (!copied_ && count >= kLyingBytes) {
            into.inOutcome = FileRange{at_, count};
            at_ += count;
            left_ -= count;
            return;
        }
        into.bytes.resize(count);
        Take(into.bytes.data(), count);
    }
    std::string Text() {
        const std::uint32_t count = Word();
        if (count > left_) Bad();
        std::string text(count, '\0');
        Take(reinterpret_cast<std::uint8_t*>(text.data()), count);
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

private:
    void Take(std::uint8_t* into, std::size_t count) {
        if (count > left_) Bad();
        if (count == 0) return;
        if (copied_) {
            std::memcpy(into, copy_.data() + (copy_.size() - left_), count);
        } else if (!file_.Read(at_, into, count)) {
            Bad();
        }
        at_ += count;
        left_ -= count;
    }
    [[noreturn]] static void Bad() {
        throw ToolError("the replay process left an observation that zgxhost cannot read");
    }

    OutcomeReader& file_;
    std::uint64_t at_;  // in the file
    std::uint32_t left_;
    std::vector<std::uint8_t>& copy_;
    bool copied_ = false;
};

void ReadObservation(RecordReader& in, ObservedCall& call) {
    call = ObservedCall{};
    call.sequence = in.Word();
    call.notMade = in.Text();
    if (in.Flag()) call.result = in.TakeValue();
    call.written.resize(in.Count(5));
    for (ObservedBytes& written : call.written) {
        written.handedOut = in.Flag();
        in.Bytes(written);
    }
    call.digests.resize(in.Count(6));
    for (ObservedDigest& digest : call.digests) {
        digest.handedOut = in.Flag();
        digest.pages.resize(in.Count(8));
        for (std::uint64_t& page : digest.pages) {
            const std::uint32_t low = in.Word();
            page = std::uint64_t{in.Word()} << 32 | low;
        }
        if (in.Flag()) digest.difference = DigestDifference{in.Text(), in.Text(), in.Text()};
    }
    call.pointers.resize(in.Count(12));
    for (Value& pointer : call.pointers) pointer = in.TakeValue();
    call.hostCalls.resize(in.Count(32));
    for (HostLibraryCall& host : call.hostCalls) {
        host.function = in.Word();
        host.first = in.TakeValue();
        host.second = in.TakeValue();
        host.text = in.Text();
    }
    if (in.Flag()) {
        call.allocations.emplace(in.Count(20));
        for (RecordedAllocation& allocation : *call.allocations) {
            allocation.heap = in.Word();
            allocation.bytes = in.Word();
            allocation.given = in.TakeValue();
        }
    }
    if (in.Flag()) {
        call.freed.emplace(in.Count(12));
        for (Value& block : *call.freed) block = in.TakeValue();
    }
    if (in.Flag()) {
        call.debuggerLines.emplace(in.Count(4));
        for (std::string& line : *call.debuggerLines) line = in.Text();
    }
    in.End();
}

}  // namespace

void WriteObservation(OutcomeWriter& file, const ObservedCall& call, std::vector<std::uint8_t>& scratch) {
    RecordWriter out(scratch, OutcomeKind::Observation);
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
    RecordWriter out(scratch, OutcomeKind::Document);
    const std::string text = document.dump(-1, ' ', false, Report::error_handler_t::replace);
    scratch.insert(scratch.end(), text.begin(), text.end());
    out.Write(file);
}

OutcomeReader::OutcomeReader(const std::string& path) try : file_(path, "replay outcome") {
} catch (const InputError& error) {
    throw ToolError(error.what());  // the file is zgxhost's own
}

std::optional<OutcomeKind> OutcomeReader::Next(ObservedCall& call, Report& document) {
    std::uint8_t head[kHeadBytes];
    const std::uint64_t left = file_.Size() - at_;
    if (left < sizeof head || !Read(at_, head, sizeof head)) return std::nullopt;
    const std::uint32_t length = head[1] | head[2] << 8 | head[3] << 16 | std::uint32_t{head[4]} << 24;
    // Room that the writer had reserved and not yet filled, a record that it was storing when
    // the process ended, or one cut short.
    if (head[0] == 0 || length > left - sizeof head) return std::nullopt;
    const std::uint64_t at = at_ + sizeof head;
    at_ = at + length;
    switch (static_cast<OutcomeKind>(head[0])) {
        case OutcomeKind::Observation: {
            RecordReader in(*this, at, length, copy_);
            ReadObservation(in, call);
            return OutcomeKind::Observation;
        }
        case OutcomeKind::Document: {
            std::string text(length, '\0');
            if (!Read(at, reinterpret_cast<std::uint8_t*>(text.data()), length)) return std::nullopt;
            document = Report::parse(text, nullptr, false);
            if (document.is_discarded()) throw ToolError("the replay process left a document that zgxhost cannot read");
            return OutcomeKind::Document;
        }
    }
    throw ToolError("the replay process left a record of unknown kind " + std::to_string(head[0]));
}

void OutcomeReader::CopyRange(const FileRange& range, std::uint64_t from, std::uint8_t* into, std::size_t count) {
    if (from > range.length || count > range.length - from) {
        throw ToolError("zgxhost asked for bytes past a block of the replay's outcome");
    }
    if (!Read(range.at + from, into, count)) throw ToolError("the replay's outcome file ends inside a block");
}

bool OutcomeReader::Read(std::uint64_t at, std::uint8_t* into, std::size_t count) {
    constexpr std::size_t kWindowBytes = std::size_t{1} << 20;
    if (count > file_.Size() || at > file_.Size() - count) return false;
    // A big piece goes straight to its place; the rest through the window.
    if (count >= kWindowBytes) {
        file_.Seek(at);
        windowFilled_ = 0;
        return ReadExactly(file_, into, count);
    }
    if (at < windowAt_ || at + count > windowAt_ + windowFilled_) {
        window_.resize(kWindowBytes);
        windowAt_ = at;
        windowFilled_ = static_cast<std::size_t>(std::min<std::uint64_t>(kWindowBytes, file_.Size() - at));
        file_.Seek(at);
        if (!ReadExactly(file_, window_.data(), windowFilled_)) {
            windowFilled_ = 0;
            return false;
        }
    }
    std::memcpy(into, window_.data() + (at - windowAt_), count);
    return true;
}

}  // namespace tolm::zgxhost
