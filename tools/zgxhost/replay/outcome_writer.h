#pragma once
// The replay process's outcome file, written as the recorder writes a recording: each record
// stored into a shared view of room reserved ahead, whose pages the file keeps when the module
// crashes or kills the process, and its kind byte stored last, so that a record cut short reads
// as room; a record too big for the view, or a file that cannot be mapped, is written.
#include <cstddef>
#include <string>

#include "platform/record_file_writer.h"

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
    void Append(const platform::RecordingPiece* pieces, std::size_t count) {
        if (!file_.Append(pieces, count)) Failed();
    }

private:
    [[noreturn]] void Failed() const;

    // Small, so that few zeros are written past the last record (a call's record is a few
    // bytes); a step to new room costs a few system calls.
    static constexpr std::size_t kRoomBytes = std::size_t{1} << 20;

    std::string path_;
    platform::RecordFileWriter file_{kRoomBytes};
};

}  // namespace tolm::zgxhost
