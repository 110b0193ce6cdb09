// BuildVertexBlock on the 1 million triangle meshes, against memcpy of the block's bytes (the
// limit for output of that size) and against the obvious gather loop.
#include <cstring>
#include <string>
#include <utility>

#include "bench/bench_mesh.h"
#include "bench/copy_buffers.h"
#include "bench/reference_gather.h"
#include "bench/side_by_side.h"
#include "collision/scene_object.h"
#include "collision/vertex_block.h"
#include "host/object_interface.h"

namespace tolm::bench {
namespace {

void DropBlock(ZGX_obj* object) {
    ReleaseVertexBlock(object->vertexBlock);
    object->vertexBlock = nullptr;
}

void BuildVertexBlockCase(benchmark::State& state, const BenchMesh& (*meshOf)()) {
    const BenchMesh& mesh = meshOf();
    CopyBuffers& buffers = TheCopyBuffers();
    const std::size_t bytes = BenchMesh::OutputBytes();
    auto* referenceOut = reinterpret_cast<VertexEntry*>(buffers.target.data());
    ZGX_obj* object = CreateObject();

    // Figures of a gather that went wrong would mean nothing.
    BuildVertexBlock(mesh.Source(), object);
    ReferenceGather(*mesh.Source(), referenceOut);
    if (object->vertexBlock == nullptr || std::memcmp(object->vertexBlock->data, referenceOut, bytes) != 0) {
        state.SkipWithError("BuildVertexBlock and the reference gather disagree");
    } else {
        const Part build{"BuildVertexBlock",
                         [&] {
                             BuildVertexBlock(mesh.Source(), object);
                             benchmark::DoNotOptimize(object->vertexBlock);
                         },
                         [&] { DropBlock(object); }};
        const Part copy{"memcpy", [&] {
                            std::memcpy(buffers.target.data(), buffers.source.data(), bytes);
                            benchmark::ClobberMemory();
                        }};
        const Part reference{"reference", [&] {
                                 ReferenceGather(*mesh.Source(), referenceOut);
                                 benchmark::ClobberMemory();
                             }};
        MeasureThroughput(state, bytes, build, {copy, reference});
    }
    DropBlock(object);
    object->DoCommand(CMD_RELEASE, nullptr);
}

[[maybe_unused]] const bool kRegistered = [] {
    for (const auto& [name, mesh] : {std::pair{"sequential_stride12", &SequentialStride12},
                                     std::pair{"sequential_stride32", &SequentialStride32},
                                     std::pair{"shuffled_stride12", &ShuffledStride12}}) {
        benchmark::RegisterBenchmark((std::string("BuildVertexBlock/") + name).c_str(), BuildVertexBlockCase, mesh)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    }
    return true;
}();

}  // namespace
}  // namespace tolm::bench
