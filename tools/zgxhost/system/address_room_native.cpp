/*
 * Reserves address space with an inaccessible anonymous mapping and unmaps it on release.
 */
#include <sys/mman.h>

#include "tools/zgxhost/system/address_room.h"

namespace tolm::zgxhost {

AddressRoom::AddressRoom(std::size_t bytes) : bytes_(bytes) {
    void* start = mmap(nullptr, bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    // mmap reports failure as MAP_FAILED, not null; Release tests for null.
    start_ = start == MAP_FAILED ? nullptr : start;
}

void AddressRoom::Release() {
    if (start_ != nullptr) munmap(start_, bytes_);
    start_ = nullptr;
}

}  // namespace tolm::zgxhost
