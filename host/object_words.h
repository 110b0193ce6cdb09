#pragma once
// The layout of a scene object as the host shares it: after the table pointer, sixteen
// 32-bit words. The module writes only vertexBlock and secondVertexBlock (BuildVertexBlock);
// the host fills the list heads and the record, which the release command frees; the host
// words are the host's alone.
#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace tolm {

struct AuxEntry;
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

}  // namespace tolm
