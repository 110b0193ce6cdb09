#pragma once
// The scene objects that CreateObject makes: in the tracing build a SceneObject whose every
// slot, once the SceneObject's own has run, writes one line to the debugger output; in the
// default build the SceneObject itself. Either way the host sees the same 68 bytes.
#include "collision/scene_object.h"

#if defined(TOLM_TRACE)

#include "trace/traced_call.h"

namespace tolm {

#define TOLM_TRACED_OBJECT_SLOT(...) TOLM_TRACED_SLOT(SceneObject, trace::NumbersAndAddresses, Object, __VA_ARGS__)

class TracedSceneObject final : public SceneObject {
public:
    TOLM_OBJECT_SLOTS(TOLM_TRACED_OBJECT_SLOT)
};

#undef TOLM_TRACED_OBJECT_SLOT

static_assert(sizeof(TracedSceneObject) == sizeof(SceneObject), "the words the host shares stay where they are");
static_assert(std::is_trivially_destructible_v<TracedSceneObject>);

using SceneObjectOfThisBuild = TracedSceneObject;

}  // namespace tolm

#else

namespace tolm {
using SceneObjectOfThisBuild = SceneObject;
}

#endif
