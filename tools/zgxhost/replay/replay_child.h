#pragma once
// The replay's own process for one module: it rebuilds the host's side of each recorded call
// (the records and arrays the call read, at new addresses), makes the call, and writes what
// the module did, one document a line, to the outcome file, flushed after each call, so that
// a crash loses no call that had ended. It says each call to its parent as a unit of the
// child channel (see replay_process.h).
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

#include "tools/zgxhost/report/document.h"

namespace tolm::zgxhost {

// The first line of the outcome names the module's failure to load instead, or its crash
// while loading that the Windows loader caught ("loadCrash"); a line with
// "finished" ends a replay that ran to the end, and one with "error" a replay that zgxhost
// could not go on with. Returns an exit status.
int RunReplayChild(const std::string& recordingPath, const std::string& modulePath, const std::string& outcomePath,
                   const std::optional<std::string>& channelPath);

// What the replay process's "error" line says: its exit status, message and, for a malformed
// recording, the byte offset.
class ChildFailure : public std::runtime_error {
public:
    explicit ChildFailure(const Report& error);
    int status;
    std::string message;
    std::optional<std::uint64_t> offset;
};

}  // namespace tolm::zgxhost
