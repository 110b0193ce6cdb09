#include <windows.h>

#include <cerrno>
#include <vector>

#include "tools/zgxhost/output_file.h"

namespace tolm::zgxhost {

std::FILE* OpenForWriting(const std::string& utf8Path) {
    // The narrow API would read the path in the ANSI code page and miss most Unicode names.
    const int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8Path.c_str(), -1, nullptr, 0);
    if (length == 0) {
        errno = EILSEQ;
        return nullptr;
    }
    std::vector<wchar_t> widePath(static_cast<std::size_t>(length));
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8Path.c_str(), -1, widePath.data(), length);
    return _wfopen(widePath.data(), L"wb");
}

}  // namespace tolm::zgxhost
