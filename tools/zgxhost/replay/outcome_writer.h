#pragma once
// The replay process's outcome file, written as the recorder writes a recording: each record
// stored into a shared view of room reserved ahead, whose pages the file keeps when the module
// crashes or kills the process, and its kind byte stored last, so that a record cut short reads
// as room; a record too big for the view, or a file that cannot be mapped, is written.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/recording_io.h"

namespace tolm::zgxhost {

class OutcomeWriter {
public:
    // Throws ToolError when the file cannot be written.
    explicit OutcomeWriter(const std::string& path);
    // The file cut to its records.
    ~OutcomeWriter();
    OutcomeWriter(const OutcomeWriter&) = delete;
    OutcomeWriter& operator=(const OutcomeWriter&) = delete;

    // One record, its kind the first byte of the first piece. Throws ToolError when it cannot
    // be written.
    void Append(const platform::RecordingPiece* pieces, std::size_t count);

private:
    bool Store(const platform::RecordingPiece& record);
    void Write(const platform::RecordingPiece* pieces, std::size_t count);
    void DropView();
    void MakeRoom();

    static constexpr std::size_t kRoomBytes = std::size_t{4} << 20;

    std::string path_;
    platform::RecordingFile file_;
    std::uint8_t* view_ = nullptr;
    std::uint64_t viewStart_ = 0;
    std::size_t viewBytes_ = 0;
    std::uint64_t filled_ = 0;  // the bytes of whole records
    std::uint64_t length_ = 0;  // the file's, room included
    bool mappable_ = true;
};

}  // namespace tolm::zgxhost
