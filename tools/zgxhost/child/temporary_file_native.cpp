/*
 * Makes a temporary file with POSIX calls, in TMPDIR's folder or in /tmp when that is unset or
 * empty, and removes it by its path.
 */
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tools/zgxhost/child/temporary_file.h"
#include "tools/zgxhost/failure/failure.h"

namespace tolm::zgxhost {

std::string TemporaryFilePath(const std::string& purpose) {
    const char* given = std::getenv("TMPDIR");
    const std::string folder = given != nullptr && *given != '\0' ? given : "/tmp";
    std::string path = folder + "/zgxhost-XXXXXX";
    // mkstemp creates the file and overwrites the six X's in place, so path must be a writable
    // string.
    const int fd = mkstemp(path.data());
    if (fd < 0) {
        throw ToolError("cannot make a temporary file in '" + folder + "' " + purpose + ": " + std::strerror(errno) +
                        "; set TMPDIR to a writable folder");
    }
    close(fd);
    return path;
}

void RemoveTemporaryFile(const std::string& path) { std::remove(path.c_str()); }

}  // namespace tolm::zgxhost
