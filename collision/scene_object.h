#pragma once
// The host's scene objects, made by the driver: the object interface on top of the words
// whose layout the host shares.
#include <cstdint>
#include <type_traits>

#include "host/object_interface.h"
#include "host/object_words.h"

namespace tolm {

struct BlockRequest;

// Not final: the tracing build makes scene objects whose slots log each call.
class ZGX_obj : public ObjectInterface, public ObjectWords {
public:
    TOLM_OBJECT_SLOTS(TOLM_SLOT_IMPLEMENTATION)

    // Copies the block's triangles to the request's buffer if they fit; reached only through
    // CMD_GET_BLOCK_DATA. Returns the bytes copied.
    std::uint32_t GetBlockData(BlockRequest* request);
};

// The words sit right after the table pointer, which the tests check on a real object.
static_assert(sizeof(ZGX_obj) == kObjectWordsAt + sizeof(ObjectWords), "table pointer and sixteen words");
// Given back without running any code of its own.
static_assert(std::is_trivially_destructible_v<ZGX_obj>);

// A new object with all its words cleared, or null when the module's allocator has no
// memory for it.
ZGX_obj* CreateObject();

}  // namespace tolm
