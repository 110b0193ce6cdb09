#pragma once
// The replay's own process for one module, run by the child runner: it announces each call
// as a unit (see RunReplayChild), and its end is read here as the module's or zgxhost's.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/zgxhost/recording/recording.h"

namespace tolm::zgxhost {

// The unit that the replay process announces before loading the module, and before the
// host call of index i (from 0): units are this program's only word per call, a store.
inline constexpr std::uint32_t kLoadingUnit = 1;
inline std::uint32_t CallUnit(std::size_t hostCall) { return static_cast<std::uint32_t>(hostCall) + 2; }

inline constexpr const char* kLoadingSlot = "loading the module";

// A module that crashed, hung, broke or ended the replay process, and in which call.
struct ReplayCrash {
    std::uint32_t call = 0;  // the sequence number; 0 while the module was loading
    std::string slot;        // "driver slot 16 Slot16", or "loading the module"
    std::string how;         // "crashed: segmentation fault ... at x.so+0x1234"
};

struct ReplayProcessEnd {
    std::string outcome;               // the lines that the process left, see RunReplayChild
    std::optional<ReplayCrash> crash;  // when the module is to blame
};

// The recording's calls of depth 0, the ones that the replay makes.
std::vector<const RecordedCall*> HostCalls(const Recording& recording);

// Throws ToolError when zgxhost is to blame: the process could not start, failed before it
// loaded the module, or was ended from outside.
ReplayProcessEnd RunReplayProcess(const Recording& recording, const std::string& recordingPath,
                                  const std::string& modulePath, std::chrono::seconds callTimeLimit);

}  // namespace tolm::zgxhost
