#include "tools/zgxhost/replay/observation.h"

#include <algorithm>
#include <cstring>

#include "tools/zgxhost/failure/failure.h"
#include "tools/zgxhost/system/platform_io.h"

namespace tolm::zgxhost {
namespace {

class Encoder {
public:
    explicit Encoder(std::vector<std::uint8_t>& bytes) : bytes_(bytes) {}
    void Word(std::uint32_t word) {
        for (int i = 0; i < 4; ++i) bytes_.push_back(static_cast<std::uint8_t>(word >> (8 * i)));
    }
    void Flag(bool flag) { bytes_.push_back(flag ? 1 : 0); }
    void Put(const Value& value) {
        Word(value.kind);
        Word(value.ordinal);
        Word(value.offset);
    }
    void Put(const std::uint8_t* bytes, std::size_t count) {
        Word(static_cast<std::uint32_t>(count));
        bytes_.insert(bytes_.end(), bytes, bytes + count);
    }
    void Put(const std::string& text) { Put(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()); }

private:
    std::vector<std::uint8_t>& bytes_;
};

class Decoder {
public:
    Decoder(const std::vector<std::uint8_t>& bytes) : bytes_(bytes) {}
    std::uint32_t Word() {
        Need(4);
        std::uint32_t word = 0;
        for (int i = 0; i < 4; ++i) word |= std::uint32_t{bytes_[at_ + i]} << (8 * i);
        at_ += 4;
        return word;
    }
    bool Flag() {
        Need(1);
        return bytes_[at_++] != 0;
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
        Need(count);
        into.assign(bytes_.begin() + at_, bytes_.begin() + at_ + count);
        at_ += count;
    }
    std::string Text() {
        const std::uint32_t count = Word();
        Need(count);
        std::string text(reinterpret_cast<const char*>(bytes_.data() + at_), count);
        at_ += count;
        return text;
    }
    // A count of items of at least `least` bytes each, no more than are left.
    std::uint32_t Count(std::size_t least) {
        const std::uint32_t count = Word();
        if (count > (bytes_.size() - at_) / least) Bad();
        return count;
    }
    void End() const {
        if (at_ != bytes_.size()) Bad();
    }

private:
    void Need(std::size_t count) const {
        if (count > bytes_.size() - at_) Bad();
    }
    [[noreturn]] static void Bad() {
        throw ToolError("the replay process left an observation that zgxhost cannot read");
    }

    const std::vector<std::uint8_t>& bytes_;
    std::size_t at_ = 0;
};

void Begin(std::vector<std::uint8_t>& bytes, OutcomeKind kind) {
    bytes.clear();
    bytes.push_back(static_cast<std::uint8_t>(kind));
    bytes.resize(5);  // the length, set at the end
}

void SetLength(std::vector<std::uint8_t>& bytes) {
    const auto length = static_cast<std::uint32_t>(bytes.size() - 5);
    for (int i = 0; i < 4; ++i) bytes[1 + i] = static_cast<std::uint8_t>(length >> (8 * i));
}

void Decode(const std::vector<std::uint8_t>& bytes, ObservedCall& call) {
    Decoder in(bytes);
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

void EncodeObservation(const ObservedCall& call, std::vector<std::uint8_t>& bytes) {
    Begin(bytes, OutcomeKind::Observation);
    Encoder out(bytes);
    out.Word(call.sequence);
    out.Put(call.notMade);
    out.Flag(call.result.has_value());
    if (call.result) out.Put(*call.result);
    out.Word(static_cast<std::uint32_t>(call.written.size()));
    for (const ObservedBytes& written : call.written) {
        out.Flag(written.handedOut);
        out.Put(written.bytes.data(), written.bytes.size());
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
    SetLength(bytes);
}

void EncodeDocument(const Report& document, std::vector<std::uint8_t>& bytes) {
    Begin(bytes, OutcomeKind::Document);
    const std::string text = document.dump(-1, ' ', false, Report::error_handler_t::replace);
    bytes.insert(bytes.end(), text.begin(), text.end());
    SetLength(bytes);
}

OutcomeReader::OutcomeReader(const std::string& path) : file_(OpenFile(path, "rb")) {
    if (file_ == nullptr) throw ToolError("cannot read the replay's outcome file '" + path + "'");
}

OutcomeReader::~OutcomeReader() { std::fclose(file_); }

std::optional<OutcomeKind> OutcomeReader::Next(ObservedCall& call, Report& document) {
    std::uint8_t head[5];
    if (std::fread(head, 1, sizeof head, file_) != sizeof head) return std::nullopt;
    const std::uint32_t length = head[1] | head[2] << 8 | head[3] << 16 | std::uint32_t{head[4]} << 24;
    // Read in pieces, so that a length that a crash left half written costs no more memory
    // than the file holds.
    record_.clear();
    constexpr std::size_t kPiece = std::size_t{1} << 20;
    while (record_.size() < length) {
        const std::size_t at = record_.size();
        const std::size_t piece = std::min<std::size_t>(kPiece, length - at);
        record_.resize(at + piece);
        if (std::fread(record_.data() + at, 1, piece, file_) != piece) return std::nullopt;
    }
    switch (static_cast<OutcomeKind>(head[0])) {
        case OutcomeKind::Observation: Decode(record_, call); return OutcomeKind::Observation;
        case OutcomeKind::Document:
            document = Report::parse(record_.begin(), record_.end(), nullptr, false);
            if (document.is_discarded()) throw ToolError("the replay process left a document that zgxhost cannot read");
            return OutcomeKind::Document;
    }
    throw ToolError("the replay process left a record of unknown kind " + std::to_string(head[0]));
}

}  // namespace tolm::zgxhost
