// What the reader makes of sound OBJ text; every refusal is in the end-to-end table of
// mesh_test.py, with its message.
#include "tools/zgxhost/mesh/obj_reader.h"

#include <gtest/gtest.h>

namespace tolm::zgxhost {
namespace {

using Numbers = std::vector<std::uint32_t>;

// The count is taken where the face stands: -1 is index 2 in the first face, 3 in the second and 4
// in the third. Positive indices start at 1, so 1 becomes 0. In the third face -4 and 2 both give
// index 1, and the repeated corner is kept.
TEST(ObjReader, NegativeIndicesCountBackFromTheLastVertexBeforeTheFace) {
    const ObjFile file = ReadObj(
        "v 0 0 0\nv 1 0 0\nv 0 1 0\nf -3 -2 -1\n"
        "v 5 5 5\nf -1 -3 1\n"
        "v 6 6 6\nf -4/-1 -1//-1 2/1/1\n",
        "test.obj");
    ASSERT_EQ(file.groups.size(), 1u);
    EXPECT_EQ(file.groups[0].faces.corners, (Numbers{0, 1, 2, 3, 1, 0, 1, 4, 1}));
    EXPECT_EQ(file.groups[0].faces.cornerCounts, (Numbers{3, 3, 3}));
    EXPECT_EQ(file.groups[0].faces.lines, (Numbers{4, 6, 8}));
}

// The faces before any group line go to a group with an empty name. Runs of spaces in a name
// become one, and the second "two names" stays a group of its own, not merged with the first.
TEST(ObjReader, EveryGroupOrObjectLineStartsAGroupAndOnlyGroupsWithFacesStay) {
    const ObjFile file = ReadObj(
        "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n"
        "g empty\n"
        "g two  names\nf 1 2 3\nf 3 2 1\n"
        "o the object\nf 1 2 3\n"
        "g two names\nf 2 3 1\n",
        "test.obj");
    ASSERT_EQ(file.groups.size(), 4u);
    EXPECT_EQ(file.groups[0].name, "");
    EXPECT_EQ(file.groups[1].name, "two names");
    EXPECT_EQ(file.groups[1].faces.cornerCounts.size(), 2u);
    EXPECT_EQ(file.groups[2].name, "the object");
    EXPECT_EQ(file.groups[3].name, "two names");
    EXPECT_EQ(file.groups[3].faces.lines, (Numbers{12}));
}

TEST(ObjReader, TakesTheWaysThatWritersEndLinesSpaceWordsAndWriteNumbers) {
    const ObjFile file = ReadObj(
        "# made by hand\r\nv +1.5 -2e1 .25 1.0\r\n\tv 1E-50  3.  0  0x7 # a comment\r"
        "v 0 0 1 0.5 0.5 0.5\nvt 0 0\nvn 0 0 1\nf +1/1/1 2/1 3//1 # the face",
        "test.obj");
    ASSERT_EQ(file.positions.size(), 3u);
    EXPECT_EQ(file.positions[0], (Position{1.5f, -20.0f, 0.25f}));
    EXPECT_EQ(file.positions[1], (Position{0.0f, 3.0f, 0.0f}))
        << "1E-50 rounds to zero; values after the third are not read";
    EXPECT_EQ(file.positions[2], (Position{0.0f, 0.0f, 1.0f}));
    ASSERT_EQ(file.groups.size(), 1u);
    EXPECT_EQ(file.groups[0].faces.corners, (Numbers{0, 1, 2}));
    EXPECT_EQ(file.groups[0].faces.lines, (Numbers{7}));
}

// 0xE9 opens a three-byte sequence in UTF-8, but a line end follows. The byte alone becomes U+FFFD
// (EF BF BD), and the face on the next line is still read.
TEST(ObjReader, NamesThatAreNotUtf8GetReplacementCharacters) {
    const ObjFile file = ReadObj("v 0 0 0\nv 1 0 0\nv 0 1 0\ng caf\xE9\nf 1 2 3\n", "test.obj");
    ASSERT_EQ(file.groups.size(), 1u);
    EXPECT_EQ(file.groups[0].name, "caf\xEF\xBF\xBD");
}

}  // namespace
}  // namespace tolm::zgxhost
