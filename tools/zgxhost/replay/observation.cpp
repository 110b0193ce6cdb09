#include "tools/zgxhost/replay/observation.h"

#include <algorithm>
#include <cstring>

#include "tools/zgxhost/failure/failure.h"
#include "tools/zgxhost/system/platform_io.h"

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
        for (int i = 0; i < 4; ++i) bytes_.push_back(static_cast<std::uint8_t>(word >> (8 * i)));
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

// Reads a record's fields straight from the file, no further than its length.
class RecordReader {
public:
    RecordReader(std::FILE* file, std::uint32_t length) : file_(file), left_(length) {}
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
    void Bytes(std::vector<std::uint8_t>& into) {
        const std::uint32_t count = Word();
        if (count > left_) Bad();
        into.resize(count);
        Take(into.data(), count);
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
        if (count > left_ || std::fread(into, 1, count, file_) != count) Bad();
        left_ -= count;
    }
    [[noreturn]] static void Bad() {
        throw ToolError("the replay process left an observation that zgxhost cannot read");
    }

    std::FILE* file_;
    std::uint32_t left_;
};

void ReadObservation(RecordReader& in, ObservedCall& call) {
    call = ObservedCall{};
    call.sequence = in.Word();
    call.notMade = in.Text();
    if (in.Flag()) call.result = in.TakeValue();
    call.written.resize(in.Count(5));
    for (ObservedBytes& written : call.written) {
        written.handedOut = in.Flag();
        in.Bytes(written.bytes);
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

OutcomeReader::OutcomeReader(const std::string& path) : file_(OpenFile(path, "rb")) {
    if (file_ == nullptr) throw ToolError("cannot read the replay's outcome file '" + path + "'");
    const bool sized = std::fseek(file_, 0, SEEK_END) == 0;
    const long size = std::ftell(file_);
    if (!sized || size < 0 || std::fseek(file_, 0, SEEK_SET) != 0) {
        std::fclose(file_);
        throw ToolError("cannot read the replay's outcome file '" + path + "'");
    }
    left_ = static_cast<std::uint64_t>(size);
}

OutcomeReader::~OutcomeReader() { std::fclose(file_); }

std::optional<OutcomeKind> OutcomeReader::Next(ObservedCall& call, Report& document) {
    std::uint8_t head[kHeadBytes];
    if (left_ < sizeof head || std::fread(head, 1, sizeof head, file_) != sizeof head) return std::nullopt;
    const std::uint32_t length = head[1] | head[2] << 8 | head[3] << 16 | std::uint32_t{head[4]} << 24;
    left_ -= sizeof head;
    if (length > left_) return std::nullopt;  // cut short by a crash
    left_ -= length;
    // Room that the writer had reserved and not yet filled, or a record that it was storing
    // when the process ended.
    if (head[0] == 0) return std::nullopt;
    switch (static_cast<OutcomeKind>(head[0])) {
        case OutcomeKind::Observation: {
            RecordReader in(file_, length);
            ReadObservation(in, call);
            return OutcomeKind::Observation;
        }
        case OutcomeKind::Document: {
            std::string text(length, '\0');
            if (std::fread(text.data(), 1, length, file_) != length) return std::nullopt;
            document = Report::parse(text, nullptr, false);
            if (document.is_discarded()) throw ToolError("the replay process left a document that zgxhost cannot read");
            return OutcomeKind::Document;
        }
    }
    throw ToolError("the replay process left a record of unknown kind " + std::to_string(head[0]));
}

}  // namespace tolm::zgxhost
