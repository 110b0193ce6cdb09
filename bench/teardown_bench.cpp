// The release of a scene object whose collision record sits in a node of many members (one
// linear search), and of one at the foot of a chain of nodes that all reach 0 references;
// each against the frees it cannot avoid and, for the nodes, a plain search of the members;
// and, as the release's limit, the frees with an SSE2 scan of the same links.
#include <emmintrin.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bench/collision_chain.h"
#include "bench/side_by_side.h"
#include "host/object_interface.h"
#include "platform/module_memory.h"
#include "platform/platform.h"

namespace tolm::bench {
namespace {

// The record is listed last, so the search reads every member.
struct NodeOfMembers {
    explicit NodeOfMembers(std::uint32_t memberCount) : others(memberCount - 1), members(memberCount) {
        for (std::uint32_t i = 0; i + 1 < memberCount; ++i) members[i] = &others[i];
        node.members = members.data();
    }

    void Admit(ZGX_obj* object) {
        members.back() = &object->collisionRecord->link;
        node.memberCount = static_cast<std::uint32_t>(members.size());
        node.refs = node.memberCount;  // never reaches 0 here
    }

    CollisionNode node{};
    std::vector<MembershipLink> others;
    std::vector<MembershipLink*> members;
};

// What the release of one object without blocks must give back: the object and its record.
struct ObjectAndRecord {
    void* object;
    void* record;
};

ObjectAndRecord AllocateObjectAndRecord() {
    return {platform::AllocateModuleMemory(sizeof(ZGX_obj)), HeapAlloc(GetProcessHeap(), 0, sizeof(CollisionRecord))};
}

void Free(const ObjectAndRecord& blocks) {
    platform::FreeModuleMemory(blocks.object);
    HeapFree(GetProcessHeap(), 0, blocks.record);
}

// Whether link is among the members: every link compared, sixteen an aligned step, and one test
// at the end. No search that stops at the first match can read and compare the links faster.
bool ScanForLink(const std::vector<MembershipLink*>& members, const MembershipLink* link) {
    const __m128i wanted = _mm_set1_epi32(static_cast<int>(reinterpret_cast<std::uintptr_t>(link)));
    MembershipLink* const* first = members.data();
    MembershipLink* const* const end = first + members.size();
    bool found = false;
    for (; first != end && (reinterpret_cast<std::uintptr_t>(first) & 15) != 0; ++first) found |= *first == link;
    __m128i any = _mm_setzero_si128();
    for (; end - first >= 16; first += 16) {
        const auto* lines = reinterpret_cast<const __m128i*>(first);
        any = _mm_or_si128(any, _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi32(_mm_load_si128(lines), wanted),
                                                          _mm_cmpeq_epi32(_mm_load_si128(lines + 1), wanted)),
                                             _mm_or_si128(_mm_cmpeq_epi32(_mm_load_si128(lines + 2), wanted),
                                                          _mm_cmpeq_epi32(_mm_load_si128(lines + 3), wanted))));
    }
    for (; first != end; ++first) found |= *first == link;
    return found || _mm_movemask_epi8(any) != 0;
}

void ReleaseInNodeCase(benchmark::State& state, std::uint32_t memberCount) {
    const std::uint32_t releases = std::max(1u, 10'000 / memberCount);
    std::vector<NodeOfMembers> nodes;
    nodes.reserve(releases);
    for (std::uint32_t i = 0; i < releases; ++i) nodes.emplace_back(memberCount);
    std::vector<ZGX_obj*> objects(releases);
    std::vector<ObjectAndRecord> blocks(releases);

    const Part release{"ReleaseObject",
                       [&] {
                           for (ZGX_obj* object : objects) object->DoCommand(CMD_RELEASE, nullptr);
                       },
                       [&] {
                           for (std::uint32_t i = 0; i < releases; ++i) {
                               objects[i] = ObjectWithRecordIn(&nodes[i].node);
                               nodes[i].Admit(objects[i]);
                           }
                       }};
    const Part frees{"frees", [&] { std::for_each(blocks.begin(), blocks.end(), Free); },
                     [&] { std::generate(blocks.begin(), blocks.end(), AllocateObjectAndRecord); }};
    const Part search{"search", [&] {
                          for (const NodeOfMembers& node : nodes) {
                              const std::vector<MembershipLink*>& members = node.members;
                              benchmark::DoNotOptimize(std::find(members.begin(), members.end(), members.back()));
                          }
                      }};
    const Part freesAndScan{"frees_and_scan",
                            [&] {
                                std::for_each(blocks.begin(), blocks.end(), Free);
                                for (const NodeOfMembers& node : nodes) {
                                    benchmark::DoNotOptimize(ScanForLink(node.members, node.members.back()));
                                }
                            },
                            [&] { std::generate(blocks.begin(), blocks.end(), AllocateObjectAndRecord); }};
    MeasureCost(state, releases, release, {frees, search}, {freesAndScan});
    if (nodes.front().node.memberCount != memberCount - 1) {
        state.SkipWithError("the release left the node's members as they were");
    }
}

void ReleaseChainCase(benchmark::State& state, std::uint32_t nodeCount) {
    CollisionChain released{}, freed{};
    const Part release{"ReleaseObject", [&] { released.object->DoCommand(CMD_RELEASE, nullptr); },
                       [&] { released = MakeCollisionChain(nodeCount); }};
    const Part frees{"frees",
                     [&] {
                         platform::FreeModuleMemory(freed.object);
                         for (void* block : freed.heapBlocks) HeapFree(GetProcessHeap(), 0, block);
                     },
                     [&] { freed = MakeCollisionChain(nodeCount); }};
    MeasureCost(state, 1, release, {frees});
}

[[maybe_unused]] const bool kRegistered = [] {
    for (std::uint32_t members : {10u, 1'000u, 100'000u}) {
        benchmark::RegisterBenchmark(("ReleaseObject/node_members:" + std::to_string(members)).c_str(),
                                     ReleaseInNodeCase, members)
            ->UseManualTime()
            ->Unit(benchmark::kMicrosecond);
    }
    benchmark::RegisterBenchmark("ReleaseObject/chain_nodes:1000", ReleaseChainCase, 1'000u)
        ->UseManualTime()
        ->Unit(benchmark::kMicrosecond);
    return true;
}();

}  // namespace
}  // namespace tolm::bench
