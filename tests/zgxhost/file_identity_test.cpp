// Whether two paths name one file, as the check that an output would not overwrite an input
// asks: spellings, links and files not made yet, and (natively) two file systems whose roots
// share an inode number. And a file's stamp, as a reading in passes takes it to tell a file
// written in between.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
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

struct Change {
    std::string what;
    std::function<void(const fs::path& file)> make;
    bool seen;
};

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

TEST_F(FileIdentityTest, AStampTellsAFileWrittenOrReplacedInBetween) {
    const auto writeTime = [](const fs::path& file, int second) {
        fs::last_write_time(file, fs::file_time_type(std::chrono::seconds(1700000000 + second)));
    };
    const std::vector<Change> changes{
        {"nothing done", [](const fs::path&) {}, false},
        {"read", [](const fs::path& file) { std::ifstream(file).get(); }, false},
        {"grown", [](const fs::path& file) { std::ofstream(file, std::ios::app) << "v 1 0 0\n"; }, true},
        {"written over at its size, a second later",
         [&](const fs::path& file) {
             std::ofstream(file) << "v 9 9 9\n";
             writeTime(file, 1);
         },
         true},
        {"replaced by another file of its size and time",
         [&](const fs::path& file) {
             const fs::path other = file.parent_path() / "replacement.obj";
             std::ofstream(other) << "v 9 9 9\n";
             writeTime(other, 0);
             fs::rename(other, file);
         },
         true},
    };
    for (const Change& change : changes) {
        const fs::path file = folder_ / "stamped.obj";
        std::ofstream(file) << "v 0 0 0\n";
        writeTime(file, 0);
        const std::optional<tolm::zgxhost::FileStamp> before = tolm::zgxhost::StampOf(Utf8(file));
        ASSERT_TRUE(before) << change.what;
        change.make(file);
        EXPECT_EQ(tolm::zgxhost::StampOf(Utf8(file)) != before, change.seen) << change.what;
        fs::remove(file);
    }
    EXPECT_FALSE(tolm::zgxhost::StampOf(At("picture.svg"))) << "a path to no file";
}

}  // namespace
