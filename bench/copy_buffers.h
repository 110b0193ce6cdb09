#pragma once
// Two buffers of one vertex block's size for the baselines, allocated and touched once, so no
// baseline pays for first-touch page faults.
#include <cstdint>
#include <vector>

#include "bench/bench_mesh.h"

namespace tolm::bench {

struct CopyBuffers {
    std::vector<std::uint8_t> source = std::vector<std::uint8_t>(BenchMesh::LargestOutputBytes(), 0x5A);
    std::vector<std::uint8_t> target = std::vector<std::uint8_t>(BenchMesh::LargestOutputBytes(), 0xA5);
};

inline CopyBuffers& TheCopyBuffers() {
    static CopyBuffers buffers;
    return buffers;
}

}  // namespace tolm::bench
