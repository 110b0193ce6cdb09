// Whether two paths name one file, as the check that an output would not overwrite an input
// asks: spellings, links and files not made yet, and (natively) two file systems whose roots
// share an inode number.
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tools/zgxhost/system/file_identity.h"

namespace {

namespace fs = std::filesystem;

std::string Utf8(const fs::path& path) {
    const std::u8string text = path.u8string();
    return {text.begin(), text.end()};
}

struct PathPair {
    std::string what, first, second;
    bool same;
};

class FileIdentityTest : public testing::Test {
protected:
    // A folder of its own: other builds may run this test at the same time.
    void SetUp() override {
        folder_ = fs::temp_directory_path() / ("zgxhost-file-identity-" + std::to_string(std::random_device{}()));
        fs::create_directories(folder_ / "sub");
        for (const char* name : {"mesh.obj", "other.obj"}) std::ofstream(folder_ / name) << "v 0 0 0\n";
    }
    void TearDown() override { fs::remove_all(folder_); }

    std::string At(const std::string& relative) const { return Utf8(folder_) + "/" + relative; }

    fs::path folder_;
};

TEST_F(FileIdentityTest, TellsWhetherTwoPathsNameOneFile) {
    fs::create_hard_link(folder_ / "mesh.obj", folder_ / "hard-link.obj");
    std::vector<PathPair> pairs{
        {"one path", At("mesh.obj"), At("mesh.obj"), true},
        {"spelt through . and ..", At("mesh.obj"), At("sub/.././mesh.obj"), true},
        {"a hard link", At("mesh.obj"), At("hard-link.obj"), true},
        {"two files", At("mesh.obj"), At("other.obj"), false},
        {"a file and a path to no file", At("mesh.obj"), At("picture.svg"), false},
        {"one path to no file, spelt twice", At("picture.svg"), At("sub/../picture.svg"), true},
        {"two paths to no file", At("picture.svg"), At("other.svg"), false},
    };
#if !defined(_WIN32)
    fs::create_symlink(folder_ / "mesh.obj", folder_ / "symbolic-link.obj");
    pairs.push_back({"a symbolic link", At("mesh.obj"), At("symbolic-link.obj"), true});
    // Both roots are inode 1, on devices of their own.
    pairs.push_back({"two file systems' roots", "/proc", "/sys", false});
#endif
    for (const PathPair& pair : pairs) {
        EXPECT_EQ(tolm::zgxhost::SameFile(pair.first, pair.second), pair.same) << pair.what;
    }
}

}  // namespace
