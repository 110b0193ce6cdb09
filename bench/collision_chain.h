#pragma once
// The host's collision data for the teardown cases, made from the process heap as the host
// makes it.
#include <cstdint>
#include <vector>

#include "collision/scene_object.h"
#include "host/collision_records.h"

namespace tolm::bench {

// A new scene object whose collision record is a member of node, not yet listed in it.
ZGX_obj* ObjectWithRecordIn(CollisionNode* node);

// A chain of nodes, each the only member of the next and holding one reference, with the
// object's record the only member of the lowest: the object's release empties them all.
struct CollisionChain {
    ZGX_obj* object;
    // The process-heap blocks that the release gives back; the object is module memory.
    std::vector<void*> heapBlocks;
};
CollisionChain MakeCollisionChain(std::uint32_t nodes);

}  // namespace tolm::bench
