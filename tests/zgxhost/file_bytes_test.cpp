// Reading a whole file by a UTF-8 path: on Windows through wide-character calls, so that a name
// outside the ANSI code page opens.
#include "tools/zgxhost/system/file_bytes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tools/zgxhost/failure/failure.h"

namespace tolm::zgxhost {
namespace {

namespace fs = std::filesystem;

class ReadRegularFileTest : public testing::Test {
protected:
    void SetUp() override {
        // The test's name keeps the folders of these tests apart, so they can run side by side.
        folder_ = fs::temp_directory_path() /
                  ("zgxhost-file-bytes-" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
        // Clears what a run that ended before TearDown may have left.
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }

    // The path as UTF-8 text, as the command line hands it over.
    static std::string Utf8(const fs::path& path) {
        // u8string gives char8_t units, which std::string does not take directly, so they are
        // copied over unchanged.
        const std::u8string text = path.u8string();
        return {text.begin(), text.end()};
    }

    // Catches InputError alone: another exception fails the test, and a successful read gives "no
    // error", which matches no expected message.
    std::string ErrorFor(const fs::path& path) {
        try {
            ReadRegularFile(Utf8(path), "mesh file");
        } catch (const InputError& error) {
            return error.what();
        }
        return "no error";
    }

    fs::path folder_;
};

TEST_F(ReadRegularFileTest, ReadsEveryByteOfAFileWhoseNameIsNotAscii) {
    // U+1F600 does not fit in 16 bits, so in UTF-16 this name needs a surrogate pair.
    const fs::path path = folder_ / fs::path(u8"m\u00e9sh \u03a3\u4e2d\U0001F600.obj");
    // The length is explicit because a C string would end at the zero byte, after 9 of the 16
    // bytes. A Windows text-mode read would alter the CR LF and stop at 0x1A.
    const std::string bytes("v 1 2 3\r\n\0\xFF\x1A end", 16);
    std::ofstream(path, std::ios::binary) << bytes;
    EXPECT_EQ(ReadRegularFile(Utf8(path), "mesh file"), bytes);
}

TEST_F(ReadRegularFileTest, NamesAMissingFileADirectoryAndThePath) {
    const fs::path missing = folder_ / fs::path(u8"n\u00e9ant.obj");
    EXPECT_EQ(ErrorFor(missing), "cannot read mesh file '" + Utf8(missing) + "': No such file or directory");
    EXPECT_EQ(ErrorFor(folder_), "mesh file '" + Utf8(folder_) + "' is a directory; give the path of a file");
}

TEST_F(ReadRegularFileTest, ReadsAnEmptyFile) {
    const fs::path path = folder_ / "empty.obj";
    std::ofstream(path, std::ios::binary).flush();
    EXPECT_EQ(ReadRegularFile(Utf8(path), "mesh file"), "");
}

}  // namespace
}  // namespace tolm::zgxhost
