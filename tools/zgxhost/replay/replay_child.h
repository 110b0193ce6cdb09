#pragma once
// The replay's own process for one module: it rebuilds the host's side of each recorded call
// (the records and arrays the call read, at new addresses), makes the call, and writes what
// the module did, one document a line, to the outcome file, flushed after each call, so that
// a crash loses no call that had ended.
#include <functional>
#include <string>

#include "tools/module_loader/module_loader.h"
#include "tools/zgxhost/replay/observation.h"
#include "tools/zgxhost/recording/recording.h"
#include "tools/zgxhost/session/host_library_record.h"

namespace tolm::zgxhost {

// Checks the recording, then replays each of the host's calls on `module`, in this process,
// and hands over what the module did. Throws MalformedRecording at a field that cannot be
// trusted, found before or during the call that it belongs to.
void ReplayRecording(const Recording& recording, const tools::ModuleLoader& module,
                     const HostLibraryRecord& hostLibrary, const std::function<void(const ObservedCall&)>& observed);

// The first line of the outcome names the module's failure to load instead; a line with
// "finished" ends a replay that ran to the end. Returns an exit status.
int RunReplayChild(const std::string& recordingPath, const std::string& modulePath, const std::string& outcomePath);

}  // namespace tolm::zgxhost
