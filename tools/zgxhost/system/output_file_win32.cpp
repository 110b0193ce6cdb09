/*
 * Replaces a file as a whole: the contents go to a temporary file beside the target, are flushed,
 * and only then renamed over it, so a failed write leaves the old target in place. The steps run
 * in that order, and a failure in one is read from the thread's last error and put into words
 * before the temporary's destructor makes further system calls. A directory at the path is refused
 * before anything is created.
 */
#include <windows.h>

#include "tools/wide_text/wide_text.h"
#include "tools/zgxhost/system/output_file.h"

namespace tolm::zgxhost {
namespace {

// The system's own words for the error, which the C runtime's errno would blur ("Invalid
// argument" for a full disk).
std::string SystemReason(DWORD error) {
    wchar_t* text = nullptr;
    const DWORD length =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    // FormatMessageW allocates the text itself; when it fails the length is 0 and text stays null,
    // which LocalFree accepts.
    std::wstring words = length > 0 ? std::wstring(text, length) : std::wstring();
    LocalFree(text);
    while (!words.empty() && (words.back() == L'\n' || words.back() == L'\r' || words.back() == L'.')) words.pop_back();
    const std::string number = "Windows error " + std::to_string(error);
    return words.empty() ? number : tools::Narrow(words) + " (" + number + ")";
}

class TemporaryBeside {
public:
    explicit TemporaryBeside(const std::wstring& target) {
        // Unique among the processes that may write beside the same target at once.
        static LONG made = 0;
        path_ = target + L".zgxhost-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                std::to_wstring(InterlockedIncrement(&made));
        handle_ = CreateFileW(path_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    }
    ~TemporaryBeside() {
        if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
        if (!renamed_) DeleteFileW(path_.c_str());
    }
    TemporaryBeside(const TemporaryBeside&) = delete;
    TemporaryBeside& operator=(const TemporaryBeside&) = delete;

    bool Made() const { return handle_ != INVALID_HANDLE_VALUE; }
    bool Write(std::string_view contents) {
        for (std::size_t done = 0; done < contents.size();) {
            // WriteFile takes a 32-bit count, so the contents go out in pieces of at most 1 MiB:
            // 2.5 MiB needs three calls, empty contents none.
            const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(contents.size() - done, 1 << 20));
            DWORD written = 0;
            if (!WriteFile(handle_, contents.data() + done, chunk, &written, nullptr)) return false;
            done += written;
        }
        return FlushFileBuffers(handle_) != 0;
    }
    bool RenameOver(const std::wstring& target) {
        // The file was opened without sharing, so its handle must be closed before the rename can
        // open it by path. Clearing handle_ first keeps the destructor from closing it twice;
        // renamed_ stays false on failure, so the destructor deletes the temporary.
        const HANDLE handle = handle_;
        handle_ = INVALID_HANDLE_VALUE;
        if (!CloseHandle(handle) ||
            !MoveFileExW(path_.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
            return false;
        }
        renamed_ = true;
        return true;
    }

private:
    std::wstring path_;
    HANDLE handle_ = INVALID_HANDLE_VALUE;
    bool renamed_ = false;
};

}  // namespace

std::string WriteOutputFile(const std::string& utf8Path, std::string_view contents) {
    const std::wstring target = tools::Widen(utf8Path);
    const DWORD attributes = GetFileAttributesW(target.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) return "it is a directory";
    TemporaryBeside temporary(target);
    if (!temporary.Made() || !temporary.Write(contents) || !temporary.RenameOver(target)) {
        return SystemReason(GetLastError());
    }
    return {};
}

}  // namespace tolm::zgxhost
