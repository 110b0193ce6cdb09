#!/usr/bin/env python3
"""Writes a grid of quads as an OBJ file, the mesh benchmark's input: about TRIANGLES triangles
(two a quad), (w + 1) (h + 1) vertices in rows, each quad's corners counter-clockwise. With
HEIGHT, each vertex's height is random between 0 and HEIGHT (the same every time), so that no
quad is flat, as on terrain or a scan; without it the grid is flat.
Usage: quad_grid.py TRIANGLES FILE.obj [HEIGHT]; prints the number of triangles written."""
import random
import sys


def main():
    triangles, path = int(sys.argv[1]), sys.argv[2]
    height = float(sys.argv[3]) if len(sys.argv) > 3 else 0.0
    w = int((triangles / 2) ** 0.5)
    h = triangles // 2 // w
    heights = random.Random(1)
    with open(path, "w") as out:
        for y in range(h + 1):
            if height > 0:
                out.write("".join(f"v {x} {y} {heights.random() * height:.4f}\n" for x in range(w + 1)))
            else:
                out.write("".join(f"v {x} {y} 0\n" for x in range(w + 1)))
        for y in range(h):
            row = y * (w + 1) + 1
            out.write("".join(f"f {row + x} {row + x + 1} {row + x + w + 2} {row + x + w + 1}\n" for x in range(w)))
    print(2 * w * h)


if __name__ == "__main__":
    main()
