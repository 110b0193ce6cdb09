// A mesh file read in pieces reads as the same text read whole: lines that straddle a piece's
// end, a CR LF split between two pieces, a line longer than a piece, and the line numbers of
// an error after them.
#include "tools/zgxhost/mesh/obj_text.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tools/zgxhost/failure/failure.h"
#include "tools/zgxhost/mesh/obj_reader.h"

namespace tolm::zgxhost {
namespace {

namespace fs = std::filesystem;

// The reader's pieces are 1 MB; the text below puts line ends around that mark.
constexpr std::size_t kPiece = std::size_t{1} << 20;

// Comment lines up to `at`, padded so that the text ends exactly there.
void PadTo(std::string& text, std::size_t at, const std::string& end) {
    while (text.size() + 100 + end.size() < at) text += "# " + std::string(96, 'x') + end;
    text += "#" + std::string(at - text.size() - end.size() - 1, 'y') + end;
}

class PiecesOfAFile : public testing::Test {
protected:
    void SetUp() override {
        path_ = fs::temp_directory_path() /
                ("zgxhost-obj-text-" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
    }
    void TearDown() override { fs::remove(path_); }

    std::string Write(const std::string& text) {
        std::ofstream(path_, std::ios::binary) << text;
        const std::u8string name = path_.u8string();
        return {name.begin(), name.end()};
    }

    fs::path path_;
};

TEST_F(PiecesOfAFile, ReadAsTheWholeText) {
    std::string text = "v 0 0 0\r\nv 1 0 0\rv 0 1 0\n";
    PadTo(text, kPiece, "\r");  // the first piece ends between a CR and its LF
    text += "\nv 1 1 0\r\nf 1 2 3\r\n";
    // A line longer than a piece.
    text += "#" + std::string(kPiece + kPiece / 2, 'z');
    text += "\rg after\nf -1 -2 -3\n";
    PadTo(text, 3 * kPiece + 7, "\r");  // lines ended by lone CRs
    text += "f 4 3 2";                  // and a last line without an end

    FileObjText file(Write(text));
    const ObjFile pieces = ReadObj(file, "pieces.obj");
    const ObjFile whole = ReadObj(text, "pieces.obj");
    EXPECT_EQ(pieces.positions, whole.positions);
    ASSERT_EQ(pieces.groups.size(), whole.groups.size());
    ASSERT_EQ(whole.groups.size(), 2u);
    for (std::size_t g = 0; g < whole.groups.size(); ++g) {
        EXPECT_EQ(pieces.groups[g].faces.corners, whole.groups[g].faces.corners);
        EXPECT_EQ(pieces.groups[g].faces.cornerCounts, whole.groups[g].faces.cornerCounts);
        EXPECT_EQ(pieces.groups[g].faces.lines, whole.groups[g].faces.lines);
    }
    EXPECT_EQ(whole.groups[1].faces.cornerCounts, (std::vector<std::uint32_t>{3, 3}));
}

TEST_F(PiecesOfAFile, NameTheLineOfAnErrorAsTheWholeTextDoes) {
    std::string text = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";
    PadTo(text, kPiece + 1, "\r\n");
    text += "f 1 2 7\n";
    const auto error = [&](ObjText&& source) {
        try {
            ReadObj(source, "error.obj");
        } catch (const InputError& failure) {
            return std::string(failure.what());
        }
        return std::string("no error");
    };
    const std::string expected = error(MemoryObjText(text));
    EXPECT_NE(expected.find("vertex index '7' is out of range"), std::string::npos) << expected;
    EXPECT_EQ(error(FileObjText(Write(text))), expected);
}

}  // namespace
}  // namespace tolm::zgxhost
