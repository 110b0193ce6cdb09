// A file that zgxhost opens is not handed down to the processes it starts meanwhile: a replay
// process started while the facts file was being written held it open, and naming the file
// then failed with a sharing violation.
#include <windows.h>
#include <io.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "tools/zgxhost/system/platform_io.h"

namespace {

TEST(OpenFile, IsNotInheritedByChildProcesses) {
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("zgxhost-open-file-" + std::to_string(GetCurrentProcessId()));
    for (const char* mode : {"wb", "rb", "ab"}) {
        SCOPED_TRACE(mode);
        std::FILE* file = tolm::zgxhost::OpenFile(path.string(), mode);
        ASSERT_NE(file, nullptr);
        DWORD flags = 0;
        ASSERT_TRUE(GetHandleInformation(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file))), &flags));
        EXPECT_EQ(flags & HANDLE_FLAG_INHERIT, 0u);
        std::fclose(file);
    }
    std::filesystem::remove(path);
}

}  // namespace
