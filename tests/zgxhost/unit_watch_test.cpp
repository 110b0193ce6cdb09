// The time limit of the child's units of work, on a clock of the test's own: each unit is
// timed alone from when it is first seen, and only the module's units are timed.
#include "tools/zgxhost/child/unit_watch.h"

#include <gtest/gtest.h>

namespace tolm::zgxhost {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

constexpr std::uint32_t kOwnUnit = 7;  // zgxhost's own work, never limited

UnitWatch Watch() {
    return UnitWatch(seconds(2), [](std::uint32_t unit) { return unit != kOwnUnit; });
}

const UnitWatch::Clock::time_point kStart{};

TEST(UnitWatch, TimesEachUnitFromWhenItIsFirstSeen) {
    UnitWatch watch = Watch();
    EXPECT_FALSE(watch.OverLimit(kStart + seconds(100))) << "no unit announced yet";
    // Five units of 1.5 s each: 7.5 s in all, each within the 2 s limit.
    for (std::uint32_t unit = 1; unit <= 5; ++unit) {
        const auto begun = kStart + (unit - 1) * milliseconds(1500);
        EXPECT_TRUE(watch.See(unit, begun)) << "unit " << unit;
        EXPECT_FALSE(watch.See(unit, begun + seconds(1))) << "unit " << unit << " seen again";
        EXPECT_FALSE(watch.OverLimit(begun + milliseconds(1500))) << "unit " << unit;
    }
    // The last one runs on: over the limit once 2 s are past its own start, and not before.
    const auto lastBegun = kStart + 4 * milliseconds(1500);
    EXPECT_FALSE(watch.OverLimit(lastBegun + seconds(2)));
    EXPECT_TRUE(watch.OverLimit(lastBegun + seconds(2) + milliseconds(1)));
}

TEST(UnitWatch, LeavesZgxhostsOwnWorkUntimed) {
    UnitWatch watch = Watch();
    watch.See(kOwnUnit, kStart);
    EXPECT_FALSE(watch.OverLimit(kStart + seconds(60)));
    // The module's next unit is timed from its own start, not from the untimed one's.
    watch.See(kOwnUnit + 1, kStart + seconds(60));
    EXPECT_FALSE(watch.OverLimit(kStart + seconds(61)));
    EXPECT_TRUE(watch.OverLimit(kStart + seconds(63)));
}

}  // namespace
}  // namespace tolm::zgxhost
