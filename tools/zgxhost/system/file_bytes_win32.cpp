#include <windows.h>

#include "tools/wide_text/wide_text.h"
#include "tools/zgxhost/failure/failure.h"
#include "tools/zgxhost/system/file_bytes.h"
#include "tools/zgxhost/text/text_decoding.h"

namespace tolm::zgxhost {
namespace {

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

HANDLE Handle(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

}  // namespace

RegularFile::RegularFile(const std::string& path, const std::string& what)
    : named_(what + " '" + ValidUtf8(path) + "'") {
    const auto cannotRead = [&] { return InputError("cannot read " + named_ + ": " + Reason(GetLastError())); };
    if (ValidUtf8(path) != path) throw InputError("the path of " + named_ + " is not valid UTF-8");
    // Narrow file functions take the ANSI code page, so any other character in a path would be lost.
    const std::wstring widePath = tools::Widen(path);

    // Backup semantics let a directory open too, so that it can be told apart from a missing
    // file; devices and pipes open without waiting, and their type gives them away.
    const HANDLE handle =
        CreateFileW(widePath.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (handle == INVALID_HANDLE_VALUE) throw cannotRead();
    handle_ = reinterpret_cast<std::intptr_t>(handle);
    try {
        if (GetFileType(handle) != FILE_TYPE_DISK) {
            throw InputError(named_ + " is not a regular file (a device or a pipe); give the path of a file");
        }
        // Not GetFileInformationByHandle: it asks for the volume's serial number too, which Wine
        // finds through its mount manager, 1 to 15 ms for each file opened.
        FILE_BASIC_INFO information{};
        if (!GetFileInformationByHandleEx(handle, FileBasicInfo, &information, sizeof information)) throw cannotRead();
        if (information.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            throw InputError(named_ + " is a directory; give the path of a file");
        }
        LARGE_INTEGER size{};
        if (!GetFileSizeEx(handle, &size)) throw cannotRead();
        size_ = static_cast<std::uint64_t>(size.QuadPart);
    } catch (...) {
        CloseHandle(handle);
        throw;
    }
}

RegularFile::~RegularFile() { CloseHandle(Handle(handle_)); }

std::size_t RegularFile::Read(char* buffer, std::size_t size) {
    DWORD got = 0;
    // ReadFile takes a 32-bit count.
    const auto asked = static_cast<DWORD>(size > (1u << 30) ? (1u << 30) : size);
    if (!ReadFile(Handle(handle_), buffer, asked, &got, nullptr)) {
        throw InputError("cannot read " + named_ + ": " + Reason(GetLastError()));
    }
    return got;
}

void RegularFile::Seek(std::uint64_t offset) {
    LARGE_INTEGER start{};
    start.QuadPart = static_cast<LONGLONG>(offset);
    if (!SetFilePointerEx(Handle(handle_), start, nullptr, FILE_BEGIN)) {
        throw InputError("cannot read " + named_ + " again: " + Reason(GetLastError()));
    }
}

}  // namespace tolm::zgxhost
