#include <windows.h>
// After windows.h, which winternl.h needs.
#include <winternl.h>

#include <filesystem>

#include "tools/wide_text/wide_text.h"
#include "tools/zgxhost/system/file_identity.h"

namespace tolm::zgxhost {
namespace {

struct Facts {
    DWORD type = FILE_TYPE_UNKNOWN;
    BY_HANDLE_FILE_INFORMATION information{};
};

// Opened for no access at all, which neither reads nor waits; backup semantics let a
// directory open too.
HANDLE OpenToLookAt(const std::string& path) {
    return CreateFileW(tools::Widen(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

std::optional<Facts> FactsOf(const std::string& path) {
    const HANDLE handle = OpenToLookAt(path);
    if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
    Facts facts;
    facts.type = GetFileType(handle);
    const bool known = GetFileInformationByHandle(handle, &facts.information) != 0;
    CloseHandle(handle);
    if (!known && facts.type == FILE_TYPE_DISK) return std::nullopt;
    return facts;
}

}  // namespace

bool SameFile(const std::string& first, const std::string& second) {
    const std::optional<Facts> a = FactsOf(first);
    const std::optional<Facts> b = FactsOf(second);
    if (a && b) {
        return a->information.dwVolumeSerialNumber == b->information.dwVolumeSerialNumber &&
               a->information.nFileIndexHigh == b->information.nFileIndexHigh &&
               a->information.nFileIndexLow == b->information.nFileIndexLow;
    }
    // Only one path yielded facts, so the two are not taken for one file.
    if (a.has_value() != b.has_value()) return false;
    std::error_code ignored;
    const auto absolute = [&](const std::string& path) {
        return std::filesystem::absolute(tools::Widen(path), ignored).lexically_normal().wstring();
    };
    // TRUE ignores letter case, so "C:\Out\a.svg" equals "c:\out\A.SVG"; -1 marks both strings as
    // null-terminated.
    return CompareStringOrdinal(absolute(first).c_str(), -1, absolute(second).c_str(), -1, TRUE) == CSTR_EQUAL;
}

std::optional<std::string> NotARegularFile(const std::string& path) {
    const std::optional<Facts> facts = FactsOf(path);
    if (!facts) return std::nullopt;
    // Tested before the attributes, which may still be zero for a device and would then pass for a
    // regular file.
    if (facts->type != FILE_TYPE_DISK) return "is not a regular file (a device or a pipe)";
    if (facts->information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return "is a directory";
    return std::nullopt;
}

// The same index, size and write time as GetFileInformationByHandle gives, without the
// volume's serial number that it asks for too: Wine finds that through its mount manager, 1 to
// 15 ms, and a replay stamps its recording at each pass, in both of its processes.
std::optional<FileStamp> StampOf(const std::string& path) {
    const HANDLE handle = OpenToLookAt(path);
    if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
    const DWORD type = GetFileType(handle);
    IO_STATUS_BLOCK status{};
    FILE_INTERNAL_INFORMATION index{};
    FILE_BASIC_INFO basic{};
    FILE_STANDARD_INFO standard{};
    const bool known =
        NT_SUCCESS(NtQueryInformationFile(handle, &status, &index, sizeof index, FileInternalInformation)) &&
        GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic) &&
        GetFileInformationByHandleEx(handle, FileStandardInfo, &standard, sizeof standard);
    CloseHandle(handle);
    // A device or a pipe that tells nothing is stamped as nothing, the same each time.
    if (!known) return type == FILE_TYPE_DISK ? std::nullopt : std::optional<FileStamp>(FileStamp{});
    return FileStamp{static_cast<std::uint64_t>(index.IndexNumber.QuadPart),
                     static_cast<std::uint64_t>(standard.EndOfFile.QuadPart),
                     static_cast<std::int64_t>(basic.LastWriteTime.QuadPart)};
}

}  // namespace tolm::zgxhost
