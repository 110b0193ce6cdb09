#pragma once
// A fixed table of the records of one kind that the module made and has not yet given back,
// kept without allocating. Adding and removing are lock-free, so the table holds up when
// threads make and release records at once. When every place is taken, a record is counted
// but not kept: the count stays exact, only the listing misses it.
#include <atomic>
#include <cstdint>

namespace tolm::trace {

class LiveTable {
public:
    static constexpr std::uint32_t kCapacity = 4096;

    void Add(const void* record);
    // A record that is not there (one counted while the table was full) lowers the count of
    // those not kept.
    void Remove(const void* record);

    // Every live record, kept or not.
    std::uint32_t Count() const;
    // The record at one place, or null; places 0 to kCapacity - 1.
    const void* At(std::uint32_t place) const { return places_[place].load(std::memory_order_acquire); }

private:
    std::atomic<const void*> places_[kCapacity];
    std::atomic<std::uint32_t> kept_;
    std::atomic<std::uint32_t> notKept_;
};

}  // namespace tolm::trace
