// The recorder's index of host blocks: an address anywhere inside a block is found, the
// innermost of nested blocks first, and blocks come out again when erased or replaced.
#include <cstdint>
#include <map>
#include <optional>
#include <random>

#include <gtest/gtest.h>

#include "trace/host_block_index.h"

namespace tolm::trace {
namespace {

std::optional<std::uint32_t> OrdinalHolding(const HostBlockIndex& index, std::uint32_t address) {
    const IndexedBlock* block = index.Holding(address);
    if (block == nullptr) return std::nullopt;
    return block->ordinal;
}

TEST(HostBlockIndex, FindsTheInnermostBlockThatHoldsAnAddress) {
    HostBlockIndex index;
    // A large record with a small one inside it, and one far away.
    ASSERT_TRUE(index.Insert({0x10000, 0x400, 1}));
    ASSERT_TRUE(index.Insert({0x10200, 0x20, 2}));
    ASSERT_TRUE(index.Insert({0x90000, 8, 3}));
    const struct {
        std::uint32_t address;
        std::optional<std::uint32_t> ordinal;
    } cases[] = {{0xFFFF, std::nullopt}, {0x10000, 1},           {0x10001, 1},
                 {0x101FF, 1},           {0x10200, 2},           {0x1021F, 2},
                 {0x10220, 1},           {0x103FF, 1},           {0x10400, std::nullopt},
                 {0x90007, 3},           {0x90008, std::nullopt}};
    for (const auto& c : cases) {
        EXPECT_EQ(OrdinalHolding(index, c.address), c.ordinal) << std::hex << c.address;
    }
}

TEST(HostBlockIndex, ErasedAndReplacedBlocksAreGone) {
    HostBlockIndex index;
    ASSERT_TRUE(index.Insert({0x10000, 0x400, 1}));
    ASSERT_TRUE(index.Insert({0x10200, 0x20, 2}));
    index.Erase(0x10200);
    EXPECT_EQ(OrdinalHolding(index, 0x10210), 1u);
    // A block at the same base again replaces the one there: a longer read of it.
    ASSERT_TRUE(index.Insert({0x10000, 0x800, 4}));
    EXPECT_EQ(OrdinalHolding(index, 0x107FF), 4u);
    index.Erase(0x10000);
    EXPECT_EQ(index.Holding(0x10000), nullptr);
    EXPECT_EQ(index.FirstFrom(0), nullptr);
}

TEST(HostBlockIndex, FirstFromGivesTheBlocksInAddressOrder) {
    HostBlockIndex index;
    for (std::uint32_t base : {0x5000u, 0x1000u, 0x3000u}) ASSERT_TRUE(index.Insert({base, 0, base >> 12}));
    EXPECT_EQ(index.FirstFrom(0)->base, 0x1000u);
    EXPECT_EQ(index.FirstFrom(0x1001)->base, 0x3000u);
    EXPECT_EQ(index.FirstFrom(0x3000)->base, 0x3000u);
    EXPECT_EQ(index.FirstFrom(0x5001), nullptr);
}

// Random blocks in and out, many more than a page of nodes, each answer checked against a
// plain search of every block.
TEST(HostBlockIndex, AgreesWithASearchOfEveryBlockOverManyChanges) {
    HostBlockIndex index;
    std::map<std::uint32_t, IndexedBlock> model;
    std::mt19937 random(19);
    std::uniform_int_distribution<std::uint32_t> base(1, 1 << 20);
    std::uniform_int_distribution<std::uint32_t> bytes(0, 600);
    for (std::uint32_t step = 0; step < 60000; ++step) {
        const std::uint32_t at = base(random);
        if (random() % 3 == 0 && !model.empty()) {
            const auto victim = model.lower_bound(at);
            const std::uint32_t erased = victim == model.end() ? model.begin()->first : victim->first;
            index.Erase(erased);
            model.erase(erased);
        } else {
            const IndexedBlock block{at, bytes(random), step};
            ASSERT_TRUE(index.Insert(block));
            model[at] = block;
        }
        const std::uint32_t probe = base(random);
        std::optional<std::uint32_t> expected;
        for (auto it = model.upper_bound(probe); it != model.begin();) {
            --it;
            if (probe - it->first < it->second.bytes) {
                expected = it->second.ordinal;
                break;
            }
            if (probe - it->first > 600) break;
        }
        ASSERT_EQ(OrdinalHolding(index, probe), expected) << "step " << step << " address " << probe;
    }
}

}  // namespace
}  // namespace tolm::trace
