#pragma once
// The host's interface to its scene objects, called by position (see slot_conventions.h).
#include <cstdint>

#include "host/slot_conventions.h"

namespace tolm {

// The codes of DoCommand that do something; every other code is ignored.
inline constexpr std::uint32_t CMD_RELEASE = 1;
inline constexpr std::uint32_t CMD_GET_BLOCK_DATA = 25;

class ObjectInterface {
public:
    virtual void TOLM_THISCALL ObjSlot0() = 0;  // 0
    virtual void TOLM_THISCALL ObjSlot1(Word, Word) = 0;  // 1
    virtual void TOLM_THISCALL ObjSlot2(Word, Word) = 0;  // 2
    virtual std::uint32_t* TOLM_THISCALL ObjSlot3(std::uint32_t* first, std::uint32_t* second) = 0;  // 3
    virtual std::uint32_t TOLM_THISCALL ObjSlot4(Word, Word, Word) = 0;  // 4
    virtual std::uint32_t TOLM_THISCALL ObjSlot5(Word) = 0;  // 5
    virtual std::uint32_t TOLM_THISCALL ObjSlot6(Word) = 0;  // 6
    virtual std::uint32_t TOLM_THISCALL ObjSlot7(Word, Word) = 0;  // 7
    virtual std::uint32_t TOLM_THISCALL ObjSlot8(void* record) = 0;  // 8
    virtual std::uint32_t TOLM_THISCALL ObjSlot9(Word) = 0;  // 9
    virtual void TOLM_THISCALL ObjSlot10(Word, Word, Word, Word, Word, Word, Word) = 0;  // 10
    virtual std::uint32_t TOLM_THISCALL DoCommand(std::uint32_t code, void* data) = 0;  // 11

protected:
    // Never destroyed through the interface: the release command frees the object itself.
    ~ObjectInterface() = default;
};

}  // namespace tolm
