// A temporary file removed on Windows goes with the last handle on it, which the removing
// process keeps until its end: once that process has ended and the reader beside it has
// closed the file, nothing of it is left.
#include <windows.h>

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "tools/wide_text/wide_text.h"
#include "tools/zgxhost/child/temporary_file.h"

namespace {

using tolm::tools::Widen;
using tolm::zgxhost::RemoveTemporaryFile;
using tolm::zgxhost::TemporaryFilePath;

constexpr const char* kRemoveVariable = "ZGXHOST_TEST_REMOVE";

bool Exists(const std::string& path) { return GetFileAttributesW(Widen(path).c_str()) != INVALID_FILE_ATTRIBUTES; }

// A reader's handle, as the replay's parent keeps on an outcome while its process ends.
HANDLE OpenReader(const std::string& path) {
    return CreateFileW(Widen(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Runs in the process that the next test starts: removes the file that it names, and ends.
TEST(RemoveTemporaryFile, InTheChild) {
    const char* path = std::getenv(kRemoveVariable);
    if (path == nullptr) GTEST_SKIP() << "run by GoneOnceTheRemovingProcessEnds";
    RemoveTemporaryFile(path);
}

TEST(RemoveTemporaryFile, GoneOnceTheRemovingProcessEnds) {
    const std::string path = TemporaryFilePath("for a removal test");
    const HANDLE reader = OpenReader(path);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(SetEnvironmentVariableA(kRemoveVariable, path.c_str()));
    wchar_t program[MAX_PATH + 1];
    ASSERT_NE(GetModuleFileNameW(nullptr, program, MAX_PATH + 1), 0u);
    std::wstring commandLine = L"\"" + std::wstring(program) + L"\" --gtest_filter=RemoveTemporaryFile.InTheChild";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION child{};
    const bool started =
        CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &child);
    SetEnvironmentVariableA(kRemoveVariable, nullptr);
    ASSERT_TRUE(started);
    WaitForSingleObject(child.hProcess, INFINITE);
    DWORD status = 1;
    GetExitCodeProcess(child.hProcess, &status);
    CloseHandle(child.hThread);
    CloseHandle(child.hProcess);
    EXPECT_EQ(status, 0u);
    CloseHandle(reader);
    EXPECT_FALSE(Exists(path));
}

}  // namespace
