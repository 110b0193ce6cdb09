#pragma once
// Reads the geometry of a Wavefront OBJ text: vertex positions, and faces in groups as `g` and
// `o` lines start them. The rest (normals, texture coordinates, materials, lines, points) is
// skipped, never followed: a material library that the file names is not opened.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tools/zgxhost/mesh/obj_text.h"
#include "tools/zgxhost/mesh/position.h"

namespace tolm::zgxhost {

// What faces hold, counted from their corners alone: a face of n corners gives n - 2 triangles.
struct FaceCounts {
    std::uint64_t faces = 0;
    std::uint64_t corners = 0;
    std::uint64_t Triangles() const { return corners - 2 * faces; }
};

// What the reader hands on, in the file's order: first every position, then the groups that
// have faces, each with its faces.
class ObjSink {
public:
    virtual ~ObjSink() = default;
    // `total`: what the file's faces hold, all groups together.
    virtual void Positions(std::vector<Position> positions, const FaceCounts& total) = 0;
    // `size`: what the group's faces will hold, so that its lists can be made to measure.
    virtual void StartGroup(std::string name, const FaceCounts& size) = 0;
    // The face's corners as vertex numbers from 0; at least 3 of them.
    virtual void Face(std::span<const std::uint32_t> corners, std::uint32_t line) = 0;
};

// `text` is UTF-8; `shownName` names the file in messages. Throws InputError naming the file,
// the line and the bad text as the file writes it, for: bytes that are not text; a vertex
// without three finite 32-bit coordinates; a face of fewer than 3 corners; a corner index that
// is not a whole number, is 0 or names no vertex of the file (negative indices count back
// from the vertex before the face); a file without faces. `fo`, an old spelling of `f`, is a
// face too. The text is read twice: positions first, so that a face may name a later vertex.
void ReadObj(ObjText& text, const std::string& shownName, ObjSink& sink);

struct ObjFaces {
    std::vector<std::uint32_t> corners;       // vertex numbers from 0, face after face
    std::vector<std::uint32_t> cornerCounts;  // one for each face, each at least 3
    std::vector<std::uint32_t> lines;         // the line of the file that each face is on
};

struct ObjGroup {
    std::string name;  // valid UTF-8
    ObjFaces faces;
};

struct ObjFile {
    std::vector<Position> positions;
    std::vector<ObjGroup> groups;  // only groups with faces
};

// The whole file gathered, with ReadObj's errors.
ObjFile ReadObj(ObjText& text, const std::string& shownName);
ObjFile ReadObj(std::string_view text, const std::string& shownName);

}  // namespace tolm::zgxhost
