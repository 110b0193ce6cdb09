// The block-data command for a 1 million triangle block into a buffer of exactly its size,
// against memcpy of the same bytes between the same two places.
#include <cstring>
#include <vector>

#include "bench/bench_mesh.h"
#include "bench/side_by_side.h"
#include "collision/scene_object.h"
#include "collision/vertex_block.h"
#include "host/collision_records.h"
#include "host/object_interface.h"

namespace tolm::bench {
namespace {

void GetBlockDataCase(benchmark::State& state) {
    const BenchMesh& mesh = MeshOf<12, IndexOrder::Sequential>();
    const std::size_t bytes = mesh.OutputBytes();
    ZGX_obj* object = CreateObject();
    BuildVertexBlock(mesh.Source(), object);
    std::vector<std::uint8_t> buffer(bytes);
    BlockRequest request{};

    const Part command{"GetBlockData",
                       [&] {
                           // Keeping the result and clobbering memory stop the compiler from
                           // dropping a call whose output nothing here reads.
                           benchmark::DoNotOptimize(object->DoCommand(CMD_GET_BLOCK_DATA, &request));
                           benchmark::ClobberMemory();
                       },
                       [&] {
                           // Built anew before the command runs, so nothing an earlier run wrote
                           // into the request carries over.
                           request = {0, kWholeBlock, mesh.Triangles(), buffer.data()};
                       }};
    const Part copy{"memcpy", [&] {
                        std::memcpy(buffer.data(), object->vertexBlock->data, bytes);
                        benchmark::ClobberMemory();
                    }};
    MeasureThroughput(state, bytes, command, {copy});
    // Judges the last run of the command; any other count marks the case as failed.
    if (request.filled != 1) state.SkipWithError("the block-data command did not fill the buffer");
    // Comes after the measurement because the copy part reads the object's vertex block.
    object->DoCommand(CMD_RELEASE, nullptr);
}

// The initialiser registers the case before main runs, so no other code has to call it.
[[maybe_unused]] const bool kRegistered = [] {
    benchmark::RegisterBenchmark("GetBlockData/exact_buffer", GetBlockDataCase)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    return true;
}();

}  // namespace
}  // namespace tolm::bench
