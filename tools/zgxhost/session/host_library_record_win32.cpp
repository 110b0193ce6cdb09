/*
 * Loads the mirv.dll beside the program and looks up its three recording functions by name,
 * throwing ToolError if the library or one of them is missing. The library is not freed here, so
 * the returned pointers stay usable.
 */
#include <windows.h>

#include "tools/wide_text/wide_text.h"
#include "tools/zgxhost/failure/failure.h"
#include "tools/zgxhost/session/host_library_record.h"
#include "tools/zgxhost/system/platform_io.h"

namespace tolm::zgxhost {
namespace {

// Through void*: FARPROC's own type says nothing of the function's.
template <typename Function>
Function Find(HMODULE library, const char* name) {
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(library, name)));
}

}  // namespace

HostLibraryRecord BindHostLibraryRecord() {
    const std::string program = ProgramPath();
    // Keeps the trailing separator: "C:\t\zgxhost.exe" gives "C:\t\". With no separator, npos + 1
    // wraps to 0 and the folder is empty.
    const std::string folder = program.substr(0, program.find_last_of("\\/") + 1);
    // The module imports mirv.dll by name and so binds to this one, already loaded.
    HMODULE library = LoadLibraryW(tools::Widen(folder + "mirv.dll").c_str());
    if (library == nullptr) {
        throw ToolError("cannot load mirv.dll beside " + program +
                        ": zgxhost.exe and the driver module need the recording mirv.dll that comes with zgxhost.exe "
                        "(in the package's zgxhost folder) in the same folder; copy it there");
    }
    const HostLibraryRecord record{
        Find<std::uint32_t (*)()>(library, "MirvRecordedCallCount"),
        Find<bool (*)(std::uint32_t, RecordedHostCall*)>(library, "MirvRecordedCall"),
        Find<void (*)()>(library, "MirvClearRecord"),
    };
    // GetProcAddress gives null for a name that the library does not export, so another mirv.dll
    // is caught here and not at the first call.
    if (record.callCount == nullptr || record.call == nullptr || record.clear == nullptr) {
        throw ToolError(folder +
                        "mirv.dll is not the recording host library of the build (it lacks MirvRecordedCall); "
                        "copy the mirv.dll of the package's zgxhost folder there");
    }
    return record;
}

}  // namespace tolm::zgxhost
