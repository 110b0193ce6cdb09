#pragma once
// A file of records that each record reaches at once: the TOLM_RECORD file as the recorder
// fills it, and the replay process's outcome. Room is reserved ahead in the file and mapped
// shared, and each record is stored into it: the stored bytes are the file's at once and outlive
// a process that is killed, with no system call a record. A record that does not fit the room
// left, or that comes in several pieces (large runs kept where they lie), goes by one write at
// its place, and new room follows it; a file that cannot be mapped (a FIFO, a pipe) takes every
// record by a write. The room is zeros, and a record's first byte, its kind, is stored last, so
// a reader takes a zero kind as the end of what was written.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/recording_io.h"

namespace tolm::platform {

class RecordFileWriter {
public:
    // A record's bytes that are stored after the rest of it: its kind.
    static constexpr std::size_t kKindBytes = 1;

    // `roomBytes`: what room is reserved at a time past the last record.
    constexpr explicit RecordFileWriter(std::size_t roomBytes) : roomBytes_(roomBytes) {}
    RecordFileWriter(const RecordFileWriter&) = delete;
    RecordFileWriter& operator=(const RecordFileWriter&) = delete;

    // Created or emptied; false when not, with `why` as CreateRecordingFile gives it.
    bool Create(const char* path, const char*& why);
    // One whole record, in pieces, after the last; false when it could not all be written (the
    // file may then end inside it). Inline, the store of a record that fits the view: most do.
    bool Append(const RecordingPiece* pieces, std::size_t count) {
        return (count == 1 && Store(pieces[0])) || AppendByWrite(pieces, count);
    }
    // A clean end: the room given back, the last record (if any) written, the file closed; it
    // then holds its records exactly. False when the file could not be ended so.
    bool Finish(const void* lastRecord = nullptr, std::size_t bytes = 0);
    // Closed as it is, after a failed write.
    void Abandon();

private:
    bool Store(const RecordingPiece& record) {
        if (view_ == nullptr || record.count < kKindBytes || record.count > viewStart_ + viewBytes_ - filled_) {
            return false;
        }
        std::uint8_t* at = view_ + (filled_ - viewStart_);
        const auto* bytes = static_cast<const std::uint8_t*>(record.bytes);
        // Until the kind is stored the record reads as room, so a process killed inside this
        // leaves the records before it whole, and a reader that follows the file (the replay's
        // parent) takes a stored kind as the sign that the rest is there: the rest is released
        // before it.
        std::memcpy(at + kKindBytes, bytes + kKindBytes, record.count - kKindBytes);
        std::atomic_thread_fence(std::memory_order_release);
        std::memcpy(at, bytes, kKindBytes);
        filled_ += record.count;
        return true;
    }
    // A record that the view cannot take: written at its place, and new room after it.
    bool AppendByWrite(const RecordingPiece* pieces, std::size_t count);
    bool Write(const RecordingPiece* pieces, std::size_t count);
    void DropView();
    void MakeRoom();

    std::size_t roomBytes_;
    RecordingFile file_ = kNoRecordingFile;
    // The records' end; the file may go on past it in room.
    std::uint64_t filled_ = 0;
    std::uint64_t length_ = 0;
    // A disk file whose room was set once: its position then says nothing of where writes go.
    // Never for a FIFO or a pipe, which cannot seek.
    bool roomed_ = false;
    std::uint8_t* view_ = nullptr;
    std::uint64_t viewStart_ = 0;
    std::size_t viewBytes_ = 0;
    // False once room could not be reserved or mapped: from then on every record is written.
    bool mappable_ = true;
};

}  // namespace tolm::platform
