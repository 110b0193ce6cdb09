#!/usr/bin/python3
"""Writes the table of SetCamera products that camera_product_bits_test.cpp checks bit for bit.

Each product is computed here step by step, apart from the module's code: every formula in
double precision from single-precision operands, rounded to single precision where the step
stores a value, with tan and atan correctly rounded to double (mpmath at high precision, then
one rounding). Python's own float arithmetic is IEEE double, so sums, products, quotients and
square roots round exactly as the driver's do.

Regenerate the table from the repository root (Debian's python3-mpmath, tools/install-deps.sh):
    /usr/bin/python3 tests/camera/camera_products.py > tests/camera/camera_products.txt
The cameras come from a fixed seed, so the output changes only when this script does.
"""

import math
import random
import struct
import sys
from fractions import Fraction

import mpmath

SEED = 20240611


# Rounding ---------------------------------------------------------------------------------

def single(x):
    """x rounded to the nearest single-precision value, ties to even."""
    if math.isnan(x) or math.isinf(x):
        return x
    try:
        return struct.unpack("<f", struct.pack("<f", x))[0]
    except OverflowError:  # beyond the largest single: round to nearest gives infinity
        return math.copysign(math.inf, x)


def bits(x):
    return struct.unpack("<I", struct.pack("<f", x))[0]


def nearest_double(value):
    """An mpmath number rounded once to the nearest double (int division rounds correctly)."""
    sign, mantissa, exponent, _ = value._mpf_  # value = (-1)^sign * mantissa * 2^exponent
    exact = Fraction(mantissa) * Fraction(2) ** exponent
    return float(-exact if sign else exact)


def correctly_rounded(function, x):
    """function(x) rounded once to double, trusted when two working precisions agree."""
    results = []
    for precision in (256, 512):
        with mpmath.workprec(precision):
            results.append(nearest_double(function(mpmath.mpf(x))))
    if results[0] != results[1] and not (results[0] == 0 and results[1] == 0):
        raise ArithmeticError(f"tan/atan of {x!r} needs more precision")
    return results[1]


def tan(x):
    return correctly_rounded(mpmath.tan, x)


def atan(x):
    return correctly_rounded(mpmath.atan, x)


def divide(a, b):
    if b == 0:
        raise ZeroDivisionError("a table camera must not divide by zero")
    return a / b


# The vector and matrix operations, each value stored in single precision --------------------

def subtract(a, b):
    return tuple(single(a[k] - b[k]) for k in range(3))


def dot(a, b):
    return (a[2] * b[2] + a[1] * b[1]) + a[0] * b[0]


def cross(a, b):
    return (single(a[1] * b[2] - a[2] * b[1]),
            single(a[2] * b[0] - a[0] * b[2]),
            single(a[0] * b[1] - a[1] * b[0]))


def normalize(v):
    # The squared length, the length and its reciprocal stay in double.
    length = math.sqrt((v[0] * v[0] + v[1] * v[1]) + v[2] * v[2])
    if not length > 0:
        return v
    r = 1 / length
    return tuple(single(component * r) for component in v)


def multiply(a, b):
    product = []
    for i in range(4):
        row = []
        for j in range(4):
            total = 0.0
            for k in range(4):
                total = total + a[i][k] * b[k][j]
            row.append(single(total))
        product.append(row)
    return product


# SetCamera, its steps 2 to 11 --------------------------------------------------------------

def view_projection(camera):
    p, fov, near, far, aspect, d, up = (camera["position"], camera["fov"], camera["near"], camera["far"],
                                        camera["aspect"], camera["direction"], camera["up"])
    eye = (-p[0], p[1], p[2])
    target = (single(-(p[0] + d[0])), single(p[1] + d[1]), single(p[2] + d[2]))
    up_hint = (-up[0], up[1], up[2])

    forward = normalize(subtract(target, eye))
    right = cross(up_hint, forward)
    upward = cross(forward, right)  # from the right axis before it is normalized
    right = normalize(right)
    upward = normalize(upward)

    view = [[right[0], upward[0], forward[0], 0.0],
            [right[1], upward[1], forward[1], 0.0],
            [right[2], upward[2], forward[2], 0.0],
            [single(-dot(right, eye)), single(-dot(upward, eye)), single(-dot(forward, eye)), 1.0]]

    vertical = single(2 * atan(divide(tan(fov * 0.5), aspect)))
    ys = single(divide(1, tan(vertical * 0.5)))
    xs = single(divide(ys, aspect))  # from the rounded ys
    q = single(divide(far, far - near))
    projection = [[xs, 0.0, 0.0, 0.0],
                  [0.0, ys, 0.0, 0.0],
                  [0.0, 0.0, q, 1.0],
                  [0.0, 0.0, single(-(q * near)), 0.0]]  # from the rounded q

    mirrored = [[-element for element in view[0]]] + view[1:]
    return multiply(mirrored, projection)


# The cameras ---------------------------------------------------------------------------------

class Sampler:
    def __init__(self, seed):
        self.random = random.Random(seed)

    def uniform(self, low, high):
        return single(self.random.uniform(low, high))

    def log_uniform(self, low_exponent, high_exponent):
        return single(10 ** self.random.uniform(low_exponent, high_exponent))

    def sign(self):
        return self.random.choice((-1.0, 1.0))

    def box(self, half):
        return tuple(self.uniform(-half, half) for _ in range(3))

    def unit(self):
        while True:
            v = tuple(self.random.uniform(-1, 1) for _ in range(3))
            length = math.sqrt(sum(c * c for c in v))
            if 0.1 < length <= 1:
                return tuple(c / length for c in v)

    def direction(self, length):
        return tuple(single(c * length) for c in self.unit())

    def up_away_from(self, direction, min_sine=0.1):
        d = _unit(direction)
        while True:
            up = self.direction(self.log_uniform(-1, 1))
            if _length(_cross(d, _unit(up))) >= min_sine:
                return up


def _length(v):
    return math.sqrt(sum(c * c for c in v))


def _unit(v):
    length = _length(v)
    return tuple(c / length for c in v)


def _cross(a, b):
    return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


def camera(position, fov, near, far, aspect, direction, up):
    return {"position": tuple(map(single, position)), "fov": single(fov), "near": single(near),
            "far": single(far), "aspect": single(aspect), "direction": tuple(map(single, direction)),
            "up": tuple(map(single, up))}


def ordinary(s):
    direction = s.direction(s.log_uniform(-2, 2))
    near = s.log_uniform(-2, 1)
    return camera(s.box(100), s.uniform(0.2, 2.8), near, near * (1 + s.log_uniform(-1, 4)),
                  s.log_uniform(-0.4, 0.4), direction, s.up_away_from(direction))


def far_from_origin(s):
    position = tuple(s.sign() * s.log_uniform(3, 9) for _ in range(3))
    direction = s.direction(s.log_uniform(-2, 3))
    return camera(position, s.uniform(0.5, 2), 1, 1000, s.uniform(1, 2), direction, s.up_away_from(direction))


def extreme_field_of_view(s, index):
    # Tiny angles, angles at pi from both sides, and angles past it.
    pi = math.pi
    fovs = (lambda: s.log_uniform(-30, -3),
            lambda: single(pi - s.log_uniform(-7, -2)),
            lambda: single(pi + s.log_uniform(-7, -2)),
            lambda: s.uniform(3.2, 6.2))
    direction = s.direction(s.log_uniform(-1, 1))
    return camera(s.box(100), fovs[index % len(fovs)](), 0.5, 500, s.log_uniform(-0.5, 0.5), direction,
                  s.up_away_from(direction))


def near_and_far(s, index):
    near = s.log_uniform(-3, 3)
    kinds = (lambda: (s.log_uniform(-8, -3), s.log_uniform(3, 30)),           # near tiny, far huge
             lambda: (near, single(near * (1 + s.random.randint(1, 64) * 2.0 ** -23))),  # nearly equal
             lambda: (near, single(near / (1 + s.log_uniform(-3, 1)))),      # near beyond far
             lambda: (-near, s.log_uniform(0, 3)),                            # negative near
             lambda: (0.0, s.log_uniform(-1, 3)),                             # near at the eye
             lambda: (near, -s.log_uniform(-1, 3)))                           # negative far
    near_plane, far_plane = kinds[index % len(kinds)]()
    direction = s.direction(s.log_uniform(-1, 1))
    return camera(s.box(100), s.uniform(0.5, 2), near_plane, far_plane, s.uniform(1, 2), direction,
                  s.up_away_from(direction))


def aspect_ratio(s, index):
    aspect = s.log_uniform(-6, 6) if index % 3 else -s.log_uniform(-3, 3)
    direction = s.direction(s.log_uniform(-1, 1))
    return camera(s.box(100), s.uniform(0.2, 2.8), 1, 100, aspect, direction, s.up_away_from(direction))


def up_nearly_along_direction(s, index):
    # Up turned off the direction by an angle from 1e-7 to 0.1 radians, on either side of it;
    # every tenth one exactly along it or against it.
    direction = s.direction(s.log_uniform(-1, 1))
    d = _unit(direction)
    if index % 10 == 0:
        up = tuple(s.sign() * c * 3 for c in d)
    else:
        angle = 10 ** s.random.uniform(-7, -1)
        side = _unit(_cross(d, s.unit()))
        along = s.sign()
        up = tuple(along * math.cos(angle) * d[k] + math.sin(angle) * side[k] for k in range(3))
    return camera(s.box(100), s.uniform(0.5, 2), 1, 100, s.uniform(1, 2), direction, up)


def worked_examples():
    return [
        ("example-1", camera((3, 2, 1), 1.5707964, 2, 10, 2, (0, 0, 1), (0, 1, 0))),
        ("example-2", camera((1, 2, 3), 1.2, 0.5, 100, 1.6, (1, -0.5, 2), (0, 1, 0))),
        ("example-1-lengths", camera((3, 2, 1), 1.5707964, 2, 10, 2, (0, 0, 5), (0, 7, 0))),
        ("example-1-far-away", camera((1e8, 0, 0), 1.5707964, 2, 10, 2, (1, 0, 1), (0, 1, 0))),
    ]


def finite(product):
    return all(math.isfinite(element) for row in product for element in row)


def cameras():
    s = Sampler(SEED)
    kinds = [("ordinary", 100, lambda i: ordinary(s)),
             ("far", 50, lambda i: far_from_origin(s)),
             ("fov", 48, lambda i: extreme_field_of_view(s, i)),
             ("near-far", 48, lambda i: near_and_far(s, i)),
             ("aspect", 30, lambda i: aspect_ratio(s, i)),
             ("up-along", 40, lambda i: up_nearly_along_direction(s, i))]
    table = worked_examples()
    for name, count, make in kinds:
        for i in range(count):
            # A camera whose product holds an infinity or a NaN is drawn again: the bits of a
            # NaN are the hardware's choice, and the degenerate records have tests of their own.
            while True:
                c = make(i)
                try:
                    if finite(view_projection(c)):
                        break
                except ZeroDivisionError:
                    pass
            table.append((f"{name}-{i:03d}", c))
    return table


def record_words(c):
    floats = [*c["position"], c["fov"], c["near"], c["far"], c["aspect"], 0.0, 0.0, *c["direction"], *c["up"], 0.0]
    return [bits(x) for x in floats]


def main():
    out = sys.stdout
    out.write("# SetCamera's product for each camera, made by camera_products.py (see there how to\n"
              "# regenerate). One camera a line: its name, the 16 words of the record, then the 16\n"
              "# words of the product row by row, each an IEEE single-precision bit pattern in hex.\n")
    for name, c in cameras():
        product = view_projection(c)
        words = record_words(c) + [bits(element) for row in product for element in row]
        out.write(name + " " + " ".join(f"{w:08x}" for w in words) + "\n")


if __name__ == "__main__":
    main()
