#pragma once
// The recording host library's own functions, through which zgxhost sees the module's calls
// into the host library. The Windows flavour finds them at run time in the mirv.dll beside
// the program: a static import would stop zgxhost.exe before it could say what is missing.
#include <cstdint>

#include "tools/host_library/recorded_calls.h"

namespace tolm::zgxhost {

struct HostLibraryRecord {
    std::uint32_t (*callCount)();
    bool (*call)(std::uint32_t index, RecordedHostCall* call);
    void (*clear)();
};

// Throws ToolError naming the missing library and where it must be.
HostLibraryRecord BindHostLibraryRecord();

}  // namespace tolm::zgxhost
