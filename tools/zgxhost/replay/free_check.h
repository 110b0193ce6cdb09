#pragma once
// Which addresses a module may give back to the process heap during a replayed call: only the
// start of a live block, one that was live before the call (the replay's host blocks and the
// module's own, as the replay knows them) or one made during it. A free of anything else (an
// address inside a block, a block already given back) would corrupt zgxhost's own heap, since
// the blocks are zgxhost's: the environment notes it and never makes it.
#include <cstdint>
#include <functional>
#include <set>
#include <utility>

namespace tolm::zgxhost {

using LiveBlockTest = std::function<bool(std::uint32_t address)>;

class FreeCheck {
public:
    // `liveBefore` is kept by reference until the next Begin: one test serves every call.
    void Begin(const LiveBlockTest& liveBefore) {
        liveBefore_ = &liveBefore;
        madeInCall_.clear();
        freedInCall_.clear();
    }

    void Allocated(std::uint32_t block) {
        if (block == 0) return;
        madeInCall_.insert(block);
        freedInCall_.erase(block);
    }

    // Whether the free of `block` may be made; counted as made when it may.
    bool Free(std::uint32_t block) {
        if (block == 0) return true;
        const bool live = madeInCall_.contains(block) ||
                          (!freedInCall_.contains(block) && liveBefore_ != nullptr && (*liveBefore_)(block));
        if (!live) return false;
        madeInCall_.erase(block);
        freedInCall_.insert(block);
        return true;
    }

private:
    const LiveBlockTest* liveBefore_ = nullptr;
    std::set<std::uint32_t> madeInCall_;
    std::set<std::uint32_t> freedInCall_;
};

}  // namespace tolm::zgxhost
