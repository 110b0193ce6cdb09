#include "tools/zgxhost/report/svg_picture.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <utility>

#include "tools/zgxhost/system/output_file.h"

namespace tolm::zgxhost {
namespace {

constexpr double kLongSide = 800;     // pixels of the frame's longer side
constexpr double kWidestAspect = 16;  // beyond it the short side would be a sliver
constexpr double kLineHeight = 20;    // of the notes under the frame
constexpr double kFontSize = 13;
constexpr double kTextLeft = 6;  // and as much to spare at the right
// Monospace glyphs are 0.6 em wide (0.602 in the common fonts): a little more, to be sure.
constexpr double kGlyphWidth = 0.62 * kFontSize;
constexpr std::size_t kFewestColumns = 20;  // a narrow frame's text runs past it rather than be chopped to bits
// Clipping keeps w at least this fraction of the triangle's largest |w|, so no corner divides
// by zero where a triangle reaches the camera's own plane.
constexpr double kSmallestW = 1e-7;

struct Frame {
    double width;
    double height;
};

// A corner in clip space; depth plays no part in the picture.
struct ClipPoint {
    double x, y, w;
};

// Why triangles were left out or cut. The counts can overlap: a triangle partly behind the camera
// whose front part misses the frame adds to both partlyBehind and outside.
struct Counts {
    std::size_t behind = 0;
    std::size_t partlyBehind = 0;
    std::size_t outside = 0;
    std::size_t notFinite = 0;
};

std::string Number(double value) {
    // A NaN's sign means nothing, and C libraries differ in showing it.
    if (std::isnan(value)) return "nan";
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// A camera value in a note, as the report gives it: the shortest decimal of the float.
std::string FloatText(float value) {
    if (std::isnan(value)) return "nan";
    char text[32];
    return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
}

Frame FrameFor(float aspect, std::vector<std::string>& notes) {
    double ratio = aspect;
    if (!(ratio > 0) || !std::isfinite(ratio)) {
        notes.push_back("the camera's aspect " + FloatText(aspect) +
                        " is not a positive finite number: the frame is square");
        ratio = 1;
    } else if (ratio > kWidestAspect || ratio < 1 / kWidestAspect) {
        ratio = std::clamp(ratio, 1 / kWidestAspect, kWidestAspect);
        notes.push_back("the camera's aspect " + FloatText(aspect) + " is drawn as " + Number(ratio));
    }
    if (ratio >= 1) return {kLongSide, std::round(kLongSide / ratio)};
    return {std::round(kLongSide * ratio), kLongSide};
}

// "row r, column c is nan" for the first element that is not a finite number, or nothing.
std::optional<std::string> NonFiniteElement(const float* matrix) {
    for (int i = 0; i < 16; ++i) {
        if (!std::isfinite(matrix[i])) {
            return "row " + std::to_string(i / 4) + ", column " + std::to_string(i % 4) + " is " + Number(matrix[i]);
        }
    }
    return std::nullopt;
}

// The row (x, y, z, 1) times the matrix, in the columns that place a point in the picture.
ClipPoint ClipOf(const VertexEntry& entry, const float* matrix) {
    float point[3];
    std::memcpy(point, entry.words, sizeof point);
    const double row[4] = {point[0], point[1], point[2], 1.0};
    auto column = [&](int c) {
        double sum = 0;
        // matrix[4 * i + c] is row i, column c, so the last row is the translation: the point (0,
        // 0, 0) yields elements 12, 13 and 15.
        for (int i = 0; i < 4; ++i) sum += row[i] * matrix[4 * i + c];
        return sum;
    };
    return {column(0), column(1), column(3)};
}

bool Finite(const ClipPoint& c) { return std::isfinite(c.x) && std::isfinite(c.y) && std::isfinite(c.w); }

// The part of a convex polygon on the side of a plane where `distance` is not negative.
template <typename Distance>
std::vector<ClipPoint> KeepSide(const std::vector<ClipPoint>& polygon, Distance distance) {
    // Walks the edges in order, wrapping from the last corner to the first. A corner exactly on
    // the plane is kept, an empty polygon stays empty, and a convex one grows by at most one
    // corner.
    std::vector<ClipPoint> kept;
    for (std::size_t i = 0; i < polygon.size(); ++i) {
        const ClipPoint& a = polygon[i];
        const ClipPoint& b = polygon[(i + 1) % polygon.size()];
        const double da = distance(a);
        const double db = distance(b);
        if (da >= 0) kept.push_back(a);
        if ((da >= 0) != (db >= 0)) {
            // One distance is negative and the other is not, so the divisor is not zero. With da =
            // 3 and db = -1, t is 0.75: the new corner lies three quarters of the way from a to b.
            const double t = da / (da - db);
            kept.push_back({a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.w + (b.w - a.w) * t});
        }
    }
    return kept;
}

// The part of a triangle in front of the camera and inside the frame (|x|, |y| <= w).
std::vector<ClipPoint> ClipToFrame(const std::vector<ClipPoint>& triangle) {
    // The bound scales with the triangle, since multiplying a whole matrix by a positive constant
    // leaves the picture the same. Corners with w of 2, 2 and -1 give a smallest w of 2e-7.
    double largestW = 0;
    for (const ClipPoint& c : triangle) largestW = std::max(largestW, std::fabs(c.w));
    const double smallestW = kSmallestW * largestW;
    std::vector<ClipPoint> polygon = KeepSide(triangle, [&](const ClipPoint& c) { return c.w - smallestW; });
    polygon = KeepSide(polygon, [](const ClipPoint& c) { return c.w - c.x; });
    polygon = KeepSide(polygon, [](const ClipPoint& c) { return c.w + c.x; });
    polygon = KeepSide(polygon, [](const ClipPoint& c) { return c.w - c.y; });
    return KeepSide(polygon, [](const ClipPoint& c) { return c.w + c.y; });
}

void AppendCoordinate(std::string& path, double value) {
    // to_chars ignores the locale, so a decimal comma cannot get into the path. AppendPolygon
    // clamps its pixels to the frame, so 800.0 is the longest text.
    char text[24];
    const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 1).ptr;
    path.append(text, end);
}

// Appends the polygon as a closed sub-path in pixels, y pointing down. All sub-paths turn the
// same way, so under the non-zero fill rule a front face never cancels a back face behind it.
void AppendPolygon(std::string& path, const std::vector<ClipPoint>& polygon, const Frame& frame) {
    std::vector<std::array<double, 2>> pixels;
    for (const ClipPoint& c : polygon) {
        // In a frame of 800 by 450, x/w = 0.5 gives 600 and y/w = 0.5 gives 112.5, counted from
        // the top. The clamp takes off rounding from the clipping, which could put a point just
        // past the edge.
        pixels.push_back({std::clamp((c.x / c.w + 1) / 2 * frame.width, 0.0, frame.width),
                          std::clamp((1 - c.y / c.w) / 2 * frame.height, 0.0, frame.height)});
    }
    // The sign of this shoelace sum tells which way the corners turn; the pixels are reversed when
    // it is negative.
    double twiceArea = 0;
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        const auto& a = pixels[i];
        const auto& b = pixels[(i + 1) % pixels.size()];
        twiceArea += a[0] * b[1] - b[0] * a[1];
    }
    if (twiceArea < 0) std::reverse(pixels.begin(), pixels.end());
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        path += i == 0 ? 'M' : 'L';
        AppendCoordinate(path, pixels[i][0]);
        path += ' ';
        AppendCoordinate(path, pixels[i][1]);
    }
    path += 'Z';
}

std::string EscapedText(const std::string& text) {
    // Enough for text between tags but not for an attribute value, since quotes stay as they are.
    // Going byte by byte keeps UTF-8 intact, because these three characters never occur inside a
    // longer sequence.
    std::string escaped;
    for (char c : text) {
        if (c == '<')
            escaped += "&lt;";
        else if (c == '>')
            escaped += "&gt;";
        else if (c == '&')
            escaped += "&amp;";
        else
            escaped += c;
    }
    return escaped;
}

// The characters of UTF-8 text: a mesh's path may hold any.
std::size_t Characters(std::string_view text) {
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) { return (c & 0xc0) != 0x80; }));
}

// Where the character after the first `count` ones begins.
std::size_t ByteOffsetOf(std::string_view text, std::size_t count) {
    std::size_t at = 0;
    for (std::size_t seen = 0; at < text.size(); ++at) {
        if ((text[at] & 0xc0) != 0x80 && seen++ == count) break;
    }
    return at;
}

// Each line broken after spaces into pieces of at most `columns` characters, so that the text
// stays inside the picture; the later pieces of a line are indented by two, and a word longer
// than a piece is cut.
std::vector<std::string> Wrapped(const std::vector<std::string>& lines, std::size_t columns) {
    std::vector<std::string> pieces;
    for (const std::string& line : lines) {
        std::string_view rest = line;
        std::string indent;
        while (Characters(rest) > columns - indent.size()) {
            const std::size_t end = ByteOffsetOf(rest, columns - indent.size());
            std::size_t cut = rest.rfind(' ', end);
            if (cut == std::string_view::npos || cut == 0) cut = end;
            pieces.push_back(indent + std::string(rest.substr(0, cut)));
            rest.remove_prefix(cut);
            while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
            indent = "  ";
        }
        if (!rest.empty() || indent.empty()) pieces.push_back(indent + std::string(rest));
    }
    return pieces;
}

// Lines of text under the frame, from line `first` on, so that none covers the drawing.
std::string TextLines(const char* group, const char* weight, const std::vector<std::string>& lines, std::size_t first,
                      const Frame& frame) {
    std::string svg = std::string("<g class=\"") + group + "\" font-family=\"monospace\" font-size=\"" +
                      Number(kFontSize) + "\" font-weight=\"" + weight + "\" fill=\"#222222\">\n";
    for (std::size_t i = 0; i < lines.size(); ++i) {
        svg += "<text x=\"" + Number(kTextLeft) + "\" y=\"" +
               Number(frame.height + kLineHeight * (static_cast<double>(first + i) + 1)) + "\">" +
               EscapedText(lines[i]) + "</text>\n";
    }
    return svg + "</g>\n";
}

std::string Svg(const Frame& frame, const std::string& path, const Picture& picture) {
    const auto columns =
        std::max(kFewestColumns, static_cast<std::size_t>((frame.width - 2 * kTextLeft) / kGlyphWidth));
    const std::vector<std::string> caption = Wrapped(picture.caption, columns);
    const std::vector<std::string> notes = Wrapped(picture.notes, columns);
    const std::size_t lines = caption.size() + notes.size();
    const std::string width = Number(frame.width);
    const std::string height = Number(frame.height + kLineHeight * (static_cast<double>(lines) + 0.5));
    std::string svg =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
        width + "\" height=\"" + height + "\" viewBox=\"0 0 " + width + " " + height + "\">\n";
    svg += "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
    // The rectangle is the viewport itself; its outline is centred on the edge, so 1 px shows inside.
    svg += "<rect class=\"frame\" width=\"" + width + "\" height=\"" + Number(frame.height) +
           "\" fill=\"none\" stroke=\"#999999\" stroke-width=\"2\"/>\n";
    if (!path.empty()) {
        svg +=
            "<path class=\"triangles\" fill=\"#4a7fc1\" fill-opacity=\"0.35\" stroke=\"#1f4e8c\" "
            "stroke-width=\"0.5\" stroke-linejoin=\"round\" d=\"" +
            path + "\"/>\n";
    }
    svg += TextLines("caption", "bold", caption, 0, frame);
    svg += TextLines("notes", "normal", notes, caption.size(), frame);
    return svg + "</svg>\n";
}

std::string Counted(std::size_t count, const std::string& what) {
    return std::to_string(count) + (count == 1 ? " triangle" : " triangles") + (what.empty() ? "" : " " + what);
}

}  // namespace

PictureTriangles SampleForPicture(std::span<const VertexEntry> vertices) {
    PictureTriangles sample;
    sample.handedBack = vertices.size() / kEntriesPerTriangle;
    const std::size_t sampled = std::min(sample.handedBack, kPictureTriangleLimit);
    sample.vertices.reserve(sampled * kEntriesPerTriangle);
    for (std::size_t i = 0; i < sampled; ++i) {
        const auto triangle = static_cast<std::size_t>(std::uint64_t{i} * sample.handedBack / sampled);
        const auto first = vertices.begin() + static_cast<std::ptrdiff_t>(triangle * kEntriesPerTriangle);
        sample.vertices.insert(sample.vertices.end(), first, first + kEntriesPerTriangle);
    }
    return sample;
}

Picture DrawPicture(const PictureTriangles& triangles, const float* viewProjection, float aspect,
                    std::vector<std::string> caption) {
    const std::vector<VertexEntry>& vertices = triangles.vertices;
    Picture picture;
    picture.caption = std::move(caption);
    picture.triangles = triangles.handedBack;
    picture.sampled = vertices.size() / kEntriesPerTriangle;
    std::string summary = "the module handed back " + Counted(picture.triangles, "");
    if (picture.sampled < picture.triangles) {
        summary += "; an even sample of " + std::to_string(picture.sampled) + " is drawn, to keep the file small";
    }
    picture.notes.push_back(summary);
    const Frame frame = FrameFor(aspect, picture.notes);

    std::string path;
    if (const std::optional<std::string> element = NonFiniteElement(viewProjection)) {
        picture.notes.push_back("the view-projection matrix is not finite (" + *element + "): nothing is drawn");
        picture.svg = Svg(frame, path, picture);
        return picture;
    }
    Counts counts;
    for (std::size_t triangle = 0; triangle < picture.sampled; ++triangle) {
        std::vector<ClipPoint> corners;
        for (std::size_t k = 0; k < kEntriesPerTriangle; ++k) {
            corners.push_back(ClipOf(vertices[triangle * kEntriesPerTriangle + k], viewProjection));
        }
        if (!std::all_of(corners.begin(), corners.end(), Finite)) {
            ++counts.notFinite;
            continue;
        }
        const auto inFront = std::count_if(corners.begin(), corners.end(), [](const ClipPoint& c) { return c.w > 0; });
        if (inFront == 0) {
            ++counts.behind;
            continue;
        }
        if (inFront < 3) ++counts.partlyBehind;
        const std::vector<ClipPoint> visible = ClipToFrame(corners);
        if (visible.size() < 3) {
            ++counts.outside;
            continue;
        }
        AppendPolygon(path, visible, frame);
        ++picture.drawn;
    }
    if (counts.behind > 0) picture.notes.push_back(Counted(counts.behind, "behind the camera (w <= 0): not drawn"));
    if (counts.partlyBehind > 0) {
        picture.notes.push_back(
            Counted(counts.partlyBehind, "partly behind the camera (w <= 0): only the part in front is drawn"));
    }
    if (counts.outside > 0) picture.notes.push_back(Counted(counts.outside, "outside the frame"));
    if (counts.notFinite > 0) {
        picture.notes.push_back(Counted(counts.notFinite, "with a corner that projects to no finite point: not drawn"));
    }
    picture.svg = Svg(frame, path, picture);
    return picture;
}

Report WritePicture(const std::string& path, const PictureTriangles& triangles, const float* viewProjection,
                    float aspect, std::vector<std::string> caption) {
    const Picture picture = DrawPicture(triangles, viewProjection, aspect, std::move(caption));
    Report entry = {{"file", path},           {"triangles", picture.triangles}, {"sampled", picture.sampled},
                    {"drawn", picture.drawn}, {"caption", picture.caption},     {"notes", picture.notes}};
    const std::string error = WriteOutputFile(path, picture.svg);
    if (!error.empty()) entry["error"] = "cannot write the picture '" + path + "': " + error;
    return entry;
}

std::optional<std::string> PictureError(const Report& report) {
    // Both keys are tested first, because operator[] on a const JSON object requires the key to
    // exist.
    if (!report.contains("picture") || !report["picture"].contains("error")) return std::nullopt;
    return report["picture"]["error"].get<std::string>();
}

}  // namespace tolm::zgxhost
