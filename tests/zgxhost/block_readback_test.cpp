// The read-back checks on a small picture: the built-in cube's twelve triangles, as a module
// that copies faithfully would hand them back, then with one corner or one triangle wrong.
#include "tools/zgxhost/session/block_readback.h"

#include <gtest/gtest.h>

#include <cstring>

namespace tolm::zgxhost {
namespace {

class BlockReadback : public testing::Test {
protected:
    BlockReadback() {
        for (const MeshGroupData& group : cube_.groups) {
            for (const std::uint32_t index : group.indices) {
                VertexEntry entry;
                std::memcpy(&entry, cube_.positions[index].data(), sizeof entry);
                entries_.push_back(entry);
            }
        }
    }

    const Mesh cube_ = BuiltInCube();
    std::vector<VertexEntry> entries_;
};

TEST_F(BlockReadback, AFaithfulCopyMatchesAndCoversTheFacesOnce) {
    ASSERT_EQ(entries_.size(), 36u);
    EXPECT_EQ(FirstMismatch(cube_, entries_), "");
    EXPECT_DOUBLE_EQ(FaceArea(cube_), 6.0);
    EXPECT_DOUBLE_EQ(AreaCovered(cube_, entries_), 6.0);
}

TEST_F(BlockReadback, NamesTheFirstWrongCornerWithItsGroupAndTheFacesLine) {
    entries_[16].words[1] ^= 1;  // triangle 5, corner 1: the third face of "sides", on line 13
    EXPECT_EQ(FirstMismatch(cube_, entries_).substr(0, 56), "triangle 5, corner 1, of group 'sides' (the face on line");
    EXPECT_NE(FirstMismatch(cube_, entries_).find("line 13): the module gave ("), std::string::npos)
        << FirstMismatch(cube_, entries_);
}

TEST_F(BlockReadback, ATriangleWithACornerCopiedTwiceCoversLess) {
    entries_[1] = entries_[0];
    EXPECT_DOUBLE_EQ(AreaCovered(cube_, entries_), 5.5);
}

TEST_F(BlockReadback, SaysSoWhenTheCountDiffers) {
    entries_.pop_back();
    EXPECT_EQ(FirstMismatch(cube_, entries_), "35 entries for 12 triangles");
}

}  // namespace
}  // namespace tolm::zgxhost
