"""Simple polygons for the triangulation tests, each with the figures that a correct
triangulation must give, worked out here from the polygon itself: n - 2 triangles and the
polygon's area (the shoelace formula in the polygon's own plane).

Run alone, it writes the families as OBJ files into a folder: polygons.py FOLDER
"""
import math
import random
import sys


def shoelace(points):
    """Signed area of a 2-D polygon: positive when counter-clockwise."""
    total = 0.0
    for (x0, y0), (x1, y1) in zip(points, points[1:] + points[:1]):
        total += x0 * y1 - x1 * y0
    return total / 2


def _cross(o, a, b):
    return (a[0] - o[0]) * (b[1] - o[1]) - (a[1] - o[1]) * (b[0] - o[0])


def _point_segment_distance(p, a, b):
    dx, dy = b[0] - a[0], b[1] - a[1]
    length2 = dx * dx + dy * dy
    t = 0.0 if length2 == 0 else max(0.0, min(1.0, ((p[0] - a[0]) * dx + (p[1] - a[1]) * dy) / length2))
    return math.hypot(p[0] - a[0] - t * dx, p[1] - a[1] - t * dy)


def _segments_apart(a, b, c, d, gap):
    """True when segments ab and cd neither cross nor come closer than gap."""
    d1, d2 = _cross(a, b, c), _cross(a, b, d)
    d3, d4 = _cross(c, d, a), _cross(c, d, b)
    if ((d1 > 0) != (d2 > 0)) and ((d3 > 0) != (d4 > 0)):
        return False
    return min(_point_segment_distance(c, a, b), _point_segment_distance(d, a, b),
               _point_segment_distance(a, c, d), _point_segment_distance(b, c, d)) >= gap


def random_simple_polygon(rng, corners, gap=0.02):
    """A counter-clockwise simple polygon grown from a triangle by pushing new corners out of,
    or into, the middle of random edges, each accepted only while every edge stays at least
    gap away from the edges that it does not touch: deeply concave, and not star-shaped."""
    points = [(0.0, 0.0), (10.0, 0.0), (5.0, 8.0)]
    while len(points) < corners:
        i = rng.randrange(len(points))
        a, b = points[i], points[(i + 1) % len(points)]
        length = math.hypot(b[0] - a[0], b[1] - a[1])
        if length < 4 * gap:
            continue
        along = rng.uniform(0.3, 0.7)
        out = rng.uniform(-0.6, 0.6) * length
        # The edge's outward normal of a counter-clockwise polygon is on its right.
        q = (a[0] + along * (b[0] - a[0]) + out * (b[1] - a[1]) / length,
             a[1] + along * (b[1] - a[1]) - out * (b[0] - a[0]) / length)
        if _point_segment_distance(q, a, b) < gap:
            continue
        # Only edges near the two new ones can come too close: a box test skips the rest.
        low_x, high_x = min(a[0], b[0], q[0]) - gap, max(a[0], b[0], q[0]) + gap
        low_y, high_y = min(a[1], b[1], q[1]) - gap, max(a[1], b[1], q[1]) + gap
        n = len(points)
        ok = True
        for j in range(n):
            c, d = points[j], points[(j + 1) % n]
            if j == i or max(c[0], d[0]) < low_x or min(c[0], d[0]) > high_x or \
                    max(c[1], d[1]) < low_y or min(c[1], d[1]) > high_y:
                continue
            if j == (i - 1) % n:  # ends at a: the new edge aq must not fold back onto it
                ok = _point_segment_distance(q, c, d) >= gap and _point_segment_distance(c, a, q) >= gap and \
                    _segments_apart(q, b, c, d, gap)
            elif j == (i + 1) % n:  # starts at b
                ok = _point_segment_distance(q, c, d) >= gap and _point_segment_distance(d, q, b) >= gap and \
                    _segments_apart(a, q, c, d, gap)
            else:
                ok = _segments_apart(a, q, c, d, gap) and _segments_apart(q, b, c, d, gap)
            if not ok:
                break
        if ok:
            points.insert(i + 1, q)
    return points


def _crosses(a, b, c, d):
    d1, d2 = _cross(a, b, c), _cross(a, b, d)
    d3, d4 = _cross(c, d, a), _cross(c, d, b)
    return ((d1 > 0) != (d2 > 0)) and ((d3 > 0) != (d4 > 0))


def _inside(points, p):
    inside = False
    for a, b in zip(points, points[-1:] + points[:-1]):
        if (a[1] > p[1]) != (b[1] > p[1]) and p[0] < a[0] + (p[1] - a[1]) * (b[0] - a[0]) / (b[1] - a[1]):
            inside = not inside
    return inside


def bridged_hole(rng):
    """A random simple polygon with a smaller one cut out of it, joined to it by a bridge that
    the face walks both ways, as exporters write a face with a hole; and the face's area."""
    while True:
        outer = random_simple_polygon(rng, rng.randint(4, 30))
        scale, cx, cy = rng.uniform(0.05, 0.3), rng.uniform(0, 10), rng.uniform(0, 8)
        hole = [(cx + scale * (x - 5), cy + scale * (y - 3)) for x, y in random_simple_polygon(rng, rng.randint(3, 12))]
        edges = list(zip(outer, outer[1:] + outer[:1])) + list(zip(hole, hole[1:] + hole[:1]))
        if not all(_inside(outer, p) for p in hole) or \
                any(_crosses(a, b, c, d) for a, b in edges[:len(outer)] for c, d in edges[len(outer):]):
            continue
        for h in rng.sample(hole, len(hole)):
            for o in rng.sample(outer, len(outer)):
                middle = ((h[0] + o[0]) / 2, (h[1] + o[1]) / 2)
                if any(_crosses(h, o, c, d) for c, d in edges if h not in (c, d) and o not in (c, d)) or \
                        not _inside(outer, middle) or _inside(hole, middle):
                    continue
                # Out along the bridge, around the hole the other way, and back.
                at = outer.index(o)
                around = hole[::-1]
                around = around[around.index(h):] + around[:around.index(h)]
                return outer[:at + 1] + around + [h] + outer[at:], shoelace(outer) - shoelace(hole)


def star_polygon(rng, corners, radius=50.0):
    """A star-shaped polygon of random radii around the origin: every other corner reflex."""
    points = []
    for k in range(corners):
        angle = 2 * math.pi * k / corners
        r = radius * (rng.uniform(0.2, 1.0) if k % 2 else 1.0)
        points.append((r * math.cos(angle), r * math.sin(angle)))
    return points


def comb(teeth, width=1.0, depth=20.0):
    """A comb: a base with a row of deep teeth, long ears between narrow gaps."""
    points = [(0.0, 0.0), (teeth * 2 * width, 0.0)]
    for t in reversed(range(teeth)):
        x = t * 2 * width
        points += [(x + 2 * width, depth), (x + width, depth), (x + width, 1.0)]
    points[-1] = (0.0, depth)
    return points


def with_collinear_corners(points, extra):
    """The polygon with `extra` more corners evenly spaced on each edge."""
    result = []
    for (x0, y0), (x1, y1) in zip(points, points[1:] + points[:1]):
        for k in range(extra + 1):
            t = k / (extra + 1)
            result.append((x0 + t * (x1 - x0), y0 + t * (y1 - y0)))
    return result


class Plane:
    """An orthonormal frame: maps a 2-D polygon into 3-D without changing its area."""

    def __init__(self, origin, u, v):
        self.origin, self.u, self.v = origin, u, v

    @staticmethod
    def tilted(rng):
        def normalized(w):
            length = math.sqrt(sum(c * c for c in w))
            return [c / length for c in w]
        u = normalized([rng.uniform(-1, 1) for _ in range(3)])
        w = [rng.uniform(-1, 1) for _ in range(3)]
        dot = sum(a * b for a, b in zip(u, w))
        v = normalized([b - dot * a for a, b in zip(u, w)])
        return Plane([rng.uniform(-100, 100) for _ in range(3)], u, v)

    def place(self, point):
        x, y = point
        return [o + x * a + y * b for o, a, b in zip(self.origin, self.u, self.v)]


XY = Plane([0.0, 0.0, 0.0], [1.0, 0.0, 0.0], [0.0, 1.0, 0.0])
# Planes seen along each axis from both sides: the face's normal along +x, -x, +y, -y, +z, -z.
AXIS_PLANES = [
    Plane([0.0, 0.0, 0.0], [0.0, 1.0, 0.0], [0.0, 0.0, 1.0]),
    Plane([0.0, 0.0, 0.0], [0.0, 0.0, 1.0], [0.0, 1.0, 0.0]),
    Plane([0.0, 0.0, 0.0], [0.0, 0.0, 1.0], [1.0, 0.0, 0.0]),
    Plane([0.0, 0.0, 0.0], [1.0, 0.0, 0.0], [0.0, 0.0, 1.0]),
    XY,
    Plane([0.0, 0.0, 0.0], [0.0, 1.0, 0.0], [1.0, 0.0, 0.0]),
]


class ObjWriter:
    """Faces written as an OBJ text, with the figures that the file's faces must give."""

    def __init__(self):
        self.lines = []
        self.vertices = 0
        self.triangles = 0
        self.area = 0.0

    def face(self, points, plane=XY, group=None, area=None):
        """One face of the points in order; its area is the shoelace formula's unless given."""
        if group is not None:
            self.lines.append(f"g {group}")
        for point in points:
            self.lines.append("v %.9g %.9g %.9g" % tuple(plane.place(point)))
        first = self.vertices + 1
        self.vertices += len(points)
        self.lines.append("f " + " ".join(str(first + k) for k in range(len(points))))
        self.triangles += len(points) - 2
        self.area += abs(shoelace(points)) if area is None else area

    def text(self):
        return "\n".join(self.lines) + "\n"


def families(seed=10):
    """The generated families: name -> ObjWriter."""
    rng = random.Random(seed)
    result = {}

    random_polygons = ObjWriter()
    for k in range(200):
        random_polygons.face(random_simple_polygon(rng, rng.randint(5, 200)), group=f"polygon{k}")
    result["random"] = random_polygons

    tilted = ObjWriter()
    for k in range(40):
        tilted.face(random_simple_polygon(rng, rng.randint(5, 120)), Plane.tilted(rng), group=f"tilted{k}")
    for k, plane in enumerate(AXIS_PLANES):
        tilted.face(random_simple_polygon(rng, 60), plane, group=f"axis{k}")
    result["tilted"] = tilted

    clockwise = ObjWriter()
    for k in range(40):
        points = random_simple_polygon(rng, rng.randint(5, 120))
        clockwise.face(points[::-1], Plane.tilted(rng) if k % 2 else XY, group=f"clockwise{k}")
    clockwise.face(comb(30)[::-1], group="comb")
    result["clockwise"] = clockwise

    collinear = ObjWriter()
    collinear.face(with_collinear_corners([(0, 0), (8, 0), (8, 8), (0, 8)], 5), group="square")
    collinear.face(with_collinear_corners([(0, 0), (6, 0), (6, 2), (2, 2), (2, 6), (0, 6)], 3), group="ell")
    collinear.face(with_collinear_corners(comb(6), 2), group="comb")
    for k in range(10):
        points = with_collinear_corners(random_simple_polygon(rng, rng.randint(5, 40)), rng.randint(1, 3))
        collinear.face(points, Plane.tilted(rng) if k % 2 else XY, group=f"polygon{k}")
    result["collinear"] = collinear

    holes = ObjWriter()
    for k in range(60):
        points, area = bridged_hole(rng)
        holes.face(points, Plane.tilted(rng) if k % 2 else XY, group=f"holed{k}", area=area)
    result["holes"] = holes

    huge = ObjWriter()
    huge.face(star_polygon(rng, 200_000), Plane.tilted(rng), group="star")
    result["huge"] = huge
    return result


if __name__ == "__main__":
    import os
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    for name, writer in families().items():
        with open(os.path.join(folder, name + ".obj"), "w") as file:
            file.write(writer.text())
        print(f"{name}.obj: {writer.triangles} triangles, area {writer.area!r}")
