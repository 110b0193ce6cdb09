#pragma once
// Addresses that stand for things the host owns and the module never reads: items of the
// host's store and a design template, which the module only hands back to the host library,
// and a stale block word, which a build must overwrite without releasing.
#include <cstdint>

#include "host/collision_records.h"
#include "host/mesh_records.h"

namespace tolm::test {

inline int storeItems[4];

inline int designTemplateStandIn;
inline CollisionDesignTemplate* const kDesignTemplate =
    reinterpret_cast<CollisionDesignTemplate*>(&designTemplateStandIn);

inline VertexBlock* const kLeftoverBlock = reinterpret_cast<VertexBlock*>(std::uintptr_t{0xB10CB10C});

}  // namespace tolm::test
