#include <sys/stat.h>

#include <filesystem>

#include "tools/zgxhost/system/file_identity.h"

namespace tolm::zgxhost {

bool SameFile(const std::string& first, const std::string& second) {
    struct stat a {};
    struct stat b {};
    const bool firstExists = stat(first.c_str(), &a) == 0;
    const bool secondExists = stat(second.c_str(), &b) == 0;
    if (firstExists && secondExists) return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
    if (firstExists != secondExists) return false;
    std::error_code ignored;
    // Compares text only: from one working directory, "out/../a.svg" and "a.svg" both normalise to
    // the same absolute path.
    return std::filesystem::absolute(first, ignored).lexically_normal() ==
           std::filesystem::absolute(second, ignored).lexically_normal();
}

std::optional<std::string> NotARegularFile(const std::string& path) {
    struct stat status {};
    // Any failed stat, not just a missing file, gives nullopt here.
    if (stat(path.c_str(), &status) != 0 || S_ISREG(status.st_mode)) return std::nullopt;
    if (S_ISDIR(status.st_mode)) return "is a directory";
    return "is not a regular file (a device, a pipe or a socket)";
}

std::optional<FileStamp> StampOf(const std::string& path) {
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) return std::nullopt;
    return FileStamp{static_cast<std::uint64_t>(status.st_ino), static_cast<std::uint64_t>(status.st_size),
                     static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec};
}

}  // namespace tolm::zgxhost
