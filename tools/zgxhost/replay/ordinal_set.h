#pragma once
// The ordinals of one kind of identity that a recording names. The recording numbers each kind
// from 1 as its identities appear, so nearly every ordinal is near the number seen so far: those
// are bits of a vector, looked up at once, that grows with that number. An ordinal far past it,
// which only a damaged or crafted file names, is kept apart, so that no ordinal in a file can
// make the vector big.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <set>
#include <vector>

namespace tolm::zgxhost {

class OrdinalSet {
public:
    // Whether `ordinal` was not there before.
    bool Insert(std::uint32_t ordinal) {
        if (ordinal >= near_.size()) {
            if (std::uint64_t{ordinal} > 2 * std::uint64_t{size_} + kReach) return InsertFar(ordinal);
            Grow(ordinal);
        }
        if (near_[ordinal]) return false;
        near_[ordinal] = true;
        ++size_;
        return true;
    }

    bool Contains(std::uint32_t ordinal) const {
        return ordinal < near_.size() ? bool(near_[ordinal]) : far_.contains(ordinal);
    }

    std::size_t size() const { return size_; }

private:
    // How far past twice the number seen an ordinal still counts as near.
    static constexpr std::uint64_t kReach = 64;

    bool InsertFar(std::uint32_t ordinal) {
        if (!far_.insert(ordinal).second) return false;
        ++size_;
        return true;
    }

    // Doubling, so that ordinals in order of appearance grow it a logarithmic number of times;
    // the far ordinals that it now covers move into it.
    void Grow(std::uint32_t ordinal) {
        near_.resize(std::max<std::size_t>(std::size_t{ordinal} + 1, 2 * near_.size()));
        while (!far_.empty() && *far_.begin() < near_.size()) {
            near_[*far_.begin()] = true;
            far_.erase(far_.begin());
        }
    }

    std::vector<bool> near_;
    std::set<std::uint32_t> far_;
    std::size_t size_ = 0;
};

}  // namespace tolm::zgxhost
