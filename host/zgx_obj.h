#pragma once
// The scene object that the driver makes for the host: the table pointer and sixteen 32-bit
// words, whose layout the host shares. The module writes only vertexBlock and
// secondVertexBlock (BuildVertexBlock); the host fills the list heads and the record, which
// the release command frees; the host words are the host's alone.
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "host/object_interface.h"

namespace tolm {

struct AuxEntry;
struct BlockRequest;
struct CollisionRecord;
struct SpoItemEntry;
struct VertexBlock;

// The sixteen words that follow the table pointer. A plain record of its own: its offsets
// are checked here, and host programs built with the sanitizers reach the fields without
// needing the module's type information for ZGX_obj.
struct ObjectWords {
    // Every word starts cleared: the host may rely on none of them, and the release of an
    // object the host never prepared must find nulls, not leftovers.
    std::uint32_t hostWords1to6[6] = {};
    VertexBlock* vertexBlock = nullptr;
    VertexBlock* secondVertexBlock = nullptr;
    std::uint32_t hostWords9to12[4] = {};
    AuxEntry* auxEntries = nullptr;
    SpoItemEntry* spoItems = nullptr;
    CollisionRecord* collisionRecord = nullptr;
    std::uint32_t hostWord16 = 0;
};

// Byte offsets in the object, whose words begin after the 4-byte table pointer.
inline constexpr std::size_t kObjectWordsAt = 4;
static_assert(sizeof(void*) == 4);
static_assert(std::is_standard_layout_v<ObjectWords>);
static_assert(sizeof(ObjectWords) == 64);
static_assert(kObjectWordsAt + offsetof(ObjectWords, hostWords1to6) == 4);
static_assert(kObjectWordsAt + offsetof(ObjectWords, vertexBlock) == 28);
static_assert(kObjectWordsAt + offsetof(ObjectWords, secondVertexBlock) == 32);
static_assert(kObjectWordsAt + offsetof(ObjectWords, hostWords9to12) == 36);
static_assert(kObjectWordsAt + offsetof(ObjectWords, auxEntries) == 52);
static_assert(kObjectWordsAt + offsetof(ObjectWords, spoItems) == 56);
static_assert(kObjectWordsAt + offsetof(ObjectWords, collisionRecord) == 60);
static_assert(kObjectWordsAt + offsetof(ObjectWords, hostWord16) == 64);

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
    std::uint32_t _GetBlockData(BlockRequest* request);
};

// The words sit right after the table pointer, which the tests check on a real object.
static_assert(sizeof(ZGX_obj) == kObjectWordsAt + sizeof(ObjectWords), "table pointer and sixteen words");
// Given back without running any code of its own.
static_assert(std::is_trivially_destructible_v<ZGX_obj>);

}  // namespace tolm
