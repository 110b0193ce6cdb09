/*
 * Maps one ChannelWords into parent and child through a file that both open by name, using Win32
 * file mappings. Make opens the temporary file, lets MapFile size and map it, and marks the object
 * as owner; Open checks the file's size first and maps it without owning it. The file handle is
 * closed as soon as the mapping has been tried, so an object holds just a view and a mapping
 * handle until its destructor.
 */
#include <windows.h>

#include <new>

#include "tools/wide_text/wide_text.h"
#include "tools/zgxhost/child/child_channel.h"
#include "tools/zgxhost/child/temporary_file.h"
#include "tools/zgxhost/failure/failure.h"

namespace tolm::zgxhost {
namespace {

std::string WindowsError(DWORD error) { return " (Windows error " + std::to_string(error) + ")"; }

// Maps the file's first bytes; the mapping outlives the file's handle.
HANDLE MapFile(HANDLE file, const std::string& path, ChannelWords*& words) {
    // A writable mapping larger than its file extends the file to that size, so Make needs no
    // sizing step of its own. The error is read before CloseHandle, which may replace it.
    HANDLE mapping = CreateFileMappingW(file, nullptr, PAGE_READWRITE, 0, sizeof(ChannelWords), nullptr);
    const DWORD error = GetLastError();
    CloseHandle(file);
    if (mapping == nullptr) throw ToolError("cannot map the child's channel '" + path + "'" + WindowsError(error));
    void* at = MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, sizeof(ChannelWords));
    if (at == nullptr) {
        const DWORD viewError = GetLastError();
        CloseHandle(mapping);
        throw ToolError("cannot map the child's channel '" + path + "'" + WindowsError(viewError));
    }
    words = static_cast<ChannelWords*>(at);
    return mapping;
}

// Failure comes back as INVALID_HANDLE_VALUE, not null, and the callers test for that. Sharing
// read, write and delete keeps one side's open handle from blocking the other side's.
HANDLE OpenShared(const std::string& path, DWORD disposition) {
    return CreateFileW(tools::Widen(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, disposition,
                       FILE_ATTRIBUTE_TEMPORARY, nullptr);
}

}  // namespace

ChildChannel ChildChannel::Make() {
    const std::string path = TemporaryFilePath("for the child process's channel");
    HANDLE file = OpenShared(path, OPEN_EXISTING);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        DeleteFileW(tools::Widen(path).c_str());
        throw ToolError("cannot open the child's channel '" + path + "'" + WindowsError(error));
    }
    ChannelWords* words = nullptr;
    HANDLE mapping = nullptr;
    try {
        mapping = MapFile(file, path, words);
    } catch (...) {
        DeleteFileW(tools::Widen(path).c_str());
        throw;
    }
    new (words) ChannelWords{};
    return {path, words, true, reinterpret_cast<std::intptr_t>(mapping)};
}

ChildChannel ChildChannel::Open(const std::string& path) {
    HANDLE file = OpenShared(path, OPEN_EXISTING);
    if (file == INVALID_HANDLE_VALUE) {
        throw ToolError("cannot open the child's channel '" + path + "'" + WindowsError(GetLastError()));
    }
    LARGE_INTEGER size{};
    // Without this check MapFile would silently grow a short file, and the child would work on
    // zeros instead of reporting it.
    if (!GetFileSizeEx(file, &size) || size.QuadPart < static_cast<LONGLONG>(sizeof(ChannelWords))) {
        CloseHandle(file);
        throw ToolError("the child's channel '" + path + "' is too short");
    }
    ChannelWords* words = nullptr;
    HANDLE mapping = MapFile(file, path, words);
    return {path, words, false, reinterpret_cast<std::intptr_t>(mapping)};
}

ChildChannel::ChildChannel(std::string path, ChannelWords* words, bool owner, std::intptr_t handle)
    : path_(std::move(path)), words_(words), owner_(owner), handle_(handle) {}

ChildChannel::ChildChannel(ChildChannel&& other) noexcept
    : path_(std::move(other.path_)), words_(other.words_), owner_(other.owner_), handle_(other.handle_) {
    other.words_ = nullptr;
    other.owner_ = false;
    other.handle_ = 0;
}

ChildChannel::~ChildChannel() {
    // The view and the mapping handle go before the file, because DeleteFileW can fail on a file
    // that is still mapped.
    if (words_ != nullptr) UnmapViewOfFile(words_);
    if (handle_ != 0) CloseHandle(reinterpret_cast<HANDLE>(handle_));
    if (owner_) DeleteFileW(tools::Widen(path_).c_str());
}

}  // namespace tolm::zgxhost
