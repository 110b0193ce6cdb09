/*
 * Hands a polygon to a GLU tessellator as one contour and collects the corner numbers that come
 * back through callbacks. A corner's index travels as its vertex's data pointer, so no lookup is
 * needed. The Output given to gluTessBeginPolygon reaches the callbacks as their last argument.
 */
#include "bench/glu_triangles.h"

#include <GL/glu.h>

#include <array>
#include <cstdint>

namespace tolm::bench {
namespace {

struct Output {
    std::vector<std::uint32_t>* triangles;
    bool failed = false;
};

void Begin(GLenum, void*) {}
void End(void*) {}
// With an edge-flag callback the tessellator gives separate triangles, never fans or strips.
void EdgeFlag(GLboolean, void*) {}
void Vertex(void* corner, void* output) {
    static_cast<Output*>(output)->triangles->push_back(
        static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(corner)));
}
// Only notes the failure; triangles appended before it stay in the caller's vector.
void Error(GLenum, void* output) { static_cast<Output*>(output)->failed = true; }

// The cast drops the signature, so the compiler cannot check that a function's parameters match
// its callback.
template <typename Function>
_GLUfuncptr Callback(Function* function) {
    return reinterpret_cast<_GLUfuncptr>(reinterpret_cast<void (*)()>(function));
}

}  // namespace

bool GluTriangles(const std::vector<double>& x, const std::vector<double>& y, std::vector<std::uint32_t>& triangles) {
    // GLU may read these as late as gluTessEndPolygon, so each corner keeps its own storage.
    std::vector<std::array<GLdouble, 3>> coordinates(x.size());
    for (std::size_t i = 0; i < x.size(); ++i) coordinates[i] = {x[i], y[i], 0};
    Output output{&triangles};
    GLUtesselator* tessellator = gluNewTess();
    gluTessCallback(tessellator, GLU_TESS_BEGIN_DATA, Callback(Begin));
    gluTessCallback(tessellator, GLU_TESS_END_DATA, Callback(End));
    gluTessCallback(tessellator, GLU_TESS_EDGE_FLAG_DATA, Callback(EdgeFlag));
    gluTessCallback(tessellator, GLU_TESS_VERTEX_DATA, Callback(Vertex));
    gluTessCallback(tessellator, GLU_TESS_ERROR_DATA, Callback(Error));
    // Given outright, so GLU need not derive a plane from the corners.
    gluTessNormal(tessellator, 0, 0, 1);
    gluTessBeginPolygon(tessellator, &output);
    gluTessBeginContour(tessellator);
    for (std::size_t i = 0; i < x.size(); ++i) {
        gluTessVertex(tessellator, coordinates[i].data(), reinterpret_cast<void*>(static_cast<std::uintptr_t>(i)));
    }
    gluTessEndContour(tessellator);
    gluTessEndPolygon(tessellator);
    gluDeleteTess(tessellator);
    return !output.failed;
}

}  // namespace tolm::bench
