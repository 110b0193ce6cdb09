#include "driver/tracing_driver.h"

#include <charconv>
#include <cstdint>
#include <limits>

#include "host/camera_desc.h"
#include "host/mesh_records.h"
#include "platform/floating_point_guard.h"
#include "trace/trace_line.h"

namespace tolm {
namespace {

// The shortest text that reads back as the same float. Callers hold a FloatingPointGuard: the
// C++ library's conversion may run on the x87 unit, where a signalling NaN or a denormal
// raises a flag, and an unmasked one an exception.
void AppendFloat(trace::TraceLine& line, float value) {
    char digits[32];
    const std::to_chars_result end = std::to_chars(digits, digits + sizeof digits, value);
    line.Text({digits, static_cast<std::size_t>(end.ptr - digits)});
}

void AppendFloat3(trace::TraceLine& line, const Float3& v) {
    line.Text("(");
    AppendFloat(line, v.x);
    line.Text(", ");
    AppendFloat(line, v.y);
    line.Text(", ");
    AppendFloat(line, v.z);
    line.Text(")");
}

// As BuildVertexBlock adds them up, stopping where it stops: past the largest total whose
// array fits in 32 bits no further group is read.
constexpr std::uint64_t kMostTriangles = std::numeric_limits<std::uint32_t>::max() / kTriangleBytes;

}  // namespace

void DriverRecordSummaries::Argument(trace::TraceLine& line, const CameraDesc* camera) {
    line.Address(camera);
    if (camera == nullptr) return;
    const FloatingPointGuard guard;
    line.Text(" {position ");
    AppendFloat3(line, camera->position);
    line.Text(", direction ");
    AppendFloat3(line, camera->direction);
    line.Text(", field of view ");
    AppendFloat(line, camera->fieldOfView);
    line.Text("}");
}

void DriverRecordSummaries::AllArguments(trace::TraceLine& line, const MeshSource* source, const ZGX_obj* object,
                                         Word flags) {
    line.Address(source);
    // Without an object the build returns before it looks at the mesh; so does its line.
    if (source != nullptr && object != nullptr) {
        std::uint64_t triangles = 0;
        for (std::uint32_t i = 0; i < source->groupCount && triangles <= kMostTriangles; ++i) {
            triangles += source->groups[i].triangles;
        }
        line.Text(" {");
        line.Count(source->groupCount);
        line.Text(source->groupCount == 1 ? " group, " : " groups, ");
        if (triangles > kMostTriangles) {
            line.Text("too many triangles for one block}");
        } else {
            line.Count(static_cast<std::uint32_t>(triangles));
            line.Text(triangles == 1 ? " triangle}" : " triangles}");
        }
    }
    line.Text(", ");
    line.Address(object);
    line.Text(", ");
    line.Number(flags);
}

void DriverRecordSummaries::Answer(trace::TraceLine& line, float value) {
    const FloatingPointGuard guard;
    AppendFloat(line, value);
}

}  // namespace tolm
