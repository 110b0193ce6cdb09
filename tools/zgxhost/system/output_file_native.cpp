#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "tools/zgxhost/system/output_file.h"

namespace tolm::zgxhost {
namespace {

// Each step's system reason, or empty; the temporary file is gone whatever happens.
class TemporaryBeside {
public:
    explicit TemporaryBeside(const std::string& target) : path_(target + ".zgxhost-XXXXXX") {
        fd_ = mkstemp(path_.data());
    }
    ~TemporaryBeside() {
        if (fd_ >= 0) close(fd_);
        if (!renamed_) unlink(path_.c_str());
    }
    TemporaryBeside(const TemporaryBeside&) = delete;
    TemporaryBeside& operator=(const TemporaryBeside&) = delete;

    bool Made() const { return fd_ >= 0; }
    bool Write(std::string_view contents, mode_t mode) {
        for (std::size_t done = 0; done < contents.size();) {
            const ssize_t written = write(fd_, contents.data() + done, contents.size() - done);
            if (written < 0 && errno == EINTR) continue;
            if (written < 0) return false;
            done += static_cast<std::size_t>(written);
        }
        // A full disk may show only when the data reaches it.
        return fchmod(fd_, mode) == 0 && fsync(fd_) == 0;
    }
    bool RenameOver(const std::string& target) {
        const int fd = fd_;
        fd_ = -1;
        if (close(fd) != 0 || rename(path_.c_str(), target.c_str()) != 0) return false;
        renamed_ = true;
        return true;
    }

private:
    std::string path_;
    int fd_ = -1;
    bool renamed_ = false;
};

}  // namespace

std::string WriteOutputFile(const std::string& utf8Path, std::string_view contents) {
    // A link stays a link: the file it names is the one replaced.
    std::string target = utf8Path;
    struct stat existing {};
    const bool exists = stat(utf8Path.c_str(), &existing) == 0;
    if (exists && !S_ISREG(existing.st_mode)) {
        return S_ISDIR(existing.st_mode) ? "it is a directory"
                                         : "it is not a regular file (a device, a pipe or a socket)";
    }
    if (exists) {
        char resolved[PATH_MAX];
        if (realpath(utf8Path.c_str(), resolved) != nullptr) target = resolved;
    }
    // A new file gets the mode that creating it would have given; a replaced one keeps its own.
    const mode_t mask = umask(0);
    umask(mask);
    const mode_t mode = exists ? existing.st_mode & 07777 : 0666 & ~mask;

    TemporaryBeside temporary(target);
    if (!temporary.Made() || !temporary.Write(contents, mode) || !temporary.RenameOver(target)) {
        return std::strerror(errno);
    }
    return {};
}

}  // namespace tolm::zgxhost
