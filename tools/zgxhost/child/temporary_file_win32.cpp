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

}  // namespace tolm::zgxhost
