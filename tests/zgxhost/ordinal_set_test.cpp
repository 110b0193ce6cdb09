// The set of a kind's ordinals that the replay's checks count: in order of appearance, out of
// order, and far past those seen, where a file names an ordinal that no session reaches.
#include "tools/zgxhost/replay/ordinal_set.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string>
#include <vector>

namespace tolm::zgxhost {
namespace {

struct OrdinalRow {
    const char* name;
    std::vector<std::uint32_t> inserted;  // in this order, repeats among them
    std::size_t distinct;
};

class OrdinalSetRows : public testing::TestWithParam<OrdinalRow> {};

TEST_P(OrdinalSetRows, CountsEachOrdinalOnceAndFindsItAgain) {
    OrdinalSet set;
    std::vector<std::uint32_t> seen;
    for (const std::uint32_t ordinal : GetParam().inserted) {
        const bool fresh = std::find(seen.begin(), seen.end(), ordinal) == seen.end();
        EXPECT_EQ(set.Insert(ordinal), fresh) << "ordinal " << ordinal;
        if (fresh) seen.push_back(ordinal);
    }
    EXPECT_EQ(set.Count(), GetParam().distinct);
    for (const std::uint32_t ordinal : seen) EXPECT_TRUE(set.Contains(ordinal)) << "ordinal " << ordinal;
    for (const std::uint32_t absent : {0u, 2u, 500u, 0xFFFFFFFEu}) {
        if (std::find(seen.begin(), seen.end(), absent) == seen.end()) {
            EXPECT_FALSE(set.Contains(absent)) << "ordinal " << absent;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Orders, OrdinalSetRows,
                         testing::Values(OrdinalRow{"in order", {1, 1, 3, 4, 5, 3}, 4},
                                         OrdinalRow{"far ones beside the near", {300, 1, 301, 300, 0xFFFFFFFF}, 4},
                                         // Far ones first, then enough near ones that the near part grows over them.
                                         OrdinalRow{"near ones reaching the far",
                                                    [] {
                                                        std::vector<std::uint32_t> ordinals{200, 0xFFFFFFFF};
                                                        for (std::uint32_t i = 1; i <= 400; ++i) ordinals.push_back(i);
                                                        ordinals.push_back(200);
                                                        ordinals.push_back(0xFFFFFFFF);
                                                        return ordinals;
                                                    }(),
                                                    401}),
                         [](const testing::TestParamInfo<OrdinalRow>& row) {
                             std::string name = row.param.name;
                             for (char& c : name) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return name;
                         });

}  // namespace
}  // namespace tolm::zgxhost
