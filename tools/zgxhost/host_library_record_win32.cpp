/*
 * Loads the recording host library from the program's own folder and looks up the three functions
 * that read and clear its record. This has to happen before the driver module is loaded, because
 * the module's import then resolves to the library already in the process.
 */
#include <windows.h>

#include "tools/wide_text/wide_text.h"
#include "tools/zgxhost/host_library_record.h"
#include "tools/zgxhost/tool_error.h"

namespace tolm::zgxhost {
namespace {

std::wstring ProgramPath() {
    // Room for the longest Windows path and its terminator; the resize cuts it to the length
    // returned, 0 on failure.
    std::wstring path(32768, L'\0');
    path.resize(GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size())));
    return path;
}

}  // namespace

HostLibraryRecord BindHostLibraryRecord() {
    const std::wstring program = ProgramPath();
    // The + 1 keeps the separator; without one, npos + 1 wraps to 0 and the folder is empty.
    const std::wstring folder = program.substr(0, program.find_last_of(L"\\/") + 1);
    // The module imports mirv.dll by name and so binds to this one, already loaded.
    HMODULE library = LoadLibraryW((folder + L"mirv.dll").c_str());
    if (library == nullptr) {
        throw ToolError("cannot load mirv.dll beside " + tools::Narrow(program) +
                        ": zgxhost.exe and the driver module need the recording host library of the build "
                        "(build/win32/mirv.dll) in the same folder");
    }
    // The library stays loaded, since these pointers are valid only while it is.
    HostLibraryRecord record{
        reinterpret_cast<std::uint32_t (*)()>(GetProcAddress(library, "MirvRecordedCallCount")),
        reinterpret_cast<bool (*)(std::uint32_t, RecordedHostCall*)>(GetProcAddress(library, "MirvRecordedCall")),
        reinterpret_cast<void (*)()>(GetProcAddress(library, "MirvClearRecord")),
    };
    if (record.callCount == nullptr || record.call == nullptr || record.clear == nullptr) {
        throw ToolError(tools::Narrow(folder) +
                        "mirv.dll is not the recording host library of the build (it lacks MirvRecordedCall); "
                        "copy build/win32/mirv.dll there");
    }
    return record;
}

}  // namespace tolm::zgxhost
