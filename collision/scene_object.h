#pragma once
// The host's scene objects, made by the driver: the object interface on top of the words
// whose layout the host shares.
#include <cstdint>
#include <type_traits>

#include "host/object_interface.h"
#include "host/object_words.h"

namespace tolm {

struct BlockRequest;

class ZGX_obj final : public ObjectInterface, public ObjectWords {
public:
    void TOLM_THISCALL ObjSlot0() override {}  // 0
    void TOLM_THISCALL ObjSlot1(Word, Word) override {}  // 1
    void TOLM_THISCALL ObjSlot2(Word, Word) override {}  // 2
    std::uint32_t* TOLM_THISCALL ObjSlot3(std::uint32_t* first, std::uint32_t* second) override;  // 3
    std::uint32_t TOLM_THISCALL ObjSlot4(Word, Word, Word) override { return 0; }  // 4
    std::uint32_t TOLM_THISCALL ObjSlot5(Word) override { return 0; }  // 5
    std::uint32_t TOLM_THISCALL ObjSlot6(Word) override { return 0; }  // 6
    std::uint32_t TOLM_THISCALL ObjSlot7(Word, Word) override { return 0; }  // 7
    std::uint32_t TOLM_THISCALL ObjSlot8(void* record) override;  // 8
    std::uint32_t TOLM_THISCALL ObjSlot9(Word) override { return 1; }  // 9
    void TOLM_THISCALL ObjSlot10(Word, Word, Word, Word, Word, Word, Word) override {}  // 10
    std::uint32_t TOLM_THISCALL DoCommand(std::uint32_t code, void* data) override;  // 11

    // Copies the block's triangles to the request's buffer if they fit; reached only through
    // CMD_GET_BLOCK_DATA. Returns the bytes copied.
    std::uint32_t GetBlockData(BlockRequest* request);
};

// The words sit right after the table pointer, which the tests check on a real object.
static_assert(sizeof(ZGX_obj) == kObjectWordsAt + sizeof(ObjectWords), "table pointer and sixteen words");
// Given back without running any code of its own.
static_assert(std::is_trivially_destructible_v<ZGX_obj>);

// A new object with all its words cleared, or null when the module's allocator has no
// memory for it.
ZGX_obj* CreateObject();

}  // namespace tolm
