#pragma once
// A picture of the triangles that the module handed back, placed by the module's own
// view-projection in the camera's frame: what a person looks at first when a camera seems wrong.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "host/mesh_records.h"
#include "tools/zgxhost/report/document.h"

namespace tolm::zgxhost {

// More triangles than this are drawn as an even sample, so a huge mesh still gives a file that
// a viewer opens.
inline constexpr std::size_t kPictureTriangleLimit = 20000;

struct Picture {
    std::string svg;
    std::size_t triangles = 0;       // handed back
    std::size_t sampled = 0;         // looked at: all of them, or the even sample
    std::size_t drawn = 0;           // with some part in the frame
    std::vector<std::string> notes;  // also written into the picture, one text line each
};

// `vertices` holds three entries for each triangle, each three floats; `viewProjection` is sixteen
// floats, row-major for row vectors; `aspect` is the camera's width over its height.
Picture DrawPicture(const std::vector<VertexEntry>& vertices, const float* viewProjection, float aspect);

// Draws the picture and writes it to `path` (UTF-8). The report's "picture" entry: the file,
// the figures and notes, and an "error" naming the path when the file could not be written.
Report WritePicture(const std::string& path, const std::vector<VertexEntry>& vertices, const float* viewProjection,
                    float aspect);

// The one-line error of a report whose picture could not be written.
std::optional<std::string> PictureError(const Report& report);

}  // namespace tolm::zgxhost
