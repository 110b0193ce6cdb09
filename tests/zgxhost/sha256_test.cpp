// zgxhost's SHA-256 against the standard's test messages, fed whole and in uneven pieces.
#include <string>

#include <gtest/gtest.h>

#include "tools/zgxhost/report/sha256.h"

namespace tolm::zgxhost {
namespace {

struct Vector {
    std::string message;
    const char* digest;
};

// Lengths matter here: 112 bytes leave 48 in the second block, where the padding still fits, while
// 1,000,000 bytes are exactly 15,625 blocks of 64, so the padding starts a fresh one.
const Vector kVectors[] = {
    {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
    {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
    // 56 bytes: the padding needs a block of its own.
    {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
     "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
    {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrstu",
     "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
    {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
};

TEST(Sha256, DigestsOfTheStandardsMessages) {
    for (const Vector& vector : kVectors) {
        Sha256 hash;
        hash.Update(vector.message.data(), vector.message.size());
        EXPECT_EQ(hash.HexDigest(), vector.digest) << vector.message.size() << "-byte message";
    }
}

TEST(Sha256, PiecesAcrossBlockBoundariesGiveTheSameDigest) {
    for (const Vector& vector : kVectors) {
        Sha256 hash;
        std::size_t done = 0;
        // Sizes run 1, 8, 15, 22, 29 and on to 99, then 99 % 97 + 7 = 9 starts another uneven
        // climb. The first four reach byte 46 and the fifth crosses the boundary at 64, so
        // buffered bytes must join new ones. The empty message skips the loop, which checks a
        // digest taken without any Update.
        for (std::size_t piece = 1; done < vector.message.size(); piece = piece % 97 + 7) {
            // The last piece is cut to what remains: 10 bytes, not 29, for the 56-byte message.
            const std::size_t size = std::min(piece, vector.message.size() - done);
            hash.Update(vector.message.data() + done, size);
            done += size;
        }
        EXPECT_EQ(hash.HexDigest(), vector.digest) << vector.message.size() << "-byte message in pieces";
    }
}

}  // namespace
}  // namespace tolm::zgxhost
