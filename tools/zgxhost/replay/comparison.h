#pragma once
// The differences between what a call gave back in the recording and in a replay, or in the
// replays on two modules. A difference that follows from an earlier one (a call on an object
// that the module never made) is listed under that one, not counted as a new one.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/zgxhost/replay/call_range.h"
#include "tools/zgxhost/replay/observation.h"
#include "tools/zgxhost/recording/recording.h"

namespace tolm::zgxhost {

struct Difference {
    std::uint32_t call;
    std::string slot;  // "driver slot 25 SetCamera"
    std::string field;
    std::string expected;  // the recording's, or the first module's
    std::string got;
    std::vector<Difference> following;
    // The identity that the difference leaves unlike, for the differences that follow from it.
    std::optional<std::uint64_t> concerns;
};

// What the recording says each call of depth 0 gave back, in the form of a replay's
// observations: the host-library calls and frees of the calls that the module made inside one
// come first in it, as they happened first.
std::vector<ObservedCall> RecordedObservations(const Recording& recording);

// Compares the calls in `range`; `expected` and `got` hold one observation for each of the
// recording's calls of depth 0, in order, `got` possibly fewer (a crash).
std::vector<Difference> Compare(const Recording& recording, const std::vector<ObservedCall>& expected,
                                const std::vector<ObservedCall>& got, const CallRange& range);

// The recording against the replay on one module; with `against`, the replay on the first
// module (what is expected) against the replay on the second.
std::vector<Difference> CompareReplays(const Recording& recording, const std::vector<ObservedCall>& first,
                                       const std::vector<ObservedCall>* against, const CallRange& range);

}  // namespace tolm::zgxhost
