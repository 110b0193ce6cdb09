#pragma once
// What bounds a gather by the memory traffic it cannot avoid: reading its inputs, and moving
// as many bytes in and out as it does. Both take meshes whose vertices are each used once, so
// the vertex arrays hold as many vertices as the groups have entries.
#include <cstdint>

#include "host/mesh_records.h"

namespace tolm::bench {

// Reads the leading 12 bytes of every indexed vertex in the gather's order, with the next
// vertices prefetched, and writes nothing. Returns a fold of the bytes, to be kept.
std::uint32_t ReadInIndexOrder(const MeshSource& source);

// Reads each group's indices and vertices front to back, 16 bytes at a time, and writes 12
// bytes an entry to out: the gather's volume of reads and writes without its scattered order.
// Knows the strides 12 and 32; false, having copied less, for any other. A group's entries
// past a multiple of 4 are left out.
bool CopyGatherVolume(const MeshSource& source, std::uint8_t* out);

}  // namespace tolm::bench
