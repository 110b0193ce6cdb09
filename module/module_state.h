#pragma once
// The module-wide values that the entry point and the two exports keep.
#include "platform/platform.h"

namespace tolm {

class FakeDriver;

// The live driver, null when there is none. Written only by the two exports.
extern FakeDriver* theDriver;
// The process-wide heap, from which the host allocates what it hands the module to free.
extern HANDLE processHeap;

}  // namespace tolm
