/*
 * Defines the module-wide pointers, both null until something is stored in them.
 */
#include "module/module_state.h"

namespace tolm {

FakeDriver* theDriver;
HANDLE processHeap;

}  // namespace tolm
