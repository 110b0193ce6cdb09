// zgxhost's triangulation of one face of many corners beside two anchors that triangulate the
// same coordinates: the system GLU library's sweep tessellator and a port of earcut. Each is
// quadratic on some of these shapes, so each case runs an anchor only where it finishes in
// seconds (kAnchors); cost_vs_faster_anchor is zgxhost's time over the faster anchor's.
#include <algorithm>
#include <numeric>
#include <string>
#include <vector>

#include "bench/earcut.h"
#include "bench/face_shapes.h"
#include "bench/glu_triangles.h"
#include "bench/side_by_side.h"
#include "tools/zgxhost/mesh/triangulate.h"

namespace tolm::bench {
namespace {

using Shape = Face (*)(std::uint32_t corners);

struct ShapeCase {
    const char* name;
    Shape shape;
    // The largest face each anchor triangulates here; 0 for none.
    std::uint32_t gluUpTo, earcutUpTo;
};

void TriangulateCase(benchmark::State& state, const ShapeCase& shape, std::uint32_t cornerCount) {
    const Face face = shape.shape(cornerCount);
    std::vector<std::uint32_t> corners(face.size());
    std::iota(corners.begin(), corners.end(), 0u);
    std::vector<double> x, y;
    for (const zgxhost::Position& p : face) {
        x.push_back(p[0]);
        y.push_back(p[1]);
    }
    zgxhost::Triangulator triangulator;
    std::vector<std::uint32_t> triangles, anchorTriangles;
    bool coversOnce = true, gluSucceeded = true;
    const Part triangulate{"Triangulate", [&] { coversOnce = triangulator.Triangulate(face, corners, triangles); },
                           [&] { triangles.clear(); }};
    std::vector<Part> anchors;
    if (cornerCount <= shape.gluUpTo) {
        anchors.push_back(
            {"glu", [&] { gluSucceeded = GluTriangles(x, y, anchorTriangles); }, [&] { anchorTriangles.clear(); }});
    }
    if (cornerCount <= shape.earcutUpTo) {
        anchors.push_back({"earcut", [&] { Earcut(x, y, anchorTriangles); }, [&] { anchorTriangles.clear(); }});
    }
    MeasureCost(state, static_cast<std::uint32_t>(face.size()), triangulate, anchors);
    double fasterAnchor = 0;
    for (const Part& anchor : anchors)
        fasterAnchor = std::max(fasterAnchor, state.counters["cost_vs_" + anchor.name].value);
    if (fasterAnchor > 0) state.counters["cost_vs_faster_anchor"] = fasterAnchor;
    if (!coversOnce || triangles.size() != 3 * (face.size() - 2)) {
        state.SkipWithError("the triangles do not cover the face exactly once");
    } else if (!gluSucceeded) {
        state.SkipWithError("the GLU tessellator reported an error");
    }
}

constexpr std::uint32_t kAll = 1'000'000;
// Where the anchors take more than a few seconds (GLU on combs and stars, earcut on large faces)
// they are left out; their time at 100,000 corners bounds their time on larger faces from below.
const ShapeCase kShapes[] = {
    {"zigzag", Zigzag, kAll, 100'000}, {"comb", Comb, 0, 100'000},        {"square", SampledSquare, kAll, 100'000},
    {"star", Star, 0, 100'000},        {"spiral", Spiral, kAll, 100'000}, {"random", RandomOutline, 100'000, 400'000},
};

[[maybe_unused]] const bool kRegistered = [] {
    for (const ShapeCase& shape : kShapes) {
        for (std::uint32_t corners : {100'000u, 400'000u, 1'000'000u}) {
            benchmark::RegisterBenchmark(
                ("Triangulate/" + std::string(shape.name) + "/corners:" + std::to_string(corners)).c_str(),
                TriangulateCase, shape, corners)
                ->UseManualTime()
                ->Iterations(1)
                ->Unit(benchmark::kMillisecond);
        }
    }
    return true;
}();

}  // namespace
}  // namespace tolm::bench
