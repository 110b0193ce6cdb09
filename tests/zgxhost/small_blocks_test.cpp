// zgxhost.exe's own operator new, linked into this program as into zgxhost.exe (and so also
// serving GoogleTest's blocks): each block whole and apart from every other, a freed one given
// again only for its size, blocks made and freed by many threads at once, and the C run-time
// taking over once the chunks' budget is spent.
#include <malloc.h>

#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tools/zgxhost/system/small_blocks.h"

namespace tolm::zgxhost {
namespace {

struct Block {
    unsigned char* at;
    std::size_t bytes;
};

Block Filled(std::size_t bytes, unsigned char mark) {
    auto* at = static_cast<unsigned char*>(::operator new(bytes));
    std::memset(at, mark, bytes);
    return {at, bytes};
}

bool Intact(const Block& block, unsigned char mark) {
    for (std::size_t i = 0; i < block.bytes; ++i) {
        if (block.at[i] != mark) return false;
    }
    return true;
}

TEST(SmallBlocks, EachSizeGetsAWholeAlignedBlockOfItsOwn) {
    std::vector<Block> blocks;
    for (std::size_t bytes = 0; bytes <= kLargestSmallBlock; ++bytes) {
        blocks.push_back(Filled(bytes, static_cast<unsigned char>(bytes)));
        EXPECT_TRUE(IsSmallBlock(blocks.back().at)) << bytes;
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(blocks.back().at) % 16, 0u) << bytes;
    }
    for (const Block& block : blocks) {
        EXPECT_TRUE(Intact(block, static_cast<unsigned char>(block.bytes))) << block.bytes;
        ::operator delete(block.at);
    }
}

TEST(SmallBlocks, LargerBlocksComeFromTheRunTimeAndGoBackToIt) {
    for (std::size_t bytes : {kLargestSmallBlock + 1, std::size_t{4096}, std::size_t{1} << 20}) {
        void* block = ::operator new(bytes);
        EXPECT_FALSE(IsSmallBlock(block)) << bytes;
        EXPECT_GE(_msize(block), bytes);
        ::operator delete(block);
    }
}

TEST(SmallBlocks, AFreedBlockIsGivenAgainOnlyForItsOwnSize) {
    void* block = ::operator new(40);  // of the 48-byte blocks
    ::operator delete(block);
    void* other = ::operator new(20);  // of the 32-byte blocks
    EXPECT_NE(other, block);
    void* again = ::operator new(48);
    EXPECT_EQ(again, block);
    ::operator delete(other);
    ::operator delete(again, 48);
}

TEST(SmallBlocks, ThreadsMakeAndFreeBlocksAtOnceWithoutSharingOne) {
    constexpr int kThreads = 6;
    std::vector<int> broken(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &broken] {
            const auto mark = static_cast<unsigned char>(t + 1);
            std::vector<Block> held;
            for (int round = 0; round < 20000; ++round) {
                held.push_back(Filled(1 + (round * 37 + t) % kLargestSmallBlock, mark));
                // Free some out of order, and check what they held before they go.
                if (round % 3 == 2) {
                    for (std::size_t i : {held.size() - 1, held.size() / 2}) {
                        if (!Intact(held[i], mark)) ++broken[t];
                        ::operator delete(held[i].at);
                        held.erase(held.begin() + static_cast<std::ptrdiff_t>(i));
                    }
                }
            }
            for (const Block& block : held) {
                if (!Intact(block, mark)) ++broken[t];
                ::operator delete(block.at);
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(broken, std::vector<int>(kThreads, 0));
}

// Last: it spends the budget for the rest of the program.
TEST(SmallBlocks, PastTheBudgetTheRunTimeTakesOverAndEitherKindIsFreed) {
    std::vector<void*> blocks;
    blocks.reserve(kSmallBlockBudget / 16 + 1);
    while (blocks.size() <= kSmallBlockBudget / 16) {
        blocks.push_back(::operator new(16));
        if (!IsSmallBlock(blocks.back())) break;
    }
    ASSERT_FALSE(IsSmallBlock(blocks.back())) << "the chunks grew past their budget";
    EXPECT_GE(_msize(blocks.back()), 16u);
    for (void* block : blocks) ::operator delete(block);
    // What was freed is there to be given again.
    void* again = ::operator new(16);
    EXPECT_TRUE(IsSmallBlock(again));
    ::operator delete(again);
}

}  // namespace
}  // namespace tolm::zgxhost
