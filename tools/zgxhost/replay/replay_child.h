#pragma once
// The replay's own process for one module: it reads the recording a call at a time as it
// replays it, rebuilds the host's side of each recorded call (the records and arrays the call
// read, at new addresses), makes the call, and writes what the module did, one record a call
// (observation.h), to the outcome file, flushed after each call, so that a crash loses no call
// that had ended. It says each call to its parent as a unit of the child channel (see
// replay_process.h).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

#include "tools/module_loader/module_loader.h"
#include "tools/zgxhost/recording/call_passes.h"
#include "tools/zgxhost/recording/recording.h"
#include "tools/zgxhost/replay/observation.h"
#include "tools/zgxhost/replay/replay_checks.h"
#include "tools/zgxhost/report/document.h"
#include "tools/zgxhost/session/host_library_record.h"

namespace tolm::zgxhost {

// What a replay tells, call by call, to whoever runs it; told nothing, it replays all the same.
class ReplayListener {
public:
    virtual ~ReplayListener() = default;
    // Before the host's call of this index is made.
    virtual void Starting(std::size_t /*hostCall*/) {}
    // What the module did in it: the bytes that it gave back where they lie, good until the
    // next call.
    virtual void Observed(const ObservedCall& /*call*/) {}
};

// Checks the recording in a pass of its own, unless given the facts of checks already made on
// every call, then replays each of the host's calls on `module`, in this process, telling
// `listener` of each.
// Throws MalformedRecording at a field that cannot be trusted, found before or during the call
// that it belongs to.
void ReplayRecording(CallPasses& passes, const tools::ModuleLoader& module, const HostLibraryRecord& hostLibrary,
                     ReplayListener& listener, std::optional<ReplayFacts> checked = std::nullopt);
void ReplayRecording(const Recording& recording, const tools::ModuleLoader& module,
                     const HostLibraryRecord& hostLibrary, ReplayListener& listener);

// The outcome's documents: the first names the module's failure to load instead, or its crash
// while loading that the Windows loader caught ("loadCrash"); one with
// "finished" ends a replay that ran to the end, and one with "error" a replay that zgxhost
// could not go on with (a malformed recording among them, with its byte offset). With
// `factsPath`, the facts of the parent's first reading are waited for there (see
// replay_facts_file.h) instead of a first reading of its own. Returns an exit status.
int RunReplayChild(const std::string& recordingPath, const std::string& modulePath, const std::string& outcomePath,
                   const std::optional<std::string>& channelPath, const std::optional<std::string>& factsPath);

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
