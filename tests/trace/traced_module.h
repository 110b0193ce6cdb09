#pragma once
// The tracing build, for the tests that only it passes: natively libtolm_trace.so; on Windows
// the tolm.dll of the test program's folder, where the tracing build stands in tolm.dll's
// place under that name.
#include <string>

#include "tests/support/loaded_module.h"

namespace tolm::test {

inline std::string TracedModulePath() {
#if defined(_WIN32)
    return "tolm.dll";
#else
    return TOLM_TRACE_MODULE_PATH;
#endif
}

}  // namespace tolm::test
