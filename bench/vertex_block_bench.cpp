// BuildVertexBlock against the baselines that bound it: memcpy of the block's bytes, the
// obvious gather loop and the module's earlier loop of single entries, and as limits the
// gather's own reads alone and a copy of its read and write volume. The large meshes' vertex
// data far exceeds the caches; the small ones are gathered again and again from cache.
#include <cstring>
#include <string>

#include "bench/bench_mesh.h"
#include "bench/copy_buffers.h"
#include "bench/gather_bounds.h"
#include "bench/reference_gather.h"
#include "bench/side_by_side.h"
#include "collision/scene_object.h"
#include "collision/vertex_block.h"
#include "host/object_interface.h"
#include "platform/platform.h"

namespace tolm::bench {
namespace {

void DropBlock(ZGX_obj* object) {
    ReleaseVertexBlock(object->vertexBlock);
    object->vertexBlock = nullptr;
}

// The block will most likely take the heap memory of the one dropped before it; touched here,
// it is as warm as the target that each baseline wrote one part before. Otherwise the small
// cases would time the build's writes to memory that the baselines pushed out of the caches.
void WarmNextBlock(std::size_t bytes) {
    void* memory = HeapAlloc(GetProcessHeap(), 0, bytes);
    std::memset(memory, 0, bytes);
    benchmark::DoNotOptimize(memory);
    HeapFree(GetProcessHeap(), 0, memory);
}

void BuildVertexBlockCase(benchmark::State& state, const BenchMesh& (*meshOf)()) {
    const BenchMesh& mesh = meshOf();
    const MeshSource& source = *mesh.Source();
    CopyBuffers& buffers = TheCopyBuffers();
    const std::size_t bytes = mesh.OutputBytes();
    auto* gathered = reinterpret_cast<VertexEntry*>(buffers.target.data());
    ZGX_obj* object = CreateObject();

    // Figures of a gather that went wrong would mean nothing.
    BuildVertexBlock(&source, object);
    ReferenceGather(source, gathered);
    if (object->vertexBlock == nullptr || std::memcmp(object->vertexBlock->data, gathered, bytes) != 0) {
        state.SkipWithError("BuildVertexBlock and the reference gather disagree");
    } else if (!CopyGatherVolume(source, buffers.target.data())) {
        state.SkipWithError("the copy of the gather's volume knows no such stride");
    } else {
        const Part build{"BuildVertexBlock",
                         [&] {
                             BuildVertexBlock(&source, object);
                             benchmark::DoNotOptimize(object->vertexBlock);
                         },
                         [&] {
                             DropBlock(object);
                             WarmNextBlock(bytes);
                         }};
        const Part copy{"memcpy", [&] {
                            std::memcpy(buffers.target.data(), buffers.source.data(), bytes);
                            benchmark::ClobberMemory();
                        }};
        const Part reference{"reference", [&] {
                                 ReferenceGather(source, gathered);
                                 benchmark::ClobberMemory();
                             }};
        const Part singleEntries{"single_entries", [&] {
                                     SingleEntryGather(source, gathered);
                                     benchmark::ClobberMemory();
                                 }};
        const Part read{"read", [&] { benchmark::DoNotOptimize(ReadInIndexOrder(source)); }};
        const Part copyVolume{"copy_volume", [&] {
                                  benchmark::DoNotOptimize(CopyGatherVolume(source, buffers.target.data()));
                                  benchmark::ClobberMemory();
                              }};
        MeasureThroughput(state, bytes, build, {copy, reference, singleEntries}, {read, copyVolume});
    }
    DropBlock(object);
    object->DoCommand(CMD_RELEASE, nullptr);
}

struct MeshCase {
    const char* name;
    const BenchMesh& (*meshOf)();
};

[[maybe_unused]] const bool kRegistered = [] {
    using enum IndexOrder;
    const MeshCase cases[] = {
        {"sequential_stride12", &MeshOf<12, Sequential>},
        {"sequential_stride32", &MeshOf<32, Sequential>},
        {"shuffled_stride12", &MeshOf<12, Shuffled>},
        {"in_cache/sequential_stride12/triangles:10000", &MeshOf<12, Sequential, 10'000>},
        {"in_cache/sequential_stride12/triangles:100000", &MeshOf<12, Sequential, 100'000>},
        {"in_cache/shuffled_stride12/triangles:10000", &MeshOf<12, Shuffled, 10'000>},
        {"in_cache/shuffled_stride12/triangles:100000", &MeshOf<12, Shuffled, 100'000>},
    };
    for (const MeshCase& mesh : cases) {
        benchmark::RegisterBenchmark((std::string("BuildVertexBlock/") + mesh.name).c_str(), BuildVertexBlockCase,
                                     mesh.meshOf)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    }
    return true;
}();

}  // namespace
}  // namespace tolm::bench
