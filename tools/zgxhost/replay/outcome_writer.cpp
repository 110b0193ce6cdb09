#include "tools/zgxhost/replay/outcome_writer.h"

#include <atomic>
#include <cstring>

#include "tools/zgxhost/failure/failure.h"

namespace tolm::zgxhost {

OutcomeWriter::OutcomeWriter(const std::string& path) : path_(path) {
    const char* why = "";
    file_ = platform::CreateRecordingFile(path.c_str(), why);
    if (file_ == platform::kNoRecordingFile) {
        throw ToolError("cannot write the replay's outcome file '" + path + "'" +
                        (*why ? std::string(": ") + why : ""));
    }
    MakeRoom();
}

OutcomeWriter::~OutcomeWriter() {
    DropView();
    if (length_ > filled_) platform::CutRecordingFile(file_, filled_);
    platform::CloseRecordingFile(file_);
}

void OutcomeWriter::Append(const platform::RecordingPiece* pieces, std::size_t count) {
    if (count == 1 && Store(pieces[0])) return;
    DropView();
    Write(pieces, count);
    MakeRoom();
}

bool OutcomeWriter::Store(const platform::RecordingPiece& record) {
    if (view_ == nullptr || record.count == 0 || record.count > viewStart_ + viewBytes_ - filled_) return false;
    std::uint8_t* at = view_ + (filled_ - viewStart_);
    const auto* bytes = static_cast<const std::uint8_t*>(record.bytes);
    std::memcpy(at + 1, bytes + 1, record.count - 1);
    // Only the compiler could move the kind's store before the rest.
    std::atomic_signal_fence(std::memory_order_release);
    at[0] = bytes[0];
    filled_ += record.count;
    return true;
}

void OutcomeWriter::Write(const platform::RecordingPiece* pieces, std::size_t count) {
    // The room goes first: what is written then ends the file.
    bool written = (length_ == filled_ && !mappable_) || platform::CutRecordingFile(file_, filled_);
    written =
        written && platform::SeekRecordingFile(file_, filled_) && platform::WriteRecordingPieces(file_, pieces, count);
    if (!written) throw ToolError("cannot write the replay's outcome file '" + path_ + "'");
    for (std::size_t i = 0; i < count; ++i) filled_ += pieces[i].count;
    length_ = filled_;
}

void OutcomeWriter::DropView() {
    if (view_ == nullptr) return;
    platform::UnmapRecordingView(view_, viewBytes_);
    view_ = nullptr;
}

void OutcomeWriter::MakeRoom() {
    if (!mappable_) return;
    const std::uint64_t length = filled_ + kRoomBytes;
    const std::uint64_t start = filled_ / platform::kRecordingViewGrain * platform::kRecordingViewGrain;
    if (platform::ReserveRecordingFile(file_, length)) {
        length_ = length;
        view_ = static_cast<std::uint8_t*>(
            platform::MapRecordingView(file_, start, static_cast<std::size_t>(length - start)));
    }
    if (view_ != nullptr) {
        viewStart_ = start;
        viewBytes_ = static_cast<std::size_t>(length - start);
        return;
    }
    // No room to be had: the file ends at its records again, and every record is written.
    mappable_ = false;
    if (platform::CutRecordingFile(file_, filled_)) length_ = filled_;
}

}  // namespace tolm::zgxhost
