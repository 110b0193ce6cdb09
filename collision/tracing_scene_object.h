#pragma once
// The scene objects that CreateObject makes: in the tracing build a SceneObject whose every slot,
// once the SceneObject's own has run, writes one line to the debugger output; in the default
// build the SceneObject itself. Either way the host sees the same 68 bytes.
#include "collision/scene_object.h"
#include "trace/flavour.h"

#if TOLM_TRACE

#include "trace/traced_call.h"

namespace tolm {

TOLM_TRACING_WRAPPER(TracingSceneObject, SceneObject, Object, trace::NumbersAndAddresses, TOLM_OBJECT_SLOTS);
using SceneObjectOfThisBuild = TracingSceneObject;

}  // namespace tolm

#else

namespace tolm {
using SceneObjectOfThisBuild = SceneObject;
}

#endif
