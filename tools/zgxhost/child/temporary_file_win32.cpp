#include <windows.h>

#include "tools/wide_text/wide_text.h"
#include "tools/zgxhost/child/temporary_file.h"
#include "tools/zgxhost/failure/failure.h"

namespace tolm::zgxhost {

std::string TemporaryFilePath(const std::string& purpose) {
    wchar_t folder[MAX_PATH + 1];
    wchar_t path[MAX_PATH + 1];
    if (GetTempPathW(MAX_PATH + 1, folder) == 0 || GetTempFileNameW(folder, L"zgx", 0, path) == 0) {
        throw ToolError("cannot make a temporary file in '" + tools::Narrow(folder) + "' " + purpose +
                        " (Windows error " + std::to_string(GetLastError()) + "); set TMP to a writable folder");
    }
    return tools::Narrow(path);
}

void RemoveTemporaryFile(const std::string& path) {
    const std::wstring widePath = tools::Widen(path);
    // Not inherited, so that no child process started later keeps the file.
    const HANDLE last = CreateFileW(widePath.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    // Left open on purpose: the system closes it as the process ends, and the file goes then.
    // A file that another handle holds without sharing its deletion is removed as before.
    if (last == INVALID_HANDLE_VALUE) DeleteFileW(widePath.c_str());
}

}  // namespace tolm::zgxhost
