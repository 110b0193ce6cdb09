#pragma once
// The differences between what a call gave back in the recording and in a replay, or in the
// replays on two modules. A difference that follows from an earlier one (a call on an object
// that the module never made) is listed under that one, not counted as a new one.
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <utility>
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

// What the recording says a call of depth 0 gave back, with the calls that the module made
// inside it (recorded before it) first.
ObservedCall RecordedObservation(const RecordedCall& call, const std::vector<const RecordedCall*>& inner);
// The same, the written bytes moved out of `call`, which keeps their places: a big mesh's are
// not held twice.
ObservedCall TakeRecordedObservation(RecordedCall& call, const std::vector<const RecordedCall*>& inner);

// Whether ReplayComparison would find no difference in the call, without taking it apart: the
// replay's observation against what the recording says the call gave back (with `inner`, as
// RecordedObservation has it), or one module's against the other's. False when unsure: a
// pointer word in bytes that differ, a big block left in a file.
bool AnswersAsRecorded(const RecordedCall& call, const std::vector<const RecordedCall*>& inner,
                       const ObservedCall& got);
bool SameObservations(const RecordedCall& call, const ObservedCall& expected, const ObservedCall& got);

// The bytes, as each side has them, of a written item that differed: a later item that copies
// them carries the same difference.
struct UnlikeBytes {
    const std::vector<std::uint8_t>* expected;
    const std::vector<std::uint8_t>* got;
};

// The page digests, as each side has them, of a digested item that differed: a later item
// with the same pages on both sides is a copy of those bytes.
struct UnlikePages {
    const std::vector<std::uint64_t>* expected;
    const std::vector<std::uint64_t>* got;

    bool Same(const UnlikePages& other) const { return *expected == *other.expected && *got == *other.got; }
};

// The comparison made call by call, as the replay goes: what it keeps is per identity, and
// the bytes of the differences found.
class ReplayComparison {
public:
    explicit ReplayComparison(const CallRange& range);
    // A call of depth 0 of the recording, and what each side saw of it.
    void Add(const RecordedCall& call, const ObservedCall& expected, const ObservedCall& got);
    std::vector<Difference> Differences() && { return std::move(differences_); }

private:
    CallRange range_;
    std::vector<Difference> differences_;
    // The identities that an earlier difference left unlike, and the index of that difference.
    std::map<std::uint64_t, std::size_t> brokenBy_;
    // The bytes that differed, and the index of the difference that made them unlike.
    std::deque<std::pair<std::vector<std::uint8_t>, std::vector<std::uint8_t>>> keptBytes_;
    std::vector<std::pair<UnlikeBytes, std::size_t>> unlike_;
    std::deque<std::pair<std::vector<std::uint64_t>, std::vector<std::uint64_t>>> keptPages_;
    std::vector<std::pair<UnlikePages, std::size_t>> unlikePages_;
};

// Compares the calls in `range`; `expected` and `got` hold one observation for each of the
// recording's calls of depth 0, in order, `got` possibly fewer (a crash).
std::vector<Difference> Compare(const Recording& recording, const std::vector<ObservedCall>& expected,
                                const std::vector<ObservedCall>& got, const CallRange& range);

// The recording against the replay on one module; with `against`, the replay on the first
// module (what is expected) against the replay on the second.
std::vector<Difference> CompareReplays(const Recording& recording, const std::vector<ObservedCall>& first,
                                       const std::vector<ObservedCall>* against, const CallRange& range);

}  // namespace tolm::zgxhost
