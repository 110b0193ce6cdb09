/*
 * Keeps the object's slots as one macro list that the including headers expand for themselves:
 * object_interface.h into pure virtual functions, recording_format.h into the slot hash. A changed
 * position, name or argument count therefore also feeds into that hash. The expansion below only
 * checks the list's numbering, at compile time.
 */
#pragma once
// The scene object's 12 slots, in slot order (see slot_list.h for the columns). None of slots
// 0 to 10 reads or changes the object; DoCommand carries the two commands.
#include <cstdint>

#include "host/slot_conventions.h"
#include "host/slot_list.h"

// clang-format off
#define TOLM_OBJECT_SLOTS(X) \
    X( 0, ObjSlot0,  void,           (),                                              Nothing) \
    X( 1, ObjSlot1,  void,           (Word, Word),                                    Nothing) \
    X( 2, ObjSlot2,  void,           (Word, Word),                                    Nothing) \
    X( 3, ObjSlot3,  std::uint32_t*, (std::uint32_t*, std::uint32_t*),                Worked) \
    X( 4, ObjSlot4,  std::uint32_t,  (Word, Word, Word),                              Answers(0)) \
    X( 5, ObjSlot5,  std::uint32_t,  (Word),                                          Answers(0)) \
    X( 6, ObjSlot6,  std::uint32_t,  (Word),                                          Answers(0)) \
    X( 7, ObjSlot7,  std::uint32_t,  (Word, Word),                                    Answers(0)) \
    X( 8, ObjSlot8,  std::uint32_t,  (void*),                                         Worked) \
    X( 9, ObjSlot9,  std::uint32_t,  (Word),                                          Answers(1)) \
    X(10, ObjSlot10, void,           (Word, Word, Word, Word, Word, Word, Word),      Nothing) \
    X(11, DoCommand, std::uint32_t,  (std::uint32_t, void*),                          Worked)
// clang-format on

namespace tolm {

// Each line expands to its position and a comma, giving {0, 1, ..., 11,}; an initializer list
// allows the trailing comma.
inline constexpr unsigned kObjectSlotPositions[] = {TOLM_OBJECT_SLOTS(TOLM_SLOT_POSITION)};
inline constexpr unsigned kObjectSlotCount = sizeof kObjectSlotPositions / sizeof kObjectSlotPositions[0];
// Catches a line dropped from or added at the end, since 0 to 10 alone would still be in order.
static_assert(kObjectSlotCount == 12, "the host's scene object interface has 12 slots");
// Catches swapped lines, which leave the count at 12: with 4 and 5 exchanged, positions[4] is 5.
static_assert(InSlotOrder(kObjectSlotPositions), "the list has one line for each slot, in slot order");

}  // namespace tolm
