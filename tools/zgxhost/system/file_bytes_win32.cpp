#include <windows.h>

#include "tools/wide_text/wide_text.h"
#include "tools/zgxhost/failure/failure.h"
#include "tools/zgxhost/system/file_bytes.h"
#include "tools/zgxhost/text/text_decoding.h"

namespace tolm::zgxhost {
namespace {

class FileHandle {
public:
    explicit FileHandle(HANDLE handle) : handle_(handle) {}
    ~FileHandle() { CloseHandle(handle_); }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    HANDLE get() const { return handle_; }

private:
    HANDLE handle_;
};

// The same words as the native build's C library, so that a message reads alike in both.
std::string Reason(DWORD error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_NAME: return "No such file or directory";
        case ERROR_ACCESS_DENIED: return "Permission denied";
        case ERROR_SHARING_VIOLATION: return "the file is in use by another program";
        default: return "Windows error " + std::to_string(error);
    }
}

}  // namespace

std::string ReadRegularFile(const std::string& path, const std::string& what) {
    const std::string named = what + " '" + ValidUtf8(path) + "'";
    const auto cannotRead = [&] { return InputError("cannot read " + named + ": " + Reason(GetLastError())); };
    if (ValidUtf8(path) != path) throw InputError("the path of " + named + " is not valid UTF-8");
    // Narrow file functions take the ANSI code page, so any other character in a path would be lost.
    const std::wstring widePath = tools::Widen(path);

    // Backup semantics let a directory open too, so that it can be told apart from a missing
    // file; devices and pipes open without waiting, and their type gives them away.
    const HANDLE handle =
        CreateFileW(widePath.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) throw cannotRead();
    const FileHandle file(handle);
    if (GetFileType(handle) != FILE_TYPE_DISK) {
        throw InputError(named + " is not a regular file (a device or a pipe); give the path of a file");
    }
    BY_HANDLE_FILE_INFORMATION information{};
    if (!GetFileInformationByHandle(handle, &information)) throw cannotRead();
    if (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        throw InputError(named + " is a directory; give the path of a file");
    }
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(handle, &size)) throw cannotRead();
    std::string bytes;
    if (static_cast<unsigned long long>(size.QuadPart) > bytes.max_size()) {
        throw InputError(named + " is " + std::to_string(size.QuadPart) +
                         " bytes, more than this 32-bit program can hold");
    }
    bytes.reserve(static_cast<std::size_t>(size.QuadPart));
    char chunk[1 << 16];
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(handle, chunk, sizeof chunk, &got, nullptr)) throw cannotRead();
        if (got == 0) return bytes;
        bytes.append(chunk, got);
    }
}

}  // namespace tolm::zgxhost
