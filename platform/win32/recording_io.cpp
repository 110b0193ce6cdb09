#include "platform/recording_io.h"

#include <string_view>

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

RecordingFile CreateRecordingFile(const char* path, const char*& why) {
    const KeptLastError kept;
    why = "";
    const DWORD attributes = GetFileAttributesA(path);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        why = ": it is a folder";
        return kNoRecordingFile;
    }
    // A view needs reading too; a pipe whose server only reads takes a writer alone.
    HANDLE file = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE && GetLastError() == ERROR_ACCESS_DENIED) {
        file = CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                           nullptr);
    }
    if (file == INVALID_HANDLE_VALUE) {
        // A pipe's name with no server behind it, or one whose every instance is taken.
        const DWORD error = GetLastError();
        const bool pipe = std::string_view(path).starts_with("\\\\.\\pipe\\");
        if (error == ERROR_PIPE_BUSY || (pipe && error == ERROR_FILE_NOT_FOUND)) why = ": it is a pipe that nothing reads";
        return kNoRecordingFile;
    }
    const DWORD type = GetFileType(file);
    if (type == FILE_TYPE_PIPE) {
        // A pipe that is full answers at once instead of holding the host; the write waits for
        // room a bounded time (WriteRecordingFile).
        DWORD mode = PIPE_READMODE_BYTE | PIPE_NOWAIT;
        SetNamedPipeHandleState(file, &mode, nullptr, nullptr);
    } else if (type != FILE_TYPE_DISK) {
        why = type == FILE_TYPE_CHAR ? ": it is a device" : ": it is no file";
        CloseHandle(file);
        return kNoRecordingFile;
    }
    return reinterpret_cast<RecordingFile>(file);
}

bool WriteRecordingFile(RecordingFile file, const void* bytes, std::size_t count) {
    const KeptLastError kept;
    const auto* next = static_cast<const char*>(bytes);
    // Only a pipe that does not wait writes nothing and succeeds: its reader lags.
    ULONGLONG waitingSince = 0;
    while (count > 0) {
        const DWORD chunk = count > 0x40000000 ? 0x40000000 : static_cast<DWORD>(count);
        DWORD written = 0;
        if (!WriteFile(reinterpret_cast<HANDLE>(file), next, chunk, &written, nullptr)) return false;
        if (written == 0) {
            const ULONGLONG now = GetTickCount64();
            if (waitingSince == 0) waitingSince = now;
            if (now - waitingSince >= kLongestPipeWaitMs) return false;
            Sleep(1);
            continue;
        }
        waitingSince = 0;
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

namespace {

constexpr DWORD kZerosBytes = 1u << 20;

bool SetLength(HANDLE file, std::uint64_t length) {
    LARGE_INTEGER at;
    at.QuadPart = static_cast<LONGLONG>(length);
    return SetFilePointerEx(file, at, nullptr, FILE_BEGIN) && SetEndOfFile(file);
}

}  // namespace

bool ReserveRecordingFile(RecordingFile file, std::uint64_t length) {
    const KeptLastError kept;
    const auto handle = reinterpret_cast<HANDLE>(file);
    if (GetFileType(handle) != FILE_TYPE_DISK) return false;
    FILE_ALLOCATION_INFO allocation{};
    allocation.AllocationSize.QuadPart = static_cast<LONGLONG>(length);
    if (SetFileInformationByHandle(handle, FileAllocationInfo, &allocation, sizeof allocation)) {
        return SetLength(handle, length);
    }
    // Where the system reserves nothing so (Wine), zeros written to the end reserve the room.
    static void* zeros = MapPages(kZerosBytes);
    LARGE_INTEGER size;
    if (zeros == nullptr || !GetFileSizeEx(handle, &size)) return false;
    const LARGE_INTEGER end{};
    if (!SetFilePointerEx(handle, end, nullptr, FILE_END)) return false;
    for (auto at = static_cast<std::uint64_t>(size.QuadPart); at < length;) {
        const auto chunk = static_cast<DWORD>(length - at < kZerosBytes ? length - at : kZerosBytes);
        DWORD written = 0;
        if (!WriteFile(handle, zeros, chunk, &written, nullptr) || written != chunk) return false;
        at += chunk;
    }
    return true;
}

bool CutRecordingFile(RecordingFile file, std::uint64_t length) {
    const KeptLastError kept;
    return SetLength(reinterpret_cast<HANDLE>(file), length);
}

void* MapRecordingView(RecordingFile file, std::uint64_t offset, std::size_t bytes) {
    const KeptLastError kept;
    if (!kMapsRecordingFiles) return nullptr;
    HANDLE mapping = CreateFileMappingA(reinterpret_cast<HANDLE>(file), nullptr, PAGE_READWRITE, 0, 0, nullptr);
    if (mapping == nullptr) return nullptr;
    // The view keeps the mapping alive.
    void* view = MapViewOfFile(mapping, FILE_MAP_WRITE, static_cast<DWORD>(offset >> 32), static_cast<DWORD>(offset),
                               bytes);
    CloseHandle(mapping);
    return view;
}

void UnmapRecordingView(void* view, std::size_t) {
    const KeptLastError kept;
    UnmapViewOfFile(view);
}

bool SeekRecordingFile(RecordingFile file, std::uint64_t offset) {
    const KeptLastError kept;
    LARGE_INTEGER at;
    at.QuadPart = static_cast<LONGLONG>(offset);
    return SetFilePointerEx(reinterpret_cast<HANDLE>(file), at, nullptr, FILE_BEGIN);
}

EnvironmentLookup EnvironmentValue(const char* name, char* buffer, std::size_t size) {
    const KeptLastError kept;
    const DWORD length = GetEnvironmentVariableA(name, buffer, static_cast<DWORD>(size));
    if (length == 0) return EnvironmentLookup::Unset;
    return length < size ? EnvironmentLookup::Set : EnvironmentLookup::TooLong;
}

std::uint32_t CurrentProcessId() { return GetCurrentProcessId(); }

std::uint32_t CurrentThreadId() { return GetCurrentThreadId(); }

}  // namespace tolm::platform
