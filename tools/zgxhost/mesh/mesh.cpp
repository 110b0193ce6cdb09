/*
 * Turns OBJ text, from a file or from the cube kept here, into a Mesh that holds both the original
 * faces and the triangles cut from them. Both loaders parse with ReadObj and then run
 * Triangulated, which checks the triangle total, splits face after face and collects warnings. Of
 * the measurements, face counts and area come from the faces' corner lists, bounds and the
 * triangle count from the triangle indices.
 */
#include "tools/zgxhost/mesh/mesh.h"

#include <algorithm>
#include <span>
#include <string_view>

#include "host/mesh_records.h"
#include "tools/zgxhost/failure/failure.h"
#include "tools/zgxhost/mesh/face_geometry.h"
#include "tools/zgxhost/mesh/triangulate.h"
#include "tools/zgxhost/system/file_bytes.h"
#include "tools/zgxhost/text/text_decoding.h"

namespace tolm::zgxhost {
namespace {

// Each face lists its corners counter-clockwise as seen from outside: 1 2 6 5 lies at y = -0.5 and
// its normal is -y. The `f` lines number vertices from 1, while k in the note starts at 0.
constexpr std::string_view kCube = R"(# vertex k at (x, y, z) = -0.5 or 0.5 by its bits 1, 2 and 4
v -0.5 -0.5 -0.5
v 0.5 -0.5 -0.5
v -0.5 0.5 -0.5
v 0.5 0.5 -0.5
v -0.5 -0.5 0.5
v 0.5 -0.5 0.5
v -0.5 0.5 0.5
v 0.5 0.5 0.5
g sides
f 1 2 6 5
f 2 4 8 6
f 4 3 7 8
f 3 1 5 7
g top and bottom
f 5 6 8 7
f 1 3 4 2
)";

// Faces that no triangles cover exactly once are named up to this many, the rest counted.
constexpr std::size_t kNamedBadFaces = 5;

// The byte size of a vertex block's array is a 32-bit number.
constexpr std::uint64_t kMostTriangles = 0xFFFFFFFFu / kTriangleBytes;

Mesh Triangulated(ObjFile file, const std::string& name) {
    Mesh mesh{name, std::move(file.positions), {}, {}};
    std::uint64_t triangleTotal = 0;
    // Totalled before any face is split, so an oversized file fails early; the limit also keeps
    // the 32-bit sum in TriangleCount from wrapping.
    for (const ObjGroup& group : file.groups) triangleTotal += CountFaces(group.faces).Triangles();
    if (triangleTotal > kMostTriangles) {
        throw InputError("mesh file '" + name + "': its faces give " + std::to_string(triangleTotal) +
                         " triangles, more than the " + std::to_string(kMostTriangles) +
                         " that one vertex block can hold");
    }
    Triangulator triangulator;
    std::vector<std::uint32_t> triangles;
    std::size_t badFaces = 0;
    for (ObjGroup& group : file.groups) {
        MeshGroupData data{std::move(group.name), std::move(group.faces), {}};
        data.indices.reserve(3 * CountFaces(data.faces).Triangles());
        std::size_t first = 0;
        for (std::size_t face = 0; face < data.faces.cornerCounts.size(); ++face) {
            const std::span<const std::uint32_t> corners(&data.faces.corners[first], data.faces.cornerCounts[face]);
            first += corners.size();
            triangles.clear();
            // The increment runs only for a failed face, so 7 failures give 5 named warnings and
            // one for 2 more. A failed face still keeps its triangles.
            if (!triangulator.Triangulate(mesh.positions, corners, triangles) && ++badFaces <= kNamedBadFaces) {
                mesh.warnings.push_back("mesh file '" + name + "', line " + std::to_string(data.faces.lines[face]) +
                                        ": the face of " + std::to_string(corners.size()) +
                                        " corners is not a simple polygon (its edges cross or overlap), so "
                                        "no triangles cover it exactly once");
            }
            // Triangulate numbers corners within the face, from 0 to n - 1: in face 2 4 8 6,
            // stored as 1 3 7 5, its corner 2 is vertex 7.
            for (const std::uint32_t corner : triangles) data.indices.push_back(corners[corner]);
        }
        mesh.groups.push_back(std::move(data));
    }
    if (badFaces > kNamedBadFaces) {
        mesh.warnings.push_back("mesh file '" + name + "': " + std::to_string(badFaces - kNamedBadFaces) +
                                " more faces are not simple polygons");
    }
    return mesh;
}

}  // namespace

std::uint32_t Mesh::TriangleCount() const {
    std::uint32_t total = 0;
    for (const MeshGroupData& group : groups) total += static_cast<std::uint32_t>(group.indices.size() / 3);
    return total;
}

FaceCounts CountFaces(const ObjFaces& faces) {
    FaceCounts counts;
    counts.faces = faces.cornerCounts.size();
    for (const std::uint32_t corners : faces.cornerCounts) counts.corners += corners;
    return counts;
}

FaceCounts Mesh::Counts() const {
    FaceCounts total;
    for (const MeshGroupData& group : groups) {
        const FaceCounts counts = CountFaces(group.faces);
        total.faces += counts.faces;
        total.corners += counts.corners;
    }
    return total;
}

Mesh BuiltInCube() {
    const std::string name = "built-in cube";
    return Triangulated(ReadObj(kCube, name), name);
}

// The path as given opens the file; its valid UTF-8 form goes into messages and Mesh::name.
Mesh LoadObjMesh(const std::string& path) {
    const std::string name = ValidUtf8(path);
    return Triangulated(ReadObj(DecodeText(ReadRegularFile(path, "mesh file")), name), name);
}

// The Newell vector is twice as long as the face's area, hence the halving: the cube's six unit
// squares give 6.
double FaceArea(const Mesh& mesh) {
    double area = 0;
    for (const MeshGroupData& group : mesh.groups) {
        std::size_t first = 0;
        for (const std::uint32_t count : group.faces.cornerCounts) {
            area += Length(NewellVector(mesh.positions, {&group.faces.corners[first], count})) / 2;
            first += count;
        }
    }
    return area;
}

// A vertex that no face uses does not widen the box. `any` lets the first vertex set both limits,
// as starting from the zeros would pull in the origin; without triangles the zeros are returned.
Bounds BoundsOf(const Mesh& mesh) {
    bool any = false;
    Bounds bounds{{0, 0, 0}, {0, 0, 0}};
    for (const MeshGroupData& group : mesh.groups) {
        for (std::uint32_t index : group.indices) {
            const Position& p = mesh.positions[index];
            for (int axis = 0; axis < 3; ++axis) {
                bounds.min[axis] = any ? std::min(bounds.min[axis], p[axis]) : p[axis];
                bounds.max[axis] = any ? std::max(bounds.max[axis], p[axis]) : p[axis];
            }
            any = true;
        }
    }
    return bounds;
}

}  // namespace tolm::zgxhost
