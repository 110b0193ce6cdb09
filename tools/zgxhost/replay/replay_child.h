#pragma once
// The replay's own process for one module: it rebuilds the host's side of each recorded call
// (the records and arrays the call read, at new addresses), makes the call, and writes what
// the module did, one document a line, to the outcome file, flushed after each call, so that
// a crash loses no call that had ended.
#include <string>

namespace tolm::zgxhost {

// The first line of the outcome names the module's failure to load instead; a line with
// "finished" ends a replay that ran to the end. Returns an exit status.
int RunReplayChild(const std::string& recordingPath, const std::string& modulePath, const std::string& outcomePath);

}  // namespace tolm::zgxhost
