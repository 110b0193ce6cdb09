#include "platform/recording_io.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace tolm::platform {
namespace {

// errno is the host's too: each call leaves it as it found it.
class KeptErrno {
public:
    ~KeptErrno() { errno = saved_; }

private:
    int saved_ = errno;
};

}  // namespace

void* MapPages(std::size_t bytes) {
    const KeptErrno kept;
    void* pages = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return pages == MAP_FAILED ? nullptr : pages;
}

void UnmapPages(void* pages, std::size_t bytes) {
    const KeptErrno kept;
    munmap(pages, bytes);
}

RecordingFile CreateRecordingFile(const char* path) {
    const KeptErrno kept;
    // Large-file offsets: a 32-bit process may record more than 2 GB.
    const int file = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_LARGEFILE, 0644);
    return file < 0 ? kNoRecordingFile : file;
}

bool WriteRecordingFile(RecordingFile file, const void* bytes, std::size_t count) {
    const KeptErrno kept;
    const auto* next = static_cast<const char*>(bytes);
    while (count > 0) {
        const ssize_t written = write(static_cast<int>(file), next, count);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        next += written;
        count -= static_cast<std::size_t>(written);
    }
    return true;
}

bool WriteRecordingPieces(RecordingFile file, const RecordingPiece* pieces, std::size_t count) {
    const KeptErrno kept;
    // A writev whose lengths add up past what ssize_t holds fails whole, so each one asks for
    // at most this much; the stack holds at most this many pieces at a time.
    constexpr std::size_t kMostBytesAWrite = std::size_t{1} << 30;
    constexpr std::size_t kMostPiecesAWrite = 64;
    std::size_t doneOfFirst = 0;
    while (count > 0) {
        iovec batch[kMostPiecesAWrite];
        std::size_t used = 0;
        std::size_t asked = 0;
        for (; used < count && used < kMostPiecesAWrite && asked < kMostBytesAWrite; ++used) {
            const std::size_t skip = used == 0 ? doneOfFirst : 0;
            const std::size_t length = std::min(pieces[used].count - skip, kMostBytesAWrite - asked);
            batch[used] = {const_cast<char*>(static_cast<const char*>(pieces[used].bytes)) + skip, length};
            asked += length;
        }
        std::size_t written = 0;
        if (asked != 0) {
            const ssize_t result = writev(static_cast<int>(file), batch, static_cast<int>(used));
            if (result < 0 && errno == EINTR) continue;
            if (result <= 0) return false;
            written = static_cast<std::size_t>(result);
        }
        // Past the pieces written whole, and into the one that was cut.
        while (count > 0 && written >= pieces[0].count - doneOfFirst) {
            written -= pieces[0].count - doneOfFirst;
            doneOfFirst = 0;
            ++pieces;
            --count;
        }
        doneOfFirst += written;
    }
    return true;
}

void CloseRecordingFile(RecordingFile file) {
    const KeptErrno kept;
    close(static_cast<int>(file));
}

bool EnvironmentValue(const char* name, char* buffer, std::size_t size) {
    const char* value = std::getenv(name);
    if (value == nullptr) return false;
    const std::size_t length = std::strlen(value);
    if (length == 0 || length >= size) return false;
    std::memcpy(buffer, value, length + 1);
    return true;
}

std::uint32_t CurrentProcessId() { return static_cast<std::uint32_t>(getpid()); }

std::uint32_t CurrentThreadId() { return static_cast<std::uint32_t>(syscall(SYS_gettid)); }

}  // namespace tolm::platform
