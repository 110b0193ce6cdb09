#include "trace/record_encoder.h"

namespace tolm::trace {

using namespace recording;

bool RecordEncoder::PutFileStart(const HeaderRecord& header, std::string_view version) {
    const std::size_t start = records_.Size() + sizeof kMagic;
    if (!(records_.Append(kMagic, sizeof kMagic) &&
          records_.Put(Frame{static_cast<std::uint32_t>(RecordKind::Header), 0}) && records_.Put(header) &&
          records_.Append(version.data(), version.size()))) {
        return false;
    }
    SetFrameLength(start);
    return true;
}

void RecordEncoder::SetFrameLength(std::size_t start) {
    std::size_t referenced = 0;
    for (std::size_t i = ReferenceCount(); i > 0 && references_.Get<Reference>(i - 1).at > start; --i) {
        referenced += references_.Get<Reference>(i - 1).count;
    }
    const auto length = static_cast<std::uint32_t>(records_.Size() - start - sizeof(Frame) + referenced);
    std::memcpy(records_.Data() + start + offsetof(Frame, length), &length, sizeof length);
}

}  // namespace tolm::trace
