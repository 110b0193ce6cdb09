#include "platform/record_file_writer.h"

namespace tolm::platform {

bool RecordFileWriter::Create(const char* path, const char*& why) {
    file_ = CreateRecordingFile(path, why);
    return file_ != kNoRecordingFile;
}

bool RecordFileWriter::AppendByWrite(const RecordingPiece* pieces, std::size_t count) {
    DropView();
    if (!Write(pieces, count)) return false;
    MakeRoom();
    return true;
}

bool RecordFileWriter::Write(const RecordingPiece* pieces, std::size_t count) {
    // The room goes first: what is written then ends the file, cut or whole.
    if (length_ > filled_) {
        if (!CutRecordingFile(file_, filled_)) return false;
        length_ = filled_;
    }
    // Stores into views and the making of room leave the file's position behind or past it.
    if (roomed_ && !SeekRecordingFile(file_, filled_)) return false;
    const bool written = WriteRecordingPieces(file_, pieces, count);
    for (std::size_t i = 0; i < count; ++i) filled_ += pieces[i].count;
    length_ = filled_;
    return written;
}

void RecordFileWriter::DropView() {
    if (view_ == nullptr) return;
    UnmapRecordingView(view_, viewBytes_);
    view_ = nullptr;
}

void RecordFileWriter::MakeRoom() {
    if (!mappable_) return;
    const std::uint64_t length = filled_ + roomBytes_;
    const std::uint64_t start = filled_ / kRecordingViewGrain * kRecordingViewGrain;
    if (ReserveRecordingFile(file_, length)) {
        roomed_ = true;
        length_ = length;
        view_ = static_cast<std::uint8_t*>(
            MapRecordingView(file_, start, static_cast<std::size_t>(length - start)));
    }
    if (view_ != nullptr) {
        viewStart_ = start;
        viewBytes_ = static_cast<std::size_t>(length - start);
        return;
    }
    // No room to be had: the file ends at its records again, and is written from now on.
    mappable_ = false;
    if (CutRecordingFile(file_, filled_)) {
        roomed_ = true;
        length_ = filled_;
    }
}

bool RecordFileWriter::Finish(const void* lastRecord, std::size_t bytes) {
    DropView();
    const RecordingPiece piece{lastRecord, bytes};
    const bool written = bytes == 0 ? length_ == filled_ || CutRecordingFile(file_, filled_) : Write(&piece, 1);
    CloseRecordingFile(file_);
    file_ = kNoRecordingFile;
    return written;
}

void RecordFileWriter::Abandon() {
    DropView();
    if (file_ == kNoRecordingFile) return;
    CloseRecordingFile(file_);
    file_ = kNoRecordingFile;
}

}  // namespace tolm::platform
