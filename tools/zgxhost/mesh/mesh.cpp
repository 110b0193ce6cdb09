#include "tools/zgxhost/mesh/mesh.h"

#include <algorithm>
#include <new>
#include <span>
#include <string_view>

#include "host/mesh_records.h"
#include "tools/zgxhost/failure/failure.h"
#include "tools/zgxhost/mesh/face_geometry.h"
#include "tools/zgxhost/mesh/obj_text.h"
#include "tools/zgxhost/mesh/triangulate.h"
#include "tools/zgxhost/text/text_decoding.h"

namespace tolm::zgxhost {
namespace {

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

// A block smaller than this finds room in any 32-bit address space that holds the mesh.
constexpr std::uint64_t kRoomKeptFrom = std::uint64_t{256} << 20;

// Faces that no triangles cover exactly once are named up to this many, the rest counted.
constexpr std::size_t kNamedBadFaces = 5;

// The byte size of a vertex block's array is a 32-bit number.
constexpr std::uint64_t kMostTriangles = 0xFFFFFFFFu / kTriangleBytes;

double Dot(const Vector3& a, const Vector3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

double SquaredDistance(const Position& a, const Position& b) {
    double sum = 0;
    for (int axis = 0; axis < 3; ++axis) sum += (double{a[axis]} - b[axis]) * (double{a[axis]} - b[axis]);
    return sum;
}

// A quad convex in its own plane, the commonest face of real meshes, split along its shorter
// diagonal: the general triangulator's set-up costs far more than the split. False for any
// other quad, which the triangulator takes.
bool SplitConvexQuad(const std::vector<Position>& positions, std::span<const std::uint32_t> corners,
                     const Vector3& newell, std::vector<std::uint32_t>& indices) {
    const Position* p[4] = {&positions[corners[0]], &positions[corners[1]], &positions[corners[2]],
                            &positions[corners[3]]};
    // Each corner's turn, seen along the face's normal, is the turn of the corners projected
    // into the face's plane: all four positive is a strictly convex quad, wound as the face is.
    for (int i = 0; i < 4; ++i) {
        if (!(Dot(DoubleAreaVector(*p[(i + 3) % 4], *p[i], *p[(i + 1) % 4]), newell) > 0)) return false;
    }
    const int first = SquaredDistance(*p[0], *p[2]) <= SquaredDistance(*p[1], *p[3]) ? 0 : 1;
    const auto at = [&](int k) { return corners[(first + k) % 4]; };
    indices.insert(indices.end(), {at(0), at(1), at(2), at(0), at(2), at(3)});
    return true;
}

std::string Megabytes(std::uint64_t bytes) { return std::to_string((bytes + (1 << 20) - 1) >> 20) + " MB"; }

// Whether the counts are of faces of 3 corners or more, which give n - 2 triangles each.
bool Whole(const FaceCounts& counts) { return counts.corners >= 3 * counts.faces; }

// Each face split into triangles as it is read, straight into the group's lists, which are
// made to measure: nothing of the file is held but what the host needs.
class TriangulatingSink : public ObjSink {
public:
    explicit TriangulatingSink(Mesh& mesh) : mesh_(mesh) {}

    void Positions(std::vector<Position> positions, const FaceCounts& total) override {
        // A face of fewer than 3 corners among them is named as the faces are read.
        if (Whole(total) && total.Triangles() > kMostTriangles) {
            throw InputError("mesh file '" + mesh_.name + "': its faces give " + std::to_string(total.Triangles()) +
                             " triangles, more than the " + std::to_string(kMostTriangles) +
                             " that one vertex block can hold");
        }
        mesh_.positions = std::move(positions);
        if (!Whole(total)) return;
        total_ = total;
        // Room for the module's block before the triangles' lists are made, where it matters.
        if (ModuleBlockBytes(total.Triangles()) >= kRoomKeptFrom) {
            mesh_.blockRoom = AddressRoom(static_cast<std::size_t>(ModuleBlockBytes(total.Triangles())));
        }
    }

    void StartGroup(std::string name, const FaceCounts& size) override {
        MeshGroupData& group = mesh_.groups.emplace_back();
        group.name = std::move(name);
        // The largest first, while the address space has the longest free ranges.
        if (Whole(size)) group.indices.reserve(3 * size.Triangles());
        group.cornerCounts.reserve(size.faces);
        group.lines.reserve(size.faces);
    }

    void Face(std::span<const std::uint32_t> corners, std::uint32_t line) override {
        MeshGroupData& group = mesh_.groups.back();
        const Vector3 newell = NewellVector(mesh_.positions, corners);
        mesh_.faceArea += Length(newell) / 2;
        group.cornerCounts.push_back(static_cast<std::uint32_t>(corners.size()));
        group.lines.push_back(line);
        if (corners.size() == 3) {
            group.indices.insert(group.indices.end(), corners.begin(), corners.end());
            return;
        }
        if (corners.size() == 4 && SplitConvexQuad(mesh_.positions, corners, newell, group.indices)) return;
        triangles_.clear();
        if (!triangulator_.Triangulate(mesh_.positions, corners, triangles_) && ++badFaces_ <= kNamedBadFaces) {
            mesh_.warnings.push_back("mesh file '" + mesh_.name + "', line " + std::to_string(line) + ": the face of " +
                                     std::to_string(corners.size()) +
                                     " corners is not a simple polygon (its edges cross or overlap), so "
                                     "no triangles cover it exactly once");
        }
        for (const std::uint32_t corner : triangles_) group.indices.push_back(corners[corner]);
    }

    void Finish() {
        if (badFaces_ > kNamedBadFaces) {
            mesh_.warnings.push_back("mesh file '" + mesh_.name + "': " + std::to_string(badFaces_ - kNamedBadFaces) +
                                     " more faces are not simple polygons");
        }
    }

    // What was known of the mesh's size when memory ran out.
    std::string Needs() const {
        if (total_.faces == 0) {
            return "its vertices alone, 12 bytes each, did not fit";
        }
        const std::uint64_t host = HostMeshBytes(mesh_.positions.size(), total_);
        const std::uint64_t block = ModuleBlockBytes(total_.Triangles());
        return "its " + std::to_string(total_.Triangles()) + " triangles need " + Megabytes(host + block) + " (" +
               Megabytes(host) + " in zgxhost, " + Megabytes(block) + " for the module's block)";
    }

private:
    Mesh& mesh_;
    Triangulator triangulator_;
    std::vector<std::uint32_t> triangles_;
    std::size_t badFaces_ = 0;
    FaceCounts total_;
};

Mesh ReadMesh(ObjText& text, const std::string& name) {
    Mesh mesh;
    mesh.name = name;
    TriangulatingSink sink(mesh);
    try {
        ReadObj(text, name, sink);
    } catch (const std::bad_alloc&) {
        throw ToolError("zgxhost ran out of memory reading mesh file '" + name + "': " + sink.Needs() +
                        "; a 32-bit process has at most 4 GB: give a smaller mesh");
    }
    sink.Finish();
    return mesh;
}

}  // namespace

std::uint32_t Mesh::TriangleCount() const {
    std::uint32_t total = 0;
    for (const MeshGroupData& group : groups) total += static_cast<std::uint32_t>(group.indices.size() / 3);
    return total;
}

FaceCounts CountFaces(const MeshGroupData& group) {
    FaceCounts counts;
    counts.faces = group.cornerCounts.size();
    for (const std::uint32_t corners : group.cornerCounts) counts.corners += corners;
    return counts;
}

FaceCounts Mesh::Counts() const {
    FaceCounts total;
    for (const MeshGroupData& group : groups) {
        const FaceCounts counts = CountFaces(group);
        total.faces += counts.faces;
        total.corners += counts.corners;
    }
    return total;
}

std::uint64_t HostMeshBytes(std::uint64_t vertices, const FaceCounts& counts) {
    return vertices * sizeof(Position) + counts.Triangles() * 3 * sizeof(std::uint32_t) +
           counts.faces * 2 * sizeof(std::uint32_t);
}

std::uint64_t ModuleBlockBytes(std::uint64_t triangles) { return triangles * kTriangleBytes; }

Mesh BuiltInCube() {
    MemoryObjText text(kCube);
    return ReadMesh(text, "built-in cube");
}

Mesh LoadObjMesh(const std::string& path) {
    FileObjText text(path);
    return ReadMesh(text, ValidUtf8(path));
}

Bounds BoundsOf(const Mesh& mesh) {
    const MeshGroupData* first = nullptr;
    for (const MeshGroupData& group : mesh.groups) {
        if (!group.indices.empty()) {
            first = &group;
            break;
        }
    }
    if (first == nullptr) return {{0, 0, 0}, {0, 0, 0}};
    Bounds bounds{mesh.positions[first->indices[0]], mesh.positions[first->indices[0]]};
    for (const MeshGroupData& group : mesh.groups) {
        for (const std::uint32_t index : group.indices) {
            const Position& p = mesh.positions[index];
            for (int axis = 0; axis < 3; ++axis) {
                bounds.min[axis] = std::min(bounds.min[axis], p[axis]);
                bounds.max[axis] = std::max(bounds.max[axis], p[axis]);
            }
        }
    }
    return bounds;
}

}  // namespace tolm::zgxhost
