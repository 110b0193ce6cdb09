/*
 * Shares one ChannelWords between two processes by mapping the same file with MAP_SHARED in each,
 * so that a store on one side is seen on the other. The parent's Make sizes, maps and clears a
 * temporary file; the child's Open maps that file from the path it is given. Either side's
 * destructor unmaps the words, and the owning side also removes the file.
 */
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>

#include "tools/zgxhost/child/child_channel.h"
#include "tools/zgxhost/child/temporary_file.h"
#include "tools/zgxhost/failure/failure.h"

namespace tolm::zgxhost {
namespace {

// Takes over fd and closes it on success and failure alike, since a mapping outlives its
// descriptor. errno is saved first because close may change it.
ChannelWords* Map(int fd, const std::string& path) {
    void* at = mmap(nullptr, sizeof(ChannelWords), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    const int error = errno;
    close(fd);
    if (at == MAP_FAILED) throw ToolError("cannot map the child's channel '" + path + "': " + std::strerror(error));
    return static_cast<ChannelWords*>(at);
}

}  // namespace

ChildChannel ChildChannel::Make() {
    const std::string path = TemporaryFilePath("for the child process's channel");
    const int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        unlink(path.c_str());
        throw ToolError("cannot open the child's channel '" + path + "': " + std::strerror(error));
    }
    if (ftruncate(fd, sizeof(ChannelWords)) != 0) {
        const int error = errno;
        close(fd);
        unlink(path.c_str());
        throw ToolError("cannot size the child's channel '" + path + "': " + std::strerror(error));
    }
    ChannelWords* words = nullptr;
    try {
        words = Map(fd, path);
    } catch (...) {
        unlink(path.c_str());
        throw;
    }
    // A new file is zeros: every word starts unsaid.
    new (words) ChannelWords{};
    return {path, words, true, 0};
}

ChildChannel ChildChannel::Open(const std::string& path) {
    const int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) throw ToolError("cannot open the child's channel '" + path + "': " + std::strerror(errno));
    // Touching a mapped page that lies wholly past the file's end raises SIGBUS, so a short file
    // is refused before it is mapped.
    if (lseek(fd, 0, SEEK_END) < static_cast<off_t>(sizeof(ChannelWords))) {
        close(fd);
        throw ToolError("the child's channel '" + path + "' is too short");
    }
    return {path, Map(fd, path), false, 0};
}

ChildChannel::ChildChannel(std::string path, ChannelWords* words, bool owner, std::intptr_t handle)
    : path_(std::move(path)), words_(words), owner_(owner), handle_(handle) {}

ChildChannel::ChildChannel(ChildChannel&& other) noexcept
    : path_(std::move(other.path_)), words_(other.words_), owner_(other.owner_), handle_(other.handle_) {
    // The moved-from object's destructor must neither unmap nor unlink: both duties now belong to
    // this one.
    other.words_ = nullptr;
    other.owner_ = false;
}

ChildChannel::~ChildChannel() {
    if (words_ != nullptr) munmap(words_, sizeof(ChannelWords));
    if (owner_) unlink(path_.c_str());
}

}  // namespace tolm::zgxhost
