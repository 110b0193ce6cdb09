#include <windows.h>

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
std::optional<Facts> FactsOf(const std::string& path) {
    const HANDLE handle =
        CreateFileW(tools::Widen(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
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
    if (a.has_value() != b.has_value()) return false;
    std::error_code ignored;
    const auto absolute = [&](const std::string& path) {
        return std::filesystem::absolute(tools::Widen(path), ignored).lexically_normal().wstring();
    };
    return CompareStringOrdinal(absolute(first).c_str(), -1, absolute(second).c_str(), -1, TRUE) == CSTR_EQUAL;
}

std::optional<std::string> NotARegularFile(const std::string& path) {
    const std::optional<Facts> facts = FactsOf(path);
    if (!facts) return std::nullopt;
    if (facts->type != FILE_TYPE_DISK) return "is not a regular file (a device or a pipe)";
    if (facts->information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return "is a directory";
    return std::nullopt;
}

std::optional<FileStamp> StampOf(const std::string& path) {
    const std::optional<Facts> facts = FactsOf(path);
    if (!facts) return std::nullopt;
    const BY_HANDLE_FILE_INFORMATION& information = facts->information;
    const auto join = [](DWORD high, DWORD low) { return (static_cast<std::uint64_t>(high) << 32) | low; };
    return FileStamp{join(information.nFileIndexHigh, information.nFileIndexLow),
                     join(information.nFileSizeHigh, information.nFileSizeLow),
                     static_cast<std::int64_t>(
                         join(information.ftLastWriteTime.dwHighDateTime, information.ftLastWriteTime.dwLowDateTime))};
}

}  // namespace tolm::zgxhost
