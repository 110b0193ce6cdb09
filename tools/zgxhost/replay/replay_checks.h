#pragma once
// What the replay checks of a recording before it takes any of it: a recording is a file that
// users send each other, so every kind, ordinal, offset and length that would make the replay
// write, allocate or call somewhere is checked first, and a bad one is refused with its byte
// offset. The parent checks before it starts the replay's process, and that process again.
#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tools/zgxhost/recording/call_passes.h"
#include "tools/zgxhost/recording/recording.h"
#include "tools/zgxhost/replay/ordinal_set.h"
#include "tools/zgxhost/replay/slot_caller.h"

namespace tolm::zgxhost {

// The most host memory, all blocks together, that the replay makes for a recording of
// `fileBytes`. A host block of a recording that the tracing build wrote is covered by bytes of
// the file but for the unread tail of a record, the heap's rounding of a block that is freed
// unread, and a vertex array's entries between those that a build copied: none of them comes
// near 64 bytes of memory for every byte of the file and a megabyte besides, which is still
// far less than a 32-bit process has.
std::uint64_t HostMemoryBound(std::uint64_t fileBytes);

// What the checks found that the replay builds on, all of it per identity.
struct ReplayFacts {
    std::uint64_t fileBytes = 0;
    // The size of each host block, by IdentityKey: as big as the heap says the host made it,
    // and as the furthest byte that a call reads, is given or points at there.
    std::map<std::uint64_t, std::size_t> hostBlockSizes;
    // The identities that the recording's allocations gave.
    std::set<std::uint64_t> allocated;
    // Of each module-made kind, by kind, the ordinals named, and each value that named a higher
    // one than all before it, with its place: the first past their number is refused.
    struct Ordinals {
        struct Highest {
            Value value;
            std::uint64_t at;
            std::uint32_t sequence;  // of the call that names it
            recording::Interface where;
            std::uint16_t slot;
        };
        OrdinalSet seen;
        std::vector<Highest> highest;
    };
    std::array<Ordinals, std::size(recording::kValueKindNames)> ordinals;
};

// Where a call record names the driver or object that it is called on: after the record's
// frame, the sequence number, the interface, the depth and the slot. Inline, as every call's
// check asks for it.
inline std::uint64_t TargetOffset(const RecordedCall& call) { return call.offset + sizeof(recording::Frame) + 8; }

// How far into each of the module's records and block data the module handed out bytes in
// the calls so far, by IdentityKey: a host may give them back, and the module then reads them.
using HandedOutBytes = std::map<std::uint64_t, std::uint64_t>;
// The module's records handed out so far, each with the bytes that the slots handing it out
// make it: none for a text, which is as long as the module made it.
using ModuleRecordSizes = std::map<std::uint64_t, std::optional<std::uint32_t>>;

// The checks, call by call in the recording's order. Given the facts of a first pass, a call
// that reaches further than they say (a host block longer, an identity that it never named) is
// refused as a recording that changed since: what the replay made from those facts stays
// within them whatever the file holds now.
class CallCheck {
public:
    explicit CallCheck(std::uint64_t fileBytes, const ReplayFacts* first = nullptr);
    // The checks of a part of the calls, from nothing, for Join: they keep what Join asks of them.
    static CallCheck OfPart(std::uint64_t fileBytes);
    // Throws MalformedRecording at the first field that the replay cannot take as it stands.
    void Check(const RecordedCall& call);
    void CheckHostReach(const RecordedCall& call);
    // The checks that need every call: throws as Check does.
    ReplayFacts Finish();
    // Takes in `later`, the checks of the calls right after those checked here, made by a check
    // of their own from nothing, their calls numbered from 0 after the one numbered
    // `sequenceBefore` (OfPart): false, with nothing taken, where those checks might not have
    // come out the same after the calls here, so that the calls are to be checked here instead.
    // Checks of the parent's (with no first pass's facts) only.
    bool Join(const CallCheck& later, std::uint32_t sequenceBefore);
    std::uint64_t FileBytes() const { return facts_.fileBytes; }

private:
    // The checks of a call that names an identity besides its target, or carries items; kept
    // out of line, so that a call of numbers does not pay for its frame.
    [[gnu::noinline]] void CheckItems(const RecordedCall& call, const SlotParameters* parameters);
    void CheckHostReach(const RecordedCall& call, const SlotParameters* parameters);
    void CheckOrdinals(const RecordedCall& call);
    void CheckOrdinal(const RecordedCall& call, const Value& value, std::uint64_t at, bool place);
    void Reach(const RecordedCall& call, std::uint64_t at, const Value& where, std::uint64_t bytes);

    const ReplayFacts* first_;
    ReplayFacts facts_;
    HandedOutBytes handedOut_;
    ModuleRecordSizes recordSizes_;
    // Of a part's checks, how far the calls gave back bytes in each module record that no call
    // here had handed out when they did: checked by Join against the records that the calls
    // before handed out.
    bool part_ = false;
    std::map<std::uint64_t, std::uint64_t> unsizedRecordReach_;
    std::uint64_t hostTotal_ = 0;
};

// A pass of the checks over every call. Throws MalformedRecording at the item that breaks one,
// also at the item that takes the host blocks past HostMemoryBound.
ReplayFacts CheckReplayable(CallPasses& passes);
void CheckReplayable(const Recording& recording);
// The facts' host block sizes, for the tests of the host side.
std::map<std::uint64_t, std::size_t> HostBlockSizes(const Recording& recording);

// The bytes of a module-made identity that the host may write and the replay rebuilds or
// looks at: a scene object's words, a vertex block's record; none of the others.
struct HostReach {
    std::uint32_t from;
    std::uint32_t to;
};
HostReach ReachInModuleIdentity(std::uint32_t kind);

}  // namespace tolm::zgxhost
