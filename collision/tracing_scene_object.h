#pragma once
// The scene objects that CreateObject makes: in the tracing build a ZGX_obj whose every slot,
// once the ZGX_obj's own has run, writes one line to the debugger output; in the default
// build the ZGX_obj itself. Either way the host sees the same 68 bytes.
#include "collision/scene_object.h"
#include "trace/flavour.h"

#if TOLM_TRACE

#include "trace/traced_call.h"

namespace tolm {

TOLM_TRACING_WRAPPER(TracingSceneObject, ZGX_obj, Object, trace::NumbersAndAddresses, TOLM_OBJECT_SLOTS);
using SceneObjectOfFlavour = TracingSceneObject;

}  // namespace tolm

#else

namespace tolm {
using SceneObjectOfFlavour = ZGX_obj;
}

#endif
