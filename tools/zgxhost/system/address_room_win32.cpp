/*
 * Holds address space by reserving pages without committing them.
 */
#include <windows.h>

#include "tools/zgxhost/system/address_room.h"

namespace tolm::zgxhost {

AddressRoom::AddressRoom(std::size_t bytes)
    : start_(VirtualAlloc(nullptr, bytes, MEM_RESERVE, PAGE_NOACCESS)), bytes_(bytes) {}

void AddressRoom::Release() {
    // MEM_RELEASE demands size 0 and frees the whole reservation.
    if (start_ != nullptr) VirtualFree(start_, 0, MEM_RELEASE);
    start_ = nullptr;
}

}  // namespace tolm::zgxhost
