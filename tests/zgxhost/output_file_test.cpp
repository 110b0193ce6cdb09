// Files that zgxhost writes for the person running it: any Unicode name opens, under Wine too,
// and a path that cannot be written says why.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "tools/zgxhost/system/output_file.h"

namespace {

namespace fs = std::filesystem;

std::string Utf8(const fs::path& path) {
    const std::u8string text = path.u8string();
    return {text.begin(), text.end()};
}

class OutputFileTest : public testing::Test {
protected:
    // A folder of its own: other builds may run this test at the same time.
    void SetUp() override {
        folder_ = fs::temp_directory_path() / ("zgxhost-output-file-" + std::to_string(std::random_device{}()));
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }

    fs::path folder_;
};

TEST_F(OutputFileTest, WritesTheWholeTextAtAUnicodeName) {
    const std::string name = "bild-\xC3\xBC-\xE2\x82\xAC-\xE6\x97\xA5\xE6\x9C\xAC.svg";  // bild-ü-€-日本.svg
    const std::string contents = "<svg/>\n";
    ASSERT_EQ(tolm::zgxhost::WriteOutputFile(Utf8(folder_) + "/" + name, contents), "");

    // Read back by listing the folder: the name on disk must be exactly the one asked for.
    std::vector<fs::path> entries(fs::directory_iterator(folder_), fs::directory_iterator{});
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(Utf8(entries[0].filename()), name);
    std::ifstream file(entries[0], std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}), contents);
}

TEST_F(OutputFileTest, SaysWhyAPathInAMissingFolderCannotBeWritten) {
    const std::string reason = tolm::zgxhost::WriteOutputFile(Utf8(folder_ / "missing" / "picture.svg"), "x");
    EXPECT_NE(reason, "");
    EXPECT_FALSE(fs::exists(folder_ / "missing"));
}

}  // namespace
