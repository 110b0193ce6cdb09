#pragma once
// The collision data that the host hangs on a scene object and the object's teardown frees.
// All of it is allocated by the host from the process heap. Parts the module never reads
// are the host's.
#include <cstddef>
#include <cstdint>

struct CollisionDesignTemplate;

namespace tolm {

struct AuxEntry {
    std::uint8_t hostData[16];
    AuxEntry* next;
};
static_assert(sizeof(AuxEntry) == 20);
static_assert(offsetof(AuxEntry, next) == 16);

struct SpoItemEntry {
    void* item;  // an item of the host's SPO store
    SpoItemEntry* next;
};
static_assert(sizeof(SpoItemEntry) == 8);
static_assert(offsetof(SpoItemEntry, item) == 0);
static_assert(offsetof(SpoItemEntry, next) == 4);

// The address of a member's link is what stands for the member in its node's members.
struct MembershipLink {
    std::uint32_t hostData;
};

struct CollisionNode;

struct CollisionRecord {
    std::uint8_t hostData[8];
    CollisionDesignTemplate* designTemplate;
    std::uint32_t hostWord;
    CollisionNode* node;
    MembershipLink link;
};
static_assert(offsetof(CollisionRecord, designTemplate) == 8);
static_assert(offsetof(CollisionRecord, node) == 16);
static_assert(offsetof(CollisionRecord, link) == 20);

struct CollisionNode {
    CollisionNode* parent;
    std::uint32_t memberCount;
    MembershipLink** members;  // memberCount entries, each a member's link address
    std::uint8_t hostData[80];
    void* bufferA;
    std::uint32_t refs;
    MembershipLink link;
    void* bufferB;
};
static_assert(sizeof(CollisionNode) == 108);
static_assert(offsetof(CollisionNode, parent) == 0);
static_assert(offsetof(CollisionNode, memberCount) == 4);
static_assert(offsetof(CollisionNode, members) == 8);
static_assert(offsetof(CollisionNode, bufferA) == 92);
static_assert(offsetof(CollisionNode, refs) == 96);
static_assert(offsetof(CollisionNode, link) == 100);
static_assert(offsetof(CollisionNode, bufferB) == 104);

// What the host passes with the block-data command.
struct BlockRequest {
    std::uint32_t filled;     // out: 1 when copied, 0 when the buffer was too small
    std::uint32_t kind;       // in: must be kWholeBlock
    std::uint32_t triangles;  // in: capacity in triangles; out: the block's triangles
    void* buffer;             // 36 bytes a triangle
};
static_assert(sizeof(BlockRequest) == 16);
static_assert(offsetof(BlockRequest, filled) == 0);
static_assert(offsetof(BlockRequest, kind) == 4);
static_assert(offsetof(BlockRequest, triangles) == 8);
static_assert(offsetof(BlockRequest, buffer) == 12);

inline constexpr std::uint32_t kWholeBlock = 0xFFFFFFFF;

}  // namespace tolm
