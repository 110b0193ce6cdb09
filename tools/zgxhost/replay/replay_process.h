#pragma once
// The replay's own process for one module, run by the child runner: it announces each call
// as a unit (see RunReplayChild), and its end is read here as the module's or zgxhost's.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <future>
#include <optional>
#include <string>

#include "tools/zgxhost/recording/recording.h"
#include "tools/zgxhost/recording/recording_file.h"
#include "tools/zgxhost/replay/host_call_index.h"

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

// The replay's outcome file, removed with this.
class OutcomeFile {
public:
    OutcomeFile();
    ~OutcomeFile();
    OutcomeFile(const OutcomeFile&) = delete;
    OutcomeFile& operator=(const OutcomeFile&) = delete;
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

// What the parent's first reading of the recording tells a replay process's run: where the
// host's calls are, and the recording's calls of any depth. The process starts before that
// reading ends, so that the two read the file side by side; a reading that failed leaves none
// (its error is the parent's to tell).
struct RecordingCalls {
    HostCallIndex hostCalls;
    std::string path;
    FirstPassFacts file;  // what the first reading found, its aliases aside: a lookup needs none
    std::size_t callCount = 0;

    // The host's call of `index` (from 0), by the recording's numbers; none past the last.
    // Throws MalformedRecording for a file that has changed since.
    std::optional<HostCallPlace> HostCall(std::size_t index) const { return hostCalls.Find(index, path, file); }
};
using SurveyedCalls = std::shared_future<const RecordingCalls*>;

// What the parent sees of a replay process while it runs, for the reading of its outcome.
struct ReplayProcessState {
    std::atomic<std::uint32_t> unit{0};  // the one it last announced
    std::atomic<bool> ended{false};      // its outcome is whole
};

// Runs the process, which writes its records to `outcome` (see RunReplayChild) as it goes,
// and says whether the module is to blame for its end. `state` follows the process: it has
// ended as soon as it has, before its end is made out, which may wait for `calls`. Throws
// ToolError when zgxhost is to blame: the process could not start, failed before it loaded the
// module, or was ended from outside. The progress line is shown with `progress`, once `calls`
// is known. The process waits for the facts of the parent's reading at `factsPath`.
std::optional<ReplayCrash> RunReplayProcess(const SurveyedCalls& calls, const std::string& recordingPath,
                                            const std::string& factsPath, const std::string& modulePath,
                                            const OutcomeFile& outcome, std::chrono::seconds callTimeLimit,
                                            bool progress, ReplayProcessState& state);

}  // namespace tolm::zgxhost
