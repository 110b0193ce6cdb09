// A build's block data against a recording that kept it as page digests: the first differing
// triangle named with both sides' bytes, the recorded ones gathered again from the mesh, across
// groups and page boundaries; the page named when the mesh does not give the recorded page.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "host/page_digest.h"
#include "tools/zgxhost/replay/digest_comparison.h"

namespace tolm::zgxhost {
namespace {

using recording::kDigestPageBytes;

// Two groups with triangles and an empty one between them: 200 triangles over vertices 24
// bytes apart, then 200 over packed vertices. Their block data is 400 × 36 bytes: four pages,
// the last one short, and triangle 113 spans the first two.
struct Mesh {
    static constexpr std::uint32_t kTriangles = 200;

    Mesh() : wide(24 * 120), packed(12 * 90), wideIndices(3 * kTriangles), packedIndices(3 * kTriangles) {
        for (std::size_t i = 0; i < wide.size(); ++i) wide[i] = static_cast<std::uint8_t>(i * 7 + 1);
        for (std::size_t i = 0; i < packed.size(); ++i) packed[i] = static_cast<std::uint8_t>(i * 13 + 5);
        for (std::uint32_t j = 0; j < 3 * kTriangles; ++j) {
            wideIndices[j] = (j * 37) % 120;
            packedIndices[j] = (j * 11) % 90;
        }
        groups[0] = Group(24, wide, wideIndices);
        groups[1] = Group(12, packed, packedIndices);
        groups[1].triangles = 0;
        groups[2] = Group(12, packed, packedIndices);
        source.groupCount = 3;
        source.groups = groups;
    }
    MeshGroup Group(std::uint32_t stride, const std::vector<std::uint8_t>& vertices,
                    const std::vector<std::uint32_t>& indices) {
        MeshGroup group{};
        group.stride = stride;
        group.triangles = kTriangles;
        group.vertices = vertices.data();
        group.indices = indices.data();
        return group;
    }
    // What the build gathers: each index's vertex's leading 12 bytes, group after group.
    std::vector<std::uint8_t> BlockData() const {
        std::vector<std::uint8_t> data;
        for (const MeshGroup& group : groups) {
            for (std::uint32_t j = 0; j < 3 * group.triangles; ++j) {
                const std::uint8_t* vertex = group.vertices + group.indices[j] * group.stride;
                data.insert(data.end(), vertex, vertex + 12);
            }
        }
        return data;
    }

    std::vector<std::uint8_t> wide;
    std::vector<std::uint8_t> packed;
    std::vector<std::uint32_t> wideIndices;
    std::vector<std::uint32_t> packedIndices;
    MeshGroup groups[3];
    MeshSource source{};
};

RecordedDigest DigestOf(const std::vector<std::uint8_t>& data) {
    return {{static_cast<std::uint32_t>(recording::ValueKind::BlockData), 1, 0},
            static_cast<std::uint32_t>(data.size()),
            PageDigests(data.data(), data.size()),
            0};
}

std::string Hex(const std::vector<std::uint8_t>& bytes, std::size_t from, std::size_t count) {
    std::string text;
    char pair[3];
    for (std::size_t i = from; i < from + count; ++i) {
        std::snprintf(pair, sizeof pair, "%02x", bytes[i]);
        text += pair;
    }
    return text;
}

TEST(DigestComparison, BlockDataAsRecordedDiffersNowhere) {
    const Mesh mesh;
    const std::vector<std::uint8_t> data = mesh.BlockData();
    ASSERT_EQ(data.size(), 400u * 36);
    EXPECT_EQ(DigestOf(data).pages.size(), 4u);
    EXPECT_FALSE(CompareDigested(DigestOf(data), data.data(), data.size(), &mesh.source));
}

TEST(DigestComparison, NamesTheFirstDifferingTriangleWithBothSidesBytes) {
    const struct {
        const char* what;
        std::size_t changed;  // the byte that the module got wrong
        std::size_t triangle;
    } cases[] = {
        {"the first byte", 0, 0},
        {"inside the first page", 5 * 36 + 7, 5},
        {"a triangle that spans the first two pages, in the second", kDigestPageBytes + 2, 113},
        {"the first triangle of the group after the empty one", 200 * 36 + 35, 200},
        {"the last byte, in the short last page", 400 * 36 - 1, 399},
    };
    const Mesh mesh;
    const std::vector<std::uint8_t> recorded = mesh.BlockData();
    for (const auto& row : cases) {
        std::vector<std::uint8_t> replayed = recorded;
        replayed[row.changed] ^= 0x5a;
        const auto difference = CompareDigested(DigestOf(recorded), replayed.data(), replayed.size(), &mesh.source);
        ASSERT_TRUE(difference) << row.what;
        EXPECT_EQ(difference->field, "gave back block data 1, triangle " + std::to_string(row.triangle) +
                                         " (bytes at +" + std::to_string(row.triangle * 36) + ")")
            << row.what;
        EXPECT_EQ(difference->recorded, Hex(recorded, row.triangle * 36, 36)) << row.what;
        EXPECT_EQ(difference->replayed, Hex(replayed, row.triangle * 36, 36)) << row.what;
    }
}

TEST(DigestComparison, NamesThePageWhenTheMeshDoesNotGiveTheRecordedOne) {
    Mesh mesh;
    const RecordedDigest recorded = DigestOf(mesh.BlockData());
    // The vertices put back are not what the build copied, and the module gathered them.
    mesh.packed[0] ^= 1;
    const std::vector<std::uint8_t> replayed = mesh.BlockData();
    const auto difference = CompareDigested(recorded, replayed.data(), replayed.size(), &mesh.source);
    ASSERT_TRUE(difference);
    EXPECT_EQ(difference->field, "gave back block data 1, page 1 (bytes at +4096)");
    EXPECT_EQ(difference->recorded.rfind("kept as digest ", 0), 0u) << difference->recorded;
    // Without a mesh there is nothing to gather from.
    std::vector<std::uint8_t> changed = mesh.BlockData();
    const auto noMesh = CompareDigested(DigestOf(changed), replayed.data(), replayed.size() - 1, nullptr);
    ASSERT_TRUE(noMesh);
    EXPECT_EQ(noMesh->field, "gave back block data 1, its length");
    changed[9000] ^= 1;
    const auto pageOnly = CompareDigested(DigestOf(changed), replayed.data(), replayed.size(), nullptr);
    ASSERT_TRUE(pageOnly);
    EXPECT_EQ(pageOnly->field, "gave back block data 1, page 2 (bytes at +8192)");
}

}  // namespace
}  // namespace tolm::zgxhost
