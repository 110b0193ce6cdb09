#pragma once
// The host's scene objects, made by the driver: the module's implementation of the host's
// view of an object (host/zgx_obj.h).
#include <cstdint>
#include <type_traits>

#include "host/zgx_obj.h"

namespace tolm {

struct BlockRequest;

// Not final: the tracing build makes scene objects whose slots log each call.
class SceneObject : public ZGX_obj {
public:
    TOLM_OBJECT_SLOTS(TOLM_SLOT_IMPLEMENTATION)

    // Copies the block's triangles to the request's buffer if they fit; reached only through
    // CMD_GET_BLOCK_DATA. Returns the bytes copied.
    std::uint32_t GetBlockData(BlockRequest* request);
};

// The host's view and nothing more: the words stay where the host looks for them.
static_assert(sizeof(SceneObject) == sizeof(ZGX_obj));
// Given back without running any code of its own.
static_assert(std::is_trivially_destructible_v<SceneObject>);

// A new object with all its words cleared, or null when the module's allocator has no
// memory for it.
ZGX_obj* CreateObject();

}  // namespace tolm
