#include "collision/scene_object.h"

namespace tolm {

ZGX_obj* CreateObject() { return nullptr; }

}  // namespace tolm
