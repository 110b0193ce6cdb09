#pragma once
// The module's own debugger output during a call, line by line. The tracing build's line for
// each call ("Tolm.dll: #12 driver slot 81 ReleaseVertexBlock(...") is the tracer's, not the
// module's answer: it is left out, so that a tracing build and the plain module compare equal.
#include <string>
#include <string_view>
#include <vector>

namespace tolm::zgxhost {

std::vector<std::string> ModuleDebuggerLines(std::string_view output);

}  // namespace tolm::zgxhost
