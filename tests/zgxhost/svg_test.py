#!/usr/bin/python3
"""Runs zgxhost --svg on small meshes and cameras, renders each picture with rsvg-convert and
checks its pixels against where the camera puts the mesh. The expected places are worked out
here from the camera record alone (the net effect of the host's view-projection), not from
the matrix that the module computed nor from anything the tool wrote.

Usage: svg_test.py ZGXHOST [WRAPPER...]   e.g. svg_test.py wine-run.sh zgxhost.exe
"""
import math
import os
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree

import png

ZGXHOST = sys.argv[1:]
WORK = tempfile.mkdtemp(prefix="zgxhost-svg-")
failures = []


def fail(case, message):
    failures.append(f"{case}: {message}")
    print(f"FAIL: {case}: {message}")


# --- the camera, as the host describes it ------------------------------------------------

def subtract(a, b): return [a[i] - b[i] for i in range(3)]
def dot(a, b): return sum(a[i] * b[i] for i in range(3))
def cross(a, b): return [a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]]
def normalized(a): return [c / math.sqrt(dot(a, a)) for c in a]


class Camera:
    """Position, field of view (horizontal, radians), near, far, aspect, direction, up."""

    def __init__(self, position, fov, near, far, aspect, direction, up):
        self.values = [*position, fov, near, far, aspect, *direction, *up]
        self.position, self.aspect = position, aspect
        self.forward = normalized(direction)
        self.right = normalized(cross(self.forward, up))
        self.up = cross(self.right, self.forward)
        self.xs = 1 / math.tan(fov / 2)
        self.ys = aspect * self.xs

    def ndc(self, point):
        """(x/w, y/w, w): x and y run from -1 to 1 across the view, y upwards."""
        p = subtract(point, self.position)
        w = dot(p, self.forward)
        return self.xs * dot(p, self.right) / w, self.ys * dot(p, self.up) / w, w


def camera_args(camera): return ["--camera", *(repr(v) for v in camera.values)]


# --- meshes --------------------------------------------------------------------------------

def write_obj(name, vertices, faces):
    path = os.path.join(WORK, name + ".obj")
    with open(path, "w") as obj:
        obj.writelines(f"v {x!r} {y!r} {z!r}\n" for x, y, z in vertices)
        obj.writelines("f " + " ".join(str(i + 1) for i in face) + "\n" for face in faces)
    return path


def quad(corners):
    """Two triangles of a flat quad given by its four corners in turn."""
    return corners, [(0, 1, 2), (0, 2, 3)]


def cube(half):
    vertices = [[x * half, y * half, z * half] for z in (-1, 1) for y in (-1, 1) for x in (-1, 1)]
    sides = [(0, 1, 3, 2), (4, 6, 7, 5), (0, 4, 5, 1), (2, 3, 7, 6), (0, 2, 6, 4), (1, 5, 7, 3)]
    return vertices, [t for a, b, c, d in sides for t in ((a, b, c), (a, c, d))]


def grid(columns, rows, z):
    """A flat grid of columns x rows quads across [-2, 2] x [-1, 1] at depth z."""
    vertices = [[-2 + 4 * i / columns, -1 + 2 * j / rows, z] for j in range(rows + 1) for i in range(columns + 1)]
    faces = []
    for j in range(rows):
        for i in range(columns):
            a = j * (columns + 1) + i
            faces += [(a, a + 1, a + columns + 2), (a, a + columns + 2, a + columns + 1)]
    return vertices, faces


# --- running and looking at the picture --------------------------------------------------

def run(arguments):
    result = subprocess.run(ZGXHOST + arguments + ["--quiet"], capture_output=True, text=True)
    return result.returncode, result.stderr.replace("\r", "")


def joined(texts):
    """The lines as written, a line that goes on below (indented by two) joined to its start."""
    lines = []
    for text in texts:
        if text.startswith("  ") and lines:
            lines[-1] += " " + text[2:]
        else:
            lines.append(text)
    return lines


class Picture:
    def __init__(self, svg_path):
        self.size = os.path.getsize(svg_path)
        root = ElementTree.parse(svg_path).getroot()  # also proves the file is well-formed
        ns = {"svg": "http://www.w3.org/2000/svg"}
        frame = root.find("svg:rect[@class='frame']", ns)
        self.width, self.height = float(frame.get("width")), float(frame.get("height"))
        texts = [text.text for text in root.iter("{http://www.w3.org/2000/svg}text")]
        # Monospace glyphs are 0.6 em wide; the text starts 6 px in and is 13 px high.
        self.overflowing = [text for text in texts if 6 + len(text) * 0.6 * 13 > self.width]
        self.notes = joined(texts)
        caption = root.find("svg:g[@class='caption']", ns)
        self.caption = [] if caption is None else joined(
            [text.text for text in caption.iter("{http://www.w3.org/2000/svg}text")])
        png_path = svg_path[:-4] + ".png"
        subprocess.run(["rsvg-convert", "-o", png_path, svg_path], check=True)
        _, _, rows, _ = png.Reader(filename=png_path).asRGBA8()
        self.pixels = [list(zip(*[iter(row)] * 4)) for row in rows]
        self.blue = {(x, y) for y in range(int(self.height)) for x in range(int(self.width))
                     if self.bluish(x, y, 12)}

    def bluish(self, x, y, by):
        # Triangles are drawn in blue; the background, the frame and the notes are grey.
        r, _, b, _ = self.pixels[y][x]
        return b - r >= by

    def pixel_of(self, camera, point):
        x, y, _ = camera.ndc(point)
        return (x + 1) / 2 * self.width, (1 - y) / 2 * self.height

    def filled_at(self, camera, point):
        """The pixel where the camera puts `point` is clearly inside a drawn triangle."""
        x, y = self.pixel_of(camera, point)
        return 0 <= x < self.width and 0 <= y < self.height and self.bluish(int(x), int(y), 30)


def draw(case, mesh, camera):
    path = os.path.join(WORK, case.replace(" ", "_") + ".svg")
    status, error = run(["--mesh", write_obj(case.replace(" ", "_"), *mesh)] + camera_args(camera) +
                        ["--svg", path])
    if status != 0:
        fail(case, f"exit status {status}, expected 0: {error.strip()}")
        return None
    picture = Picture(path)
    if abs(picture.width / picture.height - camera.aspect) > 0.01:
        fail(case, f"the frame is {picture.width} x {picture.height}, the camera's aspect is {camera.aspect}")
    if picture.overflowing:
        fail(case, f"text runs past the picture's {picture.width} px: {picture.overflowing}")
    return picture


def centroid(vertices, face): return [sum(vertices[i][axis] for i in face) / 3 for axis in range(3)]


def has_note(case, picture, words):
    if not any(words in note for note in picture.notes):
        fail(case, f"no note says '{words}': {picture.notes}")


# --- the cases -------------------------------------------------------------------------------

def upper_left():
    """A small quad that the camera puts in the upper left: drawn there and nowhere else."""
    case = "a quad in the upper left"
    camera = Camera([1, -1, -3], 1.2, 0.5, 100, 1.6, [0.1, 0.05, 1], [0, 1, 0])
    mesh = quad([[3, 1, 5], [4, 1, 5], [4, 1.6, 5], [3, 1.6, 5]])
    picture = draw(case, mesh, camera)
    if not picture: return
    corners = [picture.pixel_of(camera, v) for v in mesh[0]]
    left, right = min(x for x, _ in corners), max(x for x, _ in corners)
    top, bottom = min(y for _, y in corners), max(y for _, y in corners)
    assert right < picture.width / 2 and bottom < picture.height / 2, "the fixture must sit in the upper left"
    margin = 2
    stray = [(x, y) for x, y in picture.blue
             if not (left - margin <= x <= right + margin and top - margin <= y <= bottom + margin)]
    if stray: fail(case, f"{len(stray)} pixels drawn outside the quad's place, e.g. {stray[0]}")
    if any(x >= picture.width / 2 for x, _ in picture.blue): fail(case, "pixels drawn in the right half")
    for face in mesh[1]:
        if not picture.filled_at(camera, centroid(mesh[0], face)):
            fail(case, f"triangle {face} is not drawn where the camera puts it")
    has_note(case, picture, "handed back 2 triangles")
    # The caption, under the frame, says what the picture is of: the mesh, the camera as given, the verdict.
    expected = [f"mesh {os.path.join(WORK, 'a_quad_in_the_upper_left.obj')}: 2 triangles from its faces",
                "camera at (1, -1, -3) looking along (0.1, 0.05, 1), field of view 1.2, aspect 1.6",
                "verdict: every check held"]
    if picture.caption != expected: fail(case, f"the caption reads {picture.caption}, expected {expected}")


def long_caption():
    """A camera given to the last digit: the caption goes on below rather than past the picture."""
    case = "a camera line longer than the picture is wide"
    camera = Camera([1.0050491, 1.2563113, -1.9299821], 1.0000001, 0.5, 100, 1.3333334,
                    [-1.0050491, -1.2563113, 1.9299821], [0, 1, 0])
    picture = draw(case, quad([[-0.5, -0.5, 0], [0.5, -0.5, 0], [0.5, 0.5, 0], [-0.5, 0.5, 0]]), camera)
    if not picture: return
    want = ("camera at (1.0050491, 1.2563113, -1.9299821) looking along (-1.0050491, -1.2563113, 1.9299821), "
            "field of view 1.0000001, aspect 1.3333334")
    if want not in picture.caption: fail(case, f"the caption reads {picture.caption}, expected {want} in it")


def closed_cube():
    """Front and back faces overlap in the picture: every face stays filled."""
    case = "a closed cube"
    camera = Camera([0.3, 0.8, -3], 1.0, 0.5, 100, 1.0, [-0.3, -0.8, 3], [0, 1, 0])
    mesh = cube(0.5)
    picture = draw(case, mesh, camera)
    if not picture: return
    for face in mesh[1]:
        if not picture.filled_at(camera, centroid(mesh[0], face)):
            fail(case, f"triangle {face} is not drawn where the camera puts it")


def behind_camera():
    case = "a quad behind the camera"
    camera = Camera([0, 0, 0], 1.2, 0.5, 100, 1.6, [0, 0, 1], [0, 1, 0])
    picture = draw(case, quad([[-1, -1, -5], [1, -1, -5], [1, 1, -5], [-1, 1, -5]]), camera)
    if not picture: return
    if picture.blue: fail(case, f"{len(picture.blue)} pixels drawn")
    has_note(case, picture, "2 triangles behind the camera")


def partly_behind_camera():
    """One corner behind the camera: the part in front is drawn, clipped to the frame."""
    case = "a triangle reaching behind the camera"
    camera = Camera([0, 0, 0], 1.2, 0.5, 100, 1.6, [0, 0, 1], [0, 1, 0])
    vertices = [[-1, -1, 4], [1, -1, 4], [0, 2, -4]]  # a plane that misses the camera
    picture = draw(case, (vertices, [(0, 1, 2)]), camera)
    if not picture: return
    # Inside the triangle and in front of the camera (w = 2).
    if not picture.filled_at(camera, [0, -0.25, 2]): fail(case, "its part in front of the camera is not drawn")
    has_note(case, picture, "1 triangle partly behind the camera")


def corner_at_the_camera():
    """A corner at the camera's own position has w = 0 and x = y = 0: what follows still draws."""
    case = "a triangle with a corner at the camera"
    camera = Camera([0, 0, 0], 1.2, 0.5, 100, 1.6, [0, 0, 1], [0, 1, 0])
    vertices = [[0, 0, 0], [-1, -1, 4], [1, -1, 4], [-1, 0.5, 4], [1, 0.5, 4], [0, 1, 4]]
    picture = draw(case, (vertices, [(0, 1, 2), (3, 4, 5)]), camera)
    if not picture: return
    if not picture.filled_at(camera, centroid(vertices, (3, 4, 5))): fail(case, "the triangle after it is not drawn")


def non_finite_matrix():
    """A field of view of 0 makes the matrix infinite: nothing drawn, and the picture says why."""
    case = "a camera with no field of view"
    camera_values = [0, 0, -5, 0, 0.5, 50, 1.5, 0, 0, 1, 0, 1, 0]
    path = os.path.join(WORK, "non_finite.svg")
    status, error = run(["--camera", *map(str, camera_values), "--svg", path])
    if status != 0: return fail(case, f"exit status {status}, expected 0: {error.strip()}")
    picture = Picture(path)
    if picture.blue: fail(case, f"{len(picture.blue)} pixels drawn")
    has_note(case, picture, "view-projection matrix is not finite")


def big_mesh():
    """50,000 triangles: an even sample is drawn, spread over the whole mesh, and said so."""
    case = "a big mesh"
    camera = Camera([0, 0, 0], 1.2, 0.5, 100, 1.6, [0, 0, 1], [0, 1, 0])
    columns, rows = 250, 100
    mesh = grid(columns, rows, 5)
    picture = draw(case, mesh, camera)
    if not picture: return
    has_note(case, picture, "an even sample of 20000")
    if picture.size > 2_000_000: fail(case, f"the picture takes {picture.size} bytes")
    # Each corner block of 5 x 5 quads, and the middle, keeps some of its triangles.
    for i, j in ((0, 0), (columns - 5, 0), (0, rows - 5), (columns - 5, rows - 5), (columns // 2, rows // 2)):
        block = [2 * ((j + dj) * columns + i + di) + k for dj in range(5) for di in range(5) for k in (0, 1)]
        if not any(picture.filled_at(camera, centroid(mesh[0], mesh[1][t])) for t in block):
            fail(case, f"nothing drawn of the quads from column {i}, row {j}")


def unwritable_file():
    case = "a picture in a missing folder"
    path = os.path.join(WORK, "no such folder", "picture.svg")
    status, error = run(["--svg", path])
    lines = error.strip().splitlines()
    if status != 4:
        fail(case, f"exit status {status}, expected 4: {error.strip()}")
    elif len(lines) != 1 or "no such folder" not in lines[0] or "picture.svg" not in lines[0]:
        fail(case, f"not a one-line error naming the path: {error}")


def empty_path():
    case = "an empty --svg"
    status, error = run(["--svg", ""])
    if status != 2 or "--svg" not in error:
        fail(case, f"exit status {status}, expected 2 naming --svg: {error.strip()}")


for test in (upper_left, long_caption, closed_cube, behind_camera, partly_behind_camera, corner_at_the_camera,
             non_finite_matrix, big_mesh, unwritable_file, empty_path):
    print(test.__name__.replace("_", " "))
    test()

if failures:
    sys.exit(f"{len(failures)} picture checks failed; the meshes and pictures are in {WORK}")
shutil.rmtree(WORK)
print("every picture shows the mesh where the camera puts it")
