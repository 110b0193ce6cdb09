// The table of live records: counts stay exact when the table is full, the listing holds what
// fits, and a record given back frees its place for the next.
#include <cstdint>
#include <memory>
#include <set>

#include <gtest/gtest.h>

#include "trace/live_table.h"

namespace tolm::trace {
namespace {

const void* Record(std::uint32_t n) { return reinterpret_cast<const void*>(std::uintptr_t{0x10000 + 16 * n}); }

std::set<const void*> Listed(const LiveTable& table) {
    std::set<const void*> listed;
    for (std::uint32_t place = 0; place < LiveTable::kCapacity; ++place) {
        if (table.At(place) != nullptr) listed.insert(table.At(place));
    }
    return listed;
}

TEST(LiveTable, ListsWhatIsAddedUntilItIsRemoved) {
    auto table = std::make_unique<LiveTable>();
    for (std::uint32_t n = 0; n < 3; ++n) table->Add(Record(n));
    table->Remove(Record(1));
    EXPECT_EQ(table->Count(), 2u);
    EXPECT_EQ(Listed(*table), (std::set<const void*>{Record(0), Record(2)}));
}

TEST(LiveTable, WhenFullCountsWhatItCannotList) {
    auto table = std::make_unique<LiveTable>();
    constexpr std::uint32_t kBeyond = 3;
    for (std::uint32_t n = 0; n < LiveTable::kCapacity + kBeyond; ++n) table->Add(Record(n));
    EXPECT_EQ(table->Count(), LiveTable::kCapacity + kBeyond);
    EXPECT_EQ(Listed(*table).size(), LiveTable::kCapacity);

    // One that could not be listed goes: only the count changes.
    table->Remove(Record(LiveTable::kCapacity));
    EXPECT_EQ(table->Count(), LiveTable::kCapacity + kBeyond - 1);
    EXPECT_EQ(Listed(*table).size(), LiveTable::kCapacity);

    // A listed one goes: its place takes the next record made.
    table->Remove(Record(5));
    EXPECT_EQ(Listed(*table).count(Record(5)), 0u);
    const void* next = Record(LiveTable::kCapacity + kBeyond);
    table->Add(next);
    EXPECT_EQ(Listed(*table).count(next), 1u);
    EXPECT_EQ(table->Count(), LiveTable::kCapacity + kBeyond - 1);
}

TEST(LiveTable, ARecordGivenBackTwiceDoesNotLowerTheCountBelowTheTruth) {
    auto table = std::make_unique<LiveTable>();
    table->Add(Record(0));
    table->Add(Record(1));
    table->Remove(Record(0));
    table->Remove(Record(0));
    EXPECT_EQ(table->Count(), 1u);
}

}  // namespace
}  // namespace tolm::trace
