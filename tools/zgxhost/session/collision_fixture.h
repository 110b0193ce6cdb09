#pragma once
// A small collision hierarchy hung on a scene object the way the host builds one, all on the
// process heap: two auxiliary entries, two SPO items, a record with a design template, and
// a chain of two nodes that the record's release empties.
#include <cstdint>
#include <vector>

#include "tools/host_library/recorded_calls.h"

namespace tolm {
class ZGX_obj;
}

namespace tolm::zgxhost {

struct HungCollisionData {
    // The host-library calls that the object's release must make, in order.
    std::vector<RecordedHostCall> expectedCalls;
    long hostBlocks = 0;
};

HungCollisionData HangCollisionData(ZGX_obj* object);

}  // namespace tolm::zgxhost
