#include "trace/record_encoder.h"

namespace tolm::trace {

using namespace recording;

bool RecordEncoder::PutFileStart(const HeaderRecord& header, std::string_view version) {
    const Frame frame{static_cast<std::uint32_t>(RecordKind::Header),
                      static_cast<std::uint32_t>(sizeof header + version.size())};
    return records_.Append(kMagic, sizeof kMagic) && records_.Put(frame) && records_.Put(header) &&
           records_.Append(version.data(), version.size());
}

bool RecordEncoder::CloseCall(const Mark& from, std::uint32_t sequence) {
    const std::uint32_t step = sequence - lastSequence_;
    const std::size_t body = records_.Size() - from.records;
    std::size_t referenced = 0;
    for (std::size_t i = from.references / sizeof(Reference); i < ReferenceCount(); ++i) {
        referenced += references_.Get<Reference>(i).count;
    }
    const auto length = static_cast<std::uint32_t>(Leb128Size(step) + body + referenced);
    std::uint8_t head[kCompactKindBytes + 2 * kLongestLeb128];
    head[0] = static_cast<std::uint8_t>(RecordKind::Call);
    const auto headBytes = static_cast<std::size_t>(PutLeb128(PutLeb128(head + 1, length), step) - head);
    if (records_.Extend(headBytes) == nullptr) return false;
    // The body is a call's few dozen bytes, or a mesh's copied runs: moving it is cheaper than
    // keeping room for the widest frame.
    std::uint8_t* at = records_.Data() + from.records;
    std::memmove(at + headBytes, at, body);
    std::memcpy(at, head, headBytes);
    for (std::size_t i = from.references / sizeof(Reference); i < ReferenceCount(); ++i) {
        Reference reference = references_.Get<Reference>(i);
        reference.at += headBytes;
        std::memcpy(references_.Data() + i * sizeof(Reference), &reference, sizeof reference);
    }
    lastSequence_ = sequence;
    return true;
}

}  // namespace tolm::trace
