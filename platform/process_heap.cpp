#include "platform/process_heap.h"

namespace tolm {

HANDLE processHeap;

}  // namespace tolm
