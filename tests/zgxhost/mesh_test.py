#!/usr/bin/python3
"""zgxhost end to end on OBJ files: generated polygon families, bad input of every kind, text
in every encoding, names and paths that are not ASCII. Each case gives the exit status that
zgxhost must end with and, for a file that it takes, the triangles that the module must hand
back and the area that they must cover, both worked out here from the file, never from what
zgxhost made of it; for bad input, the one-line error that must name it.

Usage: mesh_test.py ZGXHOST [WRAPPER...]   e.g. mesh_test.py wine-run.sh zgxhost.exe
"""
import concurrent.futures
import json
import os
import re
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import polygons  # noqa: E402
import report_schema  # noqa: E402

COMMAND = sys.argv[1:]
WINDOWS = any(part.endswith(".exe") for part in COMMAND)
AREA_TOLERANCE = 1e-5  # relative: the file's coordinates are rounded to 32-bit floats

TRIANGLE = "v 0 0 0\nv 4 0 0\nv 0 3 0\n"  # three vertices, then the line under test: line 4
# A 4 by 3 rectangle that starts with a vertex: a byte-order mark taken for text would lose it.
QUAD = "v 0 0 0\nv 4 0 0\nv 4 3 0\nv 0 3 0\ng rectangle\nf 1 2 3 4\n"


class Case:
    def __init__(self, name, arguments, status, triangles=None, area=None, error=None, warning=None, check=None):
        self.name, self.arguments, self.status = name, arguments, status
        self.triangles, self.area, self.error, self.warning, self.check = triangles, area, error, warning, check


def run(case):
    """The failures of one case, as sentences."""
    arguments = case.arguments + (["--json"] if case.status == 0 else [])
    try:
        done = subprocess.run(COMMAND + arguments, capture_output=True, timeout=300)
    except subprocess.TimeoutExpired:
        return [f"did not end within 300 s"]
    out = done.stdout.decode("utf-8", "strict").replace("\r\n", "\n")
    err = done.stderr.decode("utf-8", "strict").replace("\r\n", "\n")
    failures = []
    if done.returncode != case.status:
        return [f"exit status {done.returncode}, expected {case.status}; stderr: {err.strip()}"]
    if case.status == 2:
        lines = err.splitlines()
        if len(lines) != 1 or not re.search(case.error, lines[0]):
            failures.append(f"error {err.strip()!r} is not one line matching {case.error!r}")
        return failures
    if case.warning is None and err:
        failures.append(f"unexpected stderr: {err.strip()}")
    if case.warning is not None and not re.search(case.warning, err):
        failures.append(f"stderr {err.strip()!r} does not match {case.warning!r}")
    problems = report_schema.problems(out)
    if problems:
        return failures + problems
    report = json.loads(out)
    unheld = [f"{check['id']}: {check['result']}" for check in report["checks"] if check["result"] != "held"]
    if unheld:
        failures.append(f"checks not held: {unheld}")
    if case.triangles is not None:
        for figure in ("mesh", "block"):
            if report[figure]["triangles"] != case.triangles:
                failures.append(f"{figure} triangles {report[figure]['triangles']}, the file gives {case.triangles}")
    if case.area is not None:
        area = report["block"]["area"]
        if area is None or abs(area - case.area) > AREA_TOLERANCE * max(case.area, 1):
            failures.append(f"the triangles read back cover {area}, the file's faces {case.area}")
    if case.check is not None:
        failures += case.check(report, out)
    return failures


def main():
    work = tempfile.mkdtemp(prefix="zgxhost-mesh-")
    cases = []

    def file(name, content):
        path = os.path.join(work, name)
        with open(path, "wb") as out:
            out.write(content if isinstance(content, bytes) else content.encode())
        return path

    def good(name, content, triangles, area=None, **more):
        cases.append(Case(name, ["--mesh", file(name + ".obj", content)], 0, triangles, area, **more))

    def bad(name, content, error):
        cases.append(Case(name, ["--mesh", file(name + ".obj", content)], 2, error=error))

    # Generated polygon families: n - 2 triangles a face, covering exactly its area.
    for name, writer in polygons.families().items():
        good(name, writer.text(), writer.triangles, writer.area)

    # Negative indices count back from the last vertex before the face: faces (1 2 3) and
    # (2 4 3), not (2 3 4) twice as counting from the end of the file would give.
    good("relative_indices", "v 0 0 0\nv 2 0 0\nv 0 2 0\nf -3 -2 -1\nv 5 5 0\nf -3 -1 -2\n", 2, 2.0 + 8.0)
    # `fo`, an old spelling of `f`, is a face as `f` is.
    good("fo_faces", "v 0 0 0\nv 4 0 0\nv 0 3 0\nv 4 3 0\nfo 1 2 3\nf 2 4 3\n", 2, 12.0)
    good("tiny_coordinate_is_zero", "v 1e-50 0 0\nv 4 0 0\nv 0 3 0\nf 1 2 3\n", 1, 6.0)
    good("self_crossing_face_warned", "v 0 0 0\nv 6 0 0\nv 6 6 0\nv 3 -2 0\nv 0 6 0\nf 1 2 3 4 5\n", 3,
         warning=r"warning: mesh file '.*', line 6: the face of 5 corners is not a simple polygon")

    # Coordinates past what a float squares: the default camera is still finite and frames the mesh,
    # and every corner lands on a number. A box at the edge of the float range cannot be framed
    # by a camera of floats: its corners may fall outside the view, but still on numbers.
    def framed(in_view):
        def check(report, out):
            camera = report["view"]["camera"]
            numbers = [camera[key] for key in ("fieldOfView", "nearPlane", "farPlane", "aspect")]
            numbers += [value for key in ("position", "direction", "up") for value in camera[key]]
            failures = [] if all(isinstance(n, (int, float)) for n in numbers) else [f"camera {camera}"]
            corners = report["view"]["corners"]
            if not all(isinstance(n, (int, float)) for corner in corners for n in corner["ndc"]):
                failures.append(f"corners not on numbers: {[corner['ndc'] for corner in corners]}")
            if in_view and not all(corner["inView"] for corner in corners):
                failures.append(f"corners outside the view: {[corner['ndc'] for corner in corners]}")
            return failures
        return check
    for name, low, high, in_view in (("coordinates_1e20", "1e20", "3e20", True),
                                     ("coordinates_1e30", "-1e30", "2e30", True),
                                     ("offset_1e25_small_extent", "1e25", "1.0001e25", True),
                                     ("extent_of_the_float_range", "-3.4e38", "3.4e38", False)):
        good(name, f"v {low} {low} {low}\nv {high} {low} {low}\nv {low} {high} {high}\nf 1 2 3\n", 1,
             check=framed(in_view))

    # Materials are never read: a missing, endless, blocking or huge material file changes nothing.
    fifo = os.path.join(work, "pipe.mtl")
    os.mkfifo(fifo)
    huge = os.path.join(work, "huge.mtl")
    with open(huge, "wb") as out:
        out.truncate(3 << 30)
    good("material_files_unread", f"mtllib missing.mtl\nmtllib /dev/zero\nmtllib {fifo}\nmtllib {huge}\nmtllib {work}\n"
         + QUAD.replace("g rectangle\n", "g rectangle\nusemtl nothing\n"), 2, 12.0)

    # Text as it comes: the first vertex survives a byte-order mark, and so do line numbers.
    good("utf8_with_mark", b"\xef\xbb\xbf" + QUAD.encode(), 2, 12.0)
    good("utf16_little_endian", b"\xff\xfe" + QUAD.replace("\n", "\r\n").encode("utf-16-le"), 2, 12.0)
    good("utf16_big_endian", b"\xfe\xff" + QUAD.encode("utf-16-be"), 2, 12.0)
    good("lone_carriage_returns", QUAD.replace("\n", "\r"), 2, 12.0)
    bad("utf16_error_line", b"\xff\xfe" + (TRIANGLE + "f 1 2 9\n").replace("\n", "\r\n").encode("utf-16-le"),
        r"line 4: vertex index '9' is out of range")

    def latin1_group(report, out):
        name = report["mesh"]["groups"][0]["name"]
        return [] if name == "caf\ufffd au lait" else [f"group name {name!r}"]
    good("latin1_group_name", TRIANGLE.encode() + b"g caf\xe9 au lait\nf 1 2 3\n", 1, 6.0, check=latin1_group)

    # Paths: a name that is not ASCII, and (natively, where a path is bytes) one that is not UTF-8.
    unicode_path = file("m\u00e9sh \u03a3\u4e2d\U0001F600.obj", QUAD)
    if not WINDOWS:  # the Windows program takes its arguments in the ANSI code page for now
        cases.append(Case("unicode_path", ["--mesh", unicode_path], 0, 2, 12.0))
        latin1_path = os.path.join(work.encode(), b"caf\xe9.obj")
        with open(latin1_path, "wb") as out:
            out.write(QUAD.encode())

        def replaced_path(report, out):
            return [] if report["mesh"]["name"].endswith("caf\ufffd.obj") else [f"mesh name {report['mesh']['name']!r}"]
        cases.append(Case("latin1_path", ["--mesh", os.fsdecode(latin1_path)], 0, 2, 12.0, check=replaced_path))

    # Files that are not meshes, and paths that are not files.
    cases.append(Case("missing_file", ["--mesh", os.path.join(work, "missing.obj")], 2,
                      error=r"cannot read mesh file '.*missing\.obj': No such file or directory"))
    cases.append(Case("directory", ["--mesh", work], 2, error=r"mesh file '.*' is a directory; give the path of a file"))
    cases.append(Case("device", ["--mesh", "/dev/zero"], 2, error=r"mesh file '/dev/zero' is not a regular file"))
    cases.append(Case("pipe", ["--mesh", fifo], 2, error=r"mesh file '.*pipe\.mtl' is not a regular file"))
    cases.append(Case("empty_mesh_argument", ["--mesh", ""], 2, error=r"error: --mesh: the file name is empty"))
    bad("empty_file", "", r"has no faces: it holds 0 vertices, 0 lines and 0 points")
    bad("comments_only", "# nothing\n\n# here\n", r"has no faces: it holds 0 vertices")
    bad("vertices_only", TRIANGLE, r"has no faces: it holds 3 vertices, 0 lines and 0 points")
    bad("points_only", TRIANGLE + "p 1 2 3\n", r"has no faces: it holds 3 vertices, 0 lines and 1 point;")
    bad("lines_only", TRIANGLE + "l 1 2 3\nl 3 1\n", r"has no faces: it holds 3 vertices, 2 lines and 0 points")
    bad("binary", b"\x7fELF\x01\x01\x01\x00\x00\x00\nf 1 2 3\n", r"is not text: line 1 holds the byte 0x7F")
    bad("utf16_without_mark", QUAD.encode("utf-16-le"), r"is not text: line 1 holds the byte 0x00; .*byte-order mark")

    # Faces and their corner indices, quoted as the file writes them.
    for name, face, error in [
        ("two_corners", "f 1 2", r"line 4: a face needs at least 3 corners, this one has 2"),
        ("no_corners", "f", r"line 4: a face needs at least 3 corners, this one has 0"),
        ("zero_index_triangle", "f 0 1 2", r"line 4: vertex index '0' is not a vertex: vertices are numbered from 1"),
        ("zero_index_hexagon", "f 1 2 3 1 2 0", r"line 4: vertex index '0' is not a vertex"),
        ("out_of_range_triangle", "f 1 2 4", r"line 4: vertex index '4' is out of range: the file has 3 vertices"),
        ("out_of_range_quad", "f 1 2 3 9", r"line 4: vertex index '9' is out of range: the file has 3 vertices"),
        ("out_of_range_heptagon", "f 1 2 3 1 2 3 7", r"line 4: vertex index '7' is out of range"),
        ("negative_out_of_range", "f 1 2 -10", r"line 4: vertex index '-10' is out of range: 3 vertices come before"),
        ("beyond_32_bits", "f 1 2 3000000000", r"line 4: vertex index '3000000000' is out of range"),
        ("beyond_64_bits", "f 1 2 99999999999999999999999", r"vertex index '99999999999999999999999' is out of range"),
        ("leading_zeros", "f 1 2 0009", r"vertex index '0009' is out of range"),
        ("out_of_range_with_slashes", "f 1/1/1 2/1/1 9/1/1", r"vertex index '9' \(in corner '9/1/1'\) is out of range"),
        ("index_not_whole", "f 1 2 3.0", r"vertex index '3\.0' is not a whole number"),
        ("index_a_word", "f 1 2 three", r"vertex index 'three' is not a whole number"),
        ("four_parts", "f 1/1/1/1 2 3", r"corner '1/1/1/1' is not v, v/vt, v//vn or v/vt/vn"),
        ("no_vertex_part", "f /1 2 3", r"corner '/1' has no vertex index"),
        ("texture_index_zero", "f 1/0 2/1 3/1", r"texture coordinate index '0' \(in corner '1/0'\) is 0"),
        ("normal_index_a_word", "f 1//n 2//1 3//1", r"normal index 'n' \(in corner '1//n'\) is not a whole number"),
    ]:
        bad(name, TRIANGLE + face + "\n", error)

    # Coordinates: finite numbers that fit a 32-bit float, three of them.
    for name, vertex, error in [
        ("nan", "v nan 0 0", r"line 2: coordinate 'nan' is not a finite number"),
        ("infinity", "v 0 inf 0", r"coordinate 'inf' is not a finite number"),
        ("minus_infinity", "v 0 0 -infinity", r"coordinate '-infinity' is not a finite number"),
        ("word", "v 0 abc 0", r"coordinate 'abc' is not a number"),
        ("decimal_comma", "v 0 0 3,5", r"coordinate '3,5' is not a number"),
        ("hexadecimal", "v 0x10 0 0", r"coordinate '0x10' is not a number"),
        ("float_overflow", "v 1e39 0 0", r"coordinate '1e39' is too large for a 32-bit float"),
        ("double_overflow", "v 0 -1e400 0", r"coordinate '-1e400' is too large for a 32-bit float"),
        ("two_coordinates", "v 1 2", r"line 2: a vertex needs 3 coordinates, this one has 2"),
    ]:
        bad(name, "v 1 0 0\n" + vertex + "\nv 0 1 0\nf 1 2 3\n", error)

    with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
        results = list(pool.map(run, cases))
    failed = 0
    for case, failures in zip(cases, results):
        print(("FAIL" if failures else "ok") + f": {case.name}" + "".join(f"\n    {f}" for f in failures))
        failed += bool(failures)
    subprocess.run(["rm", "-rf", work])
    print(f"{len(cases) - failed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
