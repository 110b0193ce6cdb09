/*
 * Reads a whole file through POSIX calls. The path is opened first and the open descriptor is then
 * examined, so the type check and the reads concern the same file even if the path is renamed
 * meanwhile.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "tools/zgxhost/failure/failure.h"
#include "tools/zgxhost/system/file_bytes.h"
#include "tools/zgxhost/text/text_decoding.h"

namespace tolm::zgxhost {
namespace {

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() { close(fd_); }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

}  // namespace

std::string ReadRegularFile(const std::string& path, const std::string& what) {
    const std::string named = what + " '" + ValidUtf8(path) + "'";
    // Takes errno at the moment it is called, so it must directly follow the failed call.
    const auto cannotRead = [&] { return InputError("cannot read " + named + ": " + std::strerror(errno)); };
    // Without O_NONBLOCK, opening a pipe would wait for a writer before it could be refused.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) throw cannotRead();
    // From here on, each throw or return closes the descriptor.
    const FileDescriptor file(fd);
    struct stat status {};
    if (fstat(fd, &status) != 0) throw cannotRead();
    if (S_ISDIR(status.st_mode)) throw InputError(named + " is a directory; give the path of a file");
    if (!S_ISREG(status.st_mode)) {
        throw InputError(named + " is not a regular file (a device, a pipe or a socket); give the path of a file");
    }
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(status.st_size));
    char chunk[1 << 16];
    for (;;) {
        const ssize_t got = read(fd, chunk, sizeof chunk);
        // Only a read of zero bytes ends the loop; the reported size merely sets the reservation,
        // so a file that grows is still read to its end.
        if (got == 0) return bytes;
        if (got < 0) {
            // A signal interrupted the read before any bytes came; trying again loses nothing.
            if (errno == EINTR) continue;
            throw cannotRead();
        }
        bytes.append(chunk, static_cast<std::size_t>(got));
    }
}

}  // namespace tolm::zgxhost
