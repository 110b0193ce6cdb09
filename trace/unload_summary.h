#pragma once
// The tracing build's leak check at unload, after the "Leaks check" line: how often each
// slot that was called was called, then what the module made that is still live (the
// driver, scene objects, vertex blocks with their references and sizes), or one line saying
// that nothing is. The default build writes no summary.
#include <cstddef>

#include "trace/flavour.h"

namespace tolm::trace {

#if TOLM_TRACE
void WriteUnloadSummary(const void* liveDriver, std::size_t driverBytes);
#else
inline void WriteUnloadSummary(const void*, std::size_t) {}
#endif

}  // namespace tolm::trace
