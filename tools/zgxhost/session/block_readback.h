#pragma once
// The triangles that the module handed back through the block data, measured against the
// mesh that the file gives: one vertex entry a triangle corner, each face's n - 2 triangles in
// turn, group after group.
#include <span>
#include <string>

#include "host/mesh_records.h"
#include "tools/zgxhost/mesh/mesh.h"

namespace tolm::zgxhost {

// The first entry that is not the vertex that the mesh's triangles put there, described; an
// empty text when every entry is. `entries` holds three entries for each of the mesh's triangles.
std::string FirstMismatch(const Mesh& mesh, std::span<const VertexEntry> entries);

// The area that the entries' triangles cover, each taken as positive in the plane of the face
// it belongs to: the faces' area (FaceArea) when they cover each face exactly once; another
// figure when some reach outside their face, fold back or lose a corner (though an overlap can
// hide behind a gap of the same size). `entries` holds three for each triangle the faces give.
double AreaCovered(const Mesh& mesh, std::span<const VertexEntry> entries);

}  // namespace tolm::zgxhost
