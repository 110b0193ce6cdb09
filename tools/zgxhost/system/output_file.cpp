#include "tools/zgxhost/system/output_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "tools/zgxhost/system/platform_io.h"

namespace tolm::zgxhost {

std::string WriteOutputFile(const std::string& utf8Path, std::string_view contents) {
    std::FILE* file = OpenFile(utf8Path, "wb");
    if (file == nullptr) return std::strerror(errno);
    const bool written = std::fwrite(contents.data(), 1, contents.size(), file) == contents.size();
    const int writeError = errno;
    // A full disk may show only when the buffered rest is flushed at the close.
    const bool closed = std::fclose(file) == 0;
    const int closeError = errno;
    if (!written) return std::strerror(writeError);
    if (!closed) return std::strerror(closeError);
    return {};
}

}  // namespace tolm::zgxhost
