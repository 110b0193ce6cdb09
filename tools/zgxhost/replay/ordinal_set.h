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
        if (ordinal >= NearCount()) {
            if (std::uint64_t{ordinal} > 2 * std::uint64_t{size_} + kReach) return InsertFar(ordinal);
            Grow(ordinal);
        }
        Word& word = near_[ordinal / kWordBits];
        const Word bit = Word{1} << ordinal % kWordBits;
        if (word & bit) return false;
        word |= bit;
        ++size_;
        return true;
    }

    // Asked of nearly every identity of every call: a word's bit, no more.
    bool Contains(std::uint32_t ordinal) const {
        return ordinal < NearCount() ? (near_[ordinal / kWordBits] >> ordinal % kWordBits & 1) != 0
                                     : far_.contains(ordinal);
    }

    std::size_t Count() const { return size_; }

private:
    using Word = std::uint32_t;
    static constexpr unsigned kWordBits = 32;
    // How far past twice the number seen an ordinal still counts as near.
    static constexpr std::uint64_t kReach = 64;

    std::uint64_t NearCount() const { return std::uint64_t{near_.size()} * kWordBits; }

    bool InsertFar(std::uint32_t ordinal) {
        if (!far_.insert(ordinal).second) return false;
        ++size_;
        return true;
    }

    // Doubling, so that ordinals in order of appearance grow it a logarithmic number of times;
    // the far ordinals that it now covers move into it.
    void Grow(std::uint32_t ordinal) {
        near_.resize(std::max<std::size_t>(std::size_t{ordinal / kWordBits} + 1, 2 * near_.size()));
        while (!far_.empty() && *far_.begin() < NearCount()) {
            near_[*far_.begin() / kWordBits] |= Word{1} << *far_.begin() % kWordBits;
            far_.erase(far_.begin());
        }
    }

    std::vector<Word> near_;
    std::set<std::uint32_t> far_;
    std::size_t size_ = 0;
};

}  // namespace tolm::zgxhost
