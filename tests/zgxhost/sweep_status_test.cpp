// The sweep's status against a plain sorted list of the same edges: upright edges side by side,
// put in, taken out and replaced in random order, enough of them that blocks split, join and
// empty, and the tree grows and shrinks by levels.
#include "tools/zgxhost/mesh/sweep_status.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <vector>

namespace tolm::zgxhost {
namespace {

// An upright edge at x, from y = 1 down to y = -1: such edges lie west to east in order of x.
SweptEdge Upright(std::uint32_t name, float x, std::uint32_t helper) { return {x, 1, x, -1, name, helper}; }

class SweepStatusTest : public testing::Test {
protected:
    static constexpr std::uint32_t kNames = 60'000;

    void SetUp() override {
        status_.Clear(kNames);
        for (std::uint32_t x = 0; x < 20'000; ++x) freeX_.push_back(static_cast<float>(x));
        std::shuffle(freeX_.begin(), freeX_.end(), random_);
    }

    // A new edge at an x that no edge holds, with a helper of its own.
    SweptEdge NewEdge() {
        const float x = freeX_.back();
        freeX_.pop_back();
        return Upright(nextName_++, x, static_cast<std::uint32_t>(random_()) & ~SweptEdge::kMerges);
    }

    std::size_t Pick() { return std::uniform_int_distribution<std::size_t>(0, held_.size() - 1)(random_); }

    void Insert() {
        const SweptEdge edge = NewEdge();
        switch (random_() % 3) {
            case 0: status_.Insert(edge); break;
            case 1: status_.Insert(edge, status_.FirstNotWestOf({edge.upperX, 0})); break;
            default:  // a hint that is wrong but for the rare edge that belongs there
                if (held_.empty()) {
                    status_.Insert(edge);
                } else {
                    status_.Insert(edge, status_.PlaceOf(held_[Pick()].upper));
                }
        }
        held_.insert(std::lower_bound(held_.begin(), held_.end(), edge, ByX), edge);
    }

    void Erase() {
        const std::size_t i = Pick();
        status_.Erase(held_[i].upper);
        freeX_.push_back(held_[i].upperX);
        held_.erase(held_.begin() + static_cast<std::ptrdiff_t>(i));
    }

    // Half of the time the new edge takes the old one's x and so its place; otherwise it belongs
    // elsewhere.
    void Replace() {
        const std::size_t i = Pick();
        SweptEdge edge = NewEdge();
        if (random_() % 2 == 0) {
            freeX_.push_back(edge.upperX);
            edge.upperX = edge.lowerX = held_[i].upperX;
        } else {
            freeX_.push_back(held_[i].upperX);
        }
        status_.Replace(held_[i].upper, edge);
        held_.erase(held_.begin() + static_cast<std::ptrdiff_t>(i));
        held_.insert(std::lower_bound(held_.begin(), held_.end(), edge, ByX), edge);
    }

    // Every edge held, with its helper, after the edge before it in the list; a look-up of a
    // point on an edge's line ends just before it; no edge left is held.
    void ExpectSameAsTheList() {
        ASSERT_EQ(status_.Empty(), held_.empty());
        for (std::size_t i = 0; i < held_.size(); ++i) {
            const SweptEdge& edge = held_[i];
            const SweptEdge* held = status_.Holding(edge.upper);
            ASSERT_NE(held, nullptr) << "edge " << edge.upper;
            ASSERT_EQ(held->upperX, edge.upperX);
            ASSERT_EQ(held->helper, edge.helper) << "edge " << edge.upper;
            const std::uint32_t before = i == 0 ? SweepStatus::kNone : held_[i - 1].upper;
            for (const SweepStatus::Place place :
                 {status_.PlaceOf(edge.upper), status_.FirstNotWestOf({edge.upperX, 0})}) {
                const SweptEdge* west = status_.Before(place);
                ASSERT_EQ(west == nullptr ? SweepStatus::kNone : west->upper, before) << "before edge " << edge.upper;
            }
        }
        EXPECT_EQ(status_.Before(status_.FirstNotWestOf({1e9f, 0})),
                  held_.empty() ? nullptr : status_.Holding(held_.back().upper));
    }

    void ExpectNoneOfTheGoneHeld() {
        std::vector<bool> held(kNames, false);
        for (const SweptEdge& edge : held_) held[edge.upper] = true;
        for (std::uint32_t name = 0; name < nextName_; ++name) {
            ASSERT_EQ(status_.Holding(name) != nullptr, held[name]) << "edge " << name;
        }
    }

    // `steps` random steps, a share of `insertShare` of them insertions, the rest erasures and
    // replacements, checked against the list every so often.
    void Run(int steps, double insertShare) {
        std::bernoulli_distribution inserting(insertShare);
        for (int step = 0; step < steps; ++step) {
            if (held_.empty() || inserting(random_)) {
                Insert();
            } else if (random_() % 4 == 0) {
                Replace();
            } else {
                Erase();
            }
            if (step % 500 == 0) {
                ASSERT_NO_FATAL_FAILURE(ExpectSameAsTheList());
            }
        }
        ASSERT_NO_FATAL_FAILURE(ExpectSameAsTheList());
    }

    static bool ByX(const SweptEdge& e, const SweptEdge& f) { return e.upperX < f.upperX; }

    std::mt19937 random_{29};
    SweepStatus status_;
    std::vector<SweptEdge> held_;  // in order of x
    std::vector<float> freeX_;
    std::uint32_t nextName_ = 0;
};

TEST_F(SweepStatusTest, HoldsWhatASortedListHoldsThroughGrowthChurnAndDraining) {
    ASSERT_NO_FATAL_FAILURE(Run(6000, 0.9));  // thousands of edges: a tree of three levels
    ASSERT_NO_FATAL_FAILURE(Run(12000, 0.5));
    ASSERT_NO_FATAL_FAILURE(Run(12000, 0.1));  // down to nothing, and on from there
    ASSERT_NO_FATAL_FAILURE(ExpectNoneOfTheGoneHeld());
    while (!held_.empty()) Erase();
    ASSERT_NO_FATAL_FAILURE(ExpectSameAsTheList());
    ASSERT_NO_FATAL_FAILURE(Run(3000, 0.8));  // the tree built again from an empty root
}

// Edges taken out from the west end and put in at the east end, as a sweep across a long strip
// does: the first edge under every node changes at each step.
TEST_F(SweepStatusTest, KeepsItsOrderWhenEdgesLeaveAtOneEndAndComeAtTheOther) {
    std::sort(freeX_.begin(), freeX_.end(), std::greater<>());
    for (int step = 0; step < 8000; ++step) {
        Insert();
        if (held_.size() > 1000) {
            status_.Erase(held_.front().upper);
            held_.erase(held_.begin());
        }
        if (step % 500 == 0) {
            ASSERT_NO_FATAL_FAILURE(ExpectSameAsTheList());
        }
    }
    ASSERT_NO_FATAL_FAILURE(ExpectSameAsTheList());
}

}  // namespace
}  // namespace tolm::zgxhost
