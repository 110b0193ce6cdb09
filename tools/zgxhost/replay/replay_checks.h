#pragma once
// What the replay checks of a recording before it takes any of it: a recording is a file that
// users send each other, so every kind, ordinal, offset and length that would make the replay
// write, allocate or call somewhere is checked first, and a bad one is refused with its byte
// offset. The parent checks before it starts the replay's process, and that process again.
#include <cstddef>
#include <cstdint>
#include <map>

#include "tools/zgxhost/recording/recording.h"

namespace tolm::zgxhost {

// The most host memory, all blocks together, that the replay makes for a recording of
// `fileBytes`. A host block of a recording that the tracing build wrote is covered by bytes of
// the file but for the unread tail of a record, the heap's rounding of a block that is freed
// unread, and a vertex array's entries between those that a build copied: none of them comes
// near 64 bytes of memory for every byte of the file and a megabyte besides, which is still
// far less than a 32-bit process has.
std::uint64_t HostMemoryBound(std::uint64_t fileBytes);

// The size of each host block, by IdentityKey: as big as the heap says the host made it, and
// as the furthest byte that a call reads, is given or points at there. Throws
// MalformedRecording at the item that takes the sum past HostMemoryBound.
std::map<std::uint64_t, std::size_t> HostBlockSizes(const Recording& recording);

// Where a call record names the driver or object that it is called on.
std::uint64_t TargetOffset(const RecordedCall& call);

// Throws MalformedRecording at the first field that the replay cannot take as it stands.
void CheckReplayable(const Recording& recording);

// The bytes of a module-made identity that the host may write and the replay rebuilds or
// looks at: a scene object's words, a vertex block's record; none of the others.
struct HostReach {
    std::uint32_t from;
    std::uint32_t to;
};
HostReach ReachInModuleIdentity(std::uint32_t kind);

}  // namespace tolm::zgxhost
