/*
 * Implements RegularFile over POSIX descriptors. The constructor opens the path, then checks the
 * open descriptor's type, so the file checked is the one later read. Read and Seek share the
 * descriptor's offset, and failures become InputError with errno's text.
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

RegularFile::RegularFile(const std::string& path, const std::string& what)
    : named_(what + " '" + ValidUtf8(path) + "'") {
    const auto cannotRead = [&] { return InputError("cannot read " + named_ + ": " + std::strerror(errno)); };
    // Without O_NONBLOCK, opening a pipe would wait for a writer before it could be refused.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) throw cannotRead();
    handle_ = fd;
    struct stat status {};
    const bool known = fstat(fd, &status) == 0;
    // close may change errno, so fstat's error is kept for the message.
    const int error = errno;
    if (!known || !S_ISREG(status.st_mode)) {
        // The destructor does not run when a constructor throws, so the descriptor must be closed
        // here.
        close(fd);
        errno = error;
        if (!known) throw cannotRead();
        if (S_ISDIR(status.st_mode)) throw InputError(named_ + " is a directory; give the path of a file");
        throw InputError(named_ + " is not a regular file (a device, a pipe or a socket); give the path of a file");
    }
    // The size at opening; it does not follow later changes to the file.
    size_ = static_cast<std::uint64_t>(status.st_size);
}

RegularFile::~RegularFile() { close(static_cast<int>(handle_)); }

std::size_t RegularFile::Read(char* buffer, std::size_t size) {
    for (;;) {
        const ssize_t got = read(static_cast<int>(handle_), buffer, size);
        if (got >= 0) return static_cast<std::size_t>(got);
        // A signal that interrupts the read before any byte arrives only makes it start again.
        if (errno != EINTR) throw InputError("cannot read " + named_ + ": " + std::strerror(errno));
    }
}

void RegularFile::Seek(std::uint64_t offset) {
    if (lseek64(static_cast<int>(handle_), static_cast<off64_t>(offset), SEEK_SET) != static_cast<off64_t>(offset)) {
        throw InputError("cannot read " + named_ + " again: " + std::strerror(errno));
    }
}

}  // namespace tolm::zgxhost
