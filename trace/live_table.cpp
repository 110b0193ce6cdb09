/*
 * Keeps pointers in a hash table with linear probing, whose places are claimed and cleared by
 * compare-exchange. Remove leaves no marker in a cleared place, so its search goes on past empty
 * ones, and for an absent record it visits all of them before lowering notKept_.
 */
#include "trace/live_table.h"

#include <cstdint>

namespace tolm::trace {
namespace {

static_assert((LiveTable::kCapacity & (LiveTable::kCapacity - 1)) == 0, "places are found by masking");

// Where the search for a record's place begins: spread by a multiplicative hash, so that a
// record is usually found at its first place.
std::uint32_t FirstPlace(const void* record) {
    const auto address = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(record));
    // The product's top 12 bits choose the place: address 0x1000 gives 0x400, then 0xDDE6C400,
    // then place 0xDDE.
    return ((address >> 2) * 2654435761u) >> 20 & (LiveTable::kCapacity - 1);
}

}  // namespace

void LiveTable::Add(const void* record) {
    const std::uint32_t first = FirstPlace(record);
    for (std::uint32_t i = 0; i < kCapacity; ++i) {
        std::atomic<const void*>& place = places_[(first + i) & (kCapacity - 1)];
        const void* empty = nullptr;
        // The plain load skips taken places cheaply; losing the exchange to another thread just
        // moves on to the next place.
        if (place.load(std::memory_order_relaxed) == nullptr &&
            place.compare_exchange_strong(empty, record, std::memory_order_acq_rel)) {
            kept_.fetch_add(1, std::memory_order_relaxed);
            return;
        }
    }
    notKept_.fetch_add(1, std::memory_order_relaxed);
}

void LiveTable::Remove(const void* record) {
    const std::uint32_t first = FirstPlace(record);
    for (std::uint32_t i = 0; i < kCapacity; ++i) {
        std::atomic<const void*>& place = places_[(first + i) & (kCapacity - 1)];
        const void* expected = record;
        if (place.load(std::memory_order_relaxed) == record &&
            place.compare_exchange_strong(expected, nullptr, std::memory_order_acq_rel)) {
            kept_.fetch_sub(1, std::memory_order_relaxed);
            return;
        }
    }
    // Never below 0, should a record be given back twice.
    std::uint32_t notKept = notKept_.load(std::memory_order_relaxed);
    // A failed exchange reloads notKept, so the test for 0 is made again on the current value.
    while (notKept != 0 && !notKept_.compare_exchange_weak(notKept, notKept - 1, std::memory_order_relaxed)) {}
}

std::uint32_t LiveTable::Count() const {
    return kept_.load(std::memory_order_relaxed) + notKept_.load(std::memory_order_relaxed);
}

}  // namespace tolm::trace
