#include "platform/recording_io.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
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

// A FIFO whose reader went away must not end the host with SIGPIPE: the write fails instead,
// and a signal that the write raised is taken back; one the host had pending stays.
class NoBrokenPipeSignal {
public:
    NoBrokenPipeSignal() {
        sigemptyset(&pipe_);
        sigaddset(&pipe_, SIGPIPE);
        sigset_t pending;
        sigpending(&pending);
        wasPending_ = sigismember(&pending, SIGPIPE) == 1;
        pthread_sigmask(SIG_BLOCK, &pipe_, &old_);
    }
    ~NoBrokenPipeSignal() {
        if (!wasPending_) {
            const timespec none{};
            sigtimedwait(&pipe_, nullptr, &none);
        }
        pthread_sigmask(SIG_SETMASK, &old_, nullptr);
    }

private:
    sigset_t pipe_;
    sigset_t old_;
    bool wasPending_;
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

namespace {

// A shared view needs the file open for reading too. Only a regular file is opened so: a FIFO
// opened for both never lacks a reader. The same file, else the write-only one, which is written.
int ReadableToo(const char* path, int writeOnly, const struct stat& kind) {
    const int both = open(path, O_RDWR | O_CLOEXEC | O_LARGEFILE | O_NOCTTY);
    struct stat again {};
    if (both >= 0 && fstat(both, &again) == 0 && again.st_dev == kind.st_dev && again.st_ino == kind.st_ino) {
        close(writeOnly);
        return both;
    }
    if (both >= 0) close(both);
    return writeOnly;
}

}  // namespace

RecordingFile CreateRecordingFile(const char* path, const char*& why) {
    const KeptErrno kept;
    why = "";
    // Never waiting for a FIFO's reader, never becoming the host's terminal; large-file
    // offsets, since a 32-bit process may record more than 2 GB.
    const int file = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_LARGEFILE | O_NONBLOCK | O_NOCTTY, 0644);
    if (file < 0) {
        if (errno == ENXIO) why = ": it is a FIFO that nothing reads";
        if (errno == EISDIR) why = ": it is a folder";
        return kNoRecordingFile;
    }
    struct stat kind {};
    if (fstat(file, &kind) != 0 || !(S_ISREG(kind.st_mode) || S_ISFIFO(kind.st_mode))) {
        why = S_ISCHR(kind.st_mode) || S_ISBLK(kind.st_mode) ? ": it is a device" : ": it is no file";
        close(file);
        return kNoRecordingFile;
    }
    return S_ISREG(kind.st_mode) ? ReadableToo(path, file, kind) : file;
}

namespace {

// A FIFO whose reader lags is full: the write waits for room, but never longer than the host
// can spare. False when no room came.
bool WaitForRoom(int file) {
    pollfd watched{file, POLLOUT, 0};
    int ready;
    do {
        ready = poll(&watched, 1, static_cast<int>(kLongestPipeWaitMs));
    } while (ready < 0 && errno == EINTR);
    return ready > 0 && (watched.revents & POLLOUT) != 0;
}

}  // namespace

bool WriteRecordingFile(RecordingFile file, const void* bytes, std::size_t count) {
    const KeptErrno kept;
    const NoBrokenPipeSignal quiet;
    const auto* next = static_cast<const char*>(bytes);
    while (count > 0) {
        const ssize_t written = write(static_cast<int>(file), next, count);
        if (written < 0 && errno == EINTR) continue;
        if (written < 0 && errno == EAGAIN && WaitForRoom(static_cast<int>(file))) continue;
        if (written <= 0) return false;
        next += written;
        count -= static_cast<std::size_t>(written);
    }
    return true;
}

bool WriteRecordingPieces(RecordingFile file, const RecordingPiece* pieces, std::size_t count) {
    const KeptErrno kept;
    const NoBrokenPipeSignal quiet;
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
            if (result < 0 && errno == EAGAIN && WaitForRoom(static_cast<int>(file))) continue;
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

bool ReserveRecordingFile(RecordingFile file, std::uint64_t length) {
    const KeptErrno kept;
    const int fd = static_cast<int>(file);
    struct stat64 kind {};
    if (fstat64(fd, &kind) != 0 || !S_ISREG(kind.st_mode)) return false;
    const auto wanted = static_cast<off64_t>(length);
    if (kind.st_size > wanted) return ftruncate64(fd, wanted) == 0;
    // Zeros written, not blocks merely allocated: their pages are then in memory and the disk's
    // already, so a store into a view of them costs no more than a store (an allocated block
    // costs the file system's work at the first store into each page, several times a record's).
    constexpr std::size_t kZerosBytes = std::size_t{1} << 20;
    static void* zeros = MapPages(kZerosBytes);
    if (zeros == nullptr) return false;
    for (off64_t at = kind.st_size; at < wanted;) {
        const auto chunk = static_cast<std::size_t>(std::min<off64_t>(wanted - at, kZerosBytes));
        const ssize_t written = pwrite64(fd, zeros, chunk, at);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        at += written;
    }
    return true;
}

bool CutRecordingFile(RecordingFile file, std::uint64_t length) {
    const KeptErrno kept;
    return ftruncate64(static_cast<int>(file), static_cast<off64_t>(length)) == 0;
}

void* MapRecordingView(RecordingFile file, std::uint64_t offset, std::size_t bytes) {
    const KeptErrno kept;
    if (!kMapsRecordingFiles) return nullptr;
    void* view = mmap64(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, static_cast<int>(file),
                        static_cast<off64_t>(offset));
    return view == MAP_FAILED ? nullptr : view;
}

void UnmapRecordingView(void* view, std::size_t bytes) {
    const KeptErrno kept;
    munmap(view, bytes);
}

bool SeekRecordingFile(RecordingFile file, std::uint64_t offset) {
    const KeptErrno kept;
    return lseek64(static_cast<int>(file), static_cast<off64_t>(offset), SEEK_SET) == static_cast<off64_t>(offset);
}

EnvironmentLookup EnvironmentValue(const char* name, char* buffer, std::size_t size) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') return EnvironmentLookup::Unset;
    const std::size_t length = std::strlen(value);
    if (length >= size) return EnvironmentLookup::TooLong;
    std::memcpy(buffer, value, length + 1);
    return EnvironmentLookup::Set;
}

std::uint32_t CurrentProcessId() { return static_cast<std::uint32_t>(getpid()); }

// The thread's own handle, asked for without a system call: the recorder's lock asks it several
// times a call. On i386 it is the thread's control block's address, never 0.
std::uint32_t CurrentThreadId() { return static_cast<std::uint32_t>(pthread_self()); }

}  // namespace tolm::platform
