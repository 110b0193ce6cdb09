#pragma once
// Reads the geometry of a Wavefront OBJ text: vertex positions, and faces in groups as `g` and
// `o` lines start them. The rest (normals, texture coordinates, materials, lines, points) is
// skipped, never followed: a material library that the file names is not opened.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tools/zgxhost/mesh/position.h"

namespace tolm::zgxhost {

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

// `text` is UTF-8 (DecodeText gives it); `shownName` names the file in messages. Throws
// InputError naming the file, the line and the bad text as the file writes it, for: bytes that
// are not text; a vertex without three finite 32-bit coordinates; a face of fewer than 3
// corners; a corner index that is not a whole number, is 0 or names no vertex of the file
// (negative indices count back from the vertex before the face); a file without faces.
ObjFile ReadObj(std::string_view text, const std::string& shownName);

}  // namespace tolm::zgxhost
