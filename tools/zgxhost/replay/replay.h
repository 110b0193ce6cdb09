#pragma once
// zgxhost replay: a recording played again against a module, each call made as the host made
// it, and everything that the call gave back compared with the recording (or, with --against,
// with a second module's replay), addresses by identity and floats bit for bit.
#include <chrono>
#include <optional>
#include <string>

#include "tools/zgxhost/child/time_limit.h"
#include "tools/zgxhost/replay/call_range.h"

namespace tolm::zgxhost {

struct ReplayOptions {
    std::string modulePath;
    std::string recordingPath;
    std::optional<std::string> againstPath;
    CallRange calls;
    bool json = false;
    // How long one replayed call may take before the module is taken to hang.
    std::chrono::seconds callTimeout{kDefaultUnitSeconds};
};

// Prints the verdict (text, or one JSON document whatever the outcome) and returns the exit
// status: 0 no difference, 1 differences, 2 a malformed recording or a module that cannot be
// loaded, 3 a module that crashed, hung, broke or ended its process in a call, 4 zgxhost itself
// could not go on.
int RunReplay(const ReplayOptions& options);

// A command line that the replay cannot use, said in the verdict's form: exit status 2.
int ReplayUsageError(const ReplayOptions& options, const std::string& message);

// zgxhost --record: the session's module records into `path`.
bool StartRecordingTo(const std::string& path);

}  // namespace tolm::zgxhost
