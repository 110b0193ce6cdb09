/*
 * Serves the recorder's page, file and environment requests through Win32, with a scoped guard
 * putting the last-error value back on every return path that holds one. A file handle travels as
 * an integer from create through write to close. Pieces go through the plain write loop, which
 * resumes after short writes.
 */
#include "platform/recording_io.h"

#include "platform/platform.h"

namespace tolm::platform {
namespace {

// The thread's last-error value is the host's: each call leaves it as it found it.
class KeptLastError {
public:
    ~KeptLastError() { SetLastError(saved_); }

private:
    DWORD saved_ = GetLastError();
};

}  // namespace

void* MapPages(std::size_t bytes) {
    const KeptLastError kept;
    return VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
}

void UnmapPages(void* pages, std::size_t) {
    const KeptLastError kept;
    // MEM_RELEASE frees the whole reservation and requires size 0, so the byte count goes unused.
    VirtualFree(pages, 0, MEM_RELEASE);
}

RecordingFile CreateRecordingFile(const char* path) {
    const KeptLastError kept;
    HANDLE file =
        CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    return file == INVALID_HANDLE_VALUE ? kNoRecordingFile : reinterpret_cast<RecordingFile>(file);
}

bool WriteRecordingFile(RecordingFile file, const void* bytes, std::size_t count) {
    const KeptLastError kept;
    const auto* next = static_cast<const char*>(bytes);
    while (count > 0) {
        // WriteFile takes a 32-bit count, so 2.5 GiB goes out as 1, 1 and 0.5 GiB when no write
        // falls short.
        const DWORD chunk = count > 0x40000000 ? 0x40000000 : static_cast<DWORD>(count);
        DWORD written = 0;
        // Zero bytes written counts as failure, or the loop might never end.
        if (!WriteFile(reinterpret_cast<HANDLE>(file), next, chunk, &written, nullptr) || written == 0) return false;
        next += written;
        count -= written;
    }
    return true;
}

bool WriteRecordingPieces(RecordingFile file, const RecordingPiece* pieces, std::size_t count) {
    // WriteFileGather wants page-aligned pieces on an unbuffered file: one write a piece.
    for (std::size_t i = 0; i < count; ++i) {
        if (!WriteRecordingFile(file, pieces[i].bytes, pieces[i].count)) return false;
    }
    return true;
}

void CloseRecordingFile(RecordingFile file) {
    const KeptLastError kept;
    CloseHandle(reinterpret_cast<HANDLE>(file));
}

bool EnvironmentValue(const char* name, char* buffer, std::size_t size) {
    const KeptLastError kept;
    const DWORD length = GetEnvironmentVariableA(name, buffer, static_cast<DWORD>(size));
    // Success gives the length without the terminator, a short buffer the size needed with it: for
    // size 8, seven characters give 7 and pass, eight give 9 and fail.
    return length != 0 && length < size;
}

std::uint32_t CurrentProcessId() { return GetCurrentProcessId(); }

std::uint32_t CurrentThreadId() { return GetCurrentThreadId(); }

}  // namespace tolm::platform
