#!/usr/bin/env python3
"""Writes the fixed eight-variable functions of the exact-minimum benchmark.

min8_symmetric.txt: every non-constant symmetric function of 8 variables (510), named by the
numbers of true inputs at which it is 1.
min8_random.txt: 1,000 seeded random functions, function i with each minterm a one with
probability 0.1 + 0.8 * i / 999.

One function a line: a name, a blank, and the truth table as 64 hex digits, the 256-bit number
whose bit k is the value at minterm k (variable 1 the most significant bit of k, as in the shared
inputs). Run from this folder: python3 generate_min8.py
"""
import random

SEED = 20261216


def table(ones):
    return format(sum(1 << k for k in ones), "064x")


def symmetric():
    lines = []
    for weights in range(1, 2**9 - 1):
        ones = [k for k in range(256) if weights >> bin(k).count("1") & 1]
        name = "sym_w" + "".join(str(w) for w in range(9) if weights >> w & 1)
        lines.append(f"{name} {table(ones)}")
    return lines


def rand():
    rng = random.Random(SEED)
    lines = []
    for i in range(1000):
        density = 0.1 + 0.8 * i / 999
        ones = [k for k in range(256) if rng.random() < density]
        lines.append(f"rnd{i:04d}_d{density:.3f} {table(ones)}")
    return lines


for name, lines in (("min8_symmetric.txt", symmetric()), ("min8_random.txt", rand())):
    with open(name, "w", encoding="ascii") as out:
        out.write("\n".join(lines) + "\n")
