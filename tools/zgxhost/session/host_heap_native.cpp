/*
 * Answers the native live-block count by forwarding to the Linux platform layer's counter.
 */
#include "platform/linux/standin_control.h"
#include "tools/zgxhost/session/host_heap.h"

namespace tolm::zgxhost {

long LiveProcessHeapBlocks() { return StandInLiveHeapBlocks(); }

}  // namespace tolm::zgxhost
