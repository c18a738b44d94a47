#!/usr/bin/env python3
"""Contrast of the form's colours in a screenshot of halvoren's first screen (the date step):
the background (the commonest colour of the terminal's area), the cyan of the prompt (row 5)
and the yellow of the title (row 21), each the commonest colour of its row after the
background, and their WCAG contrast ratios. Usage: contrast.py SHOT.png [ROWS]."""
import collections, subprocess, sys

path = sys.argv[1]
rows = int(sys.argv[2]) if len(sys.argv) > 2 else 25
size = subprocess.run(["identify", "-format", "%w %h", path], capture_output=True, text=True,
                      check=True).stdout.split()
width, height = int(size[0]), int(size[1])
raw = subprocess.run(["convert", path, "-depth", "8", "rgb:-"], capture_output=True,
                     check=True).stdout
pixel = lambda x, y: raw[3 * (y * width + x):3 * (y * width + x) + 3]
root = pixel(width - 1, height - 1)
counts = collections.Counter(raw[i:i + 3] for i in range(0, len(raw), 3))
background = next(c for c, _ in counts.most_common() if c != root)
xs, ys = [], []
for y in range(0, height, 2):
    for x in range(0, width, 2):
        if pixel(x, y) == background:
            xs.append(x); ys.append(y)
left, right, top, bottom = min(xs), max(xs), min(ys), max(ys)
cell = (bottom - top + 1) / rows


def row_colour(row):
    band = collections.Counter()
    for y in range(int(top + (row - 1) * cell), int(top + row * cell)):
        for x in range(left, right + 1):
            band[pixel(x, y)] += 1
    return next(c for c, _ in band.most_common() if c != background)


def luminance(c):
    def channel(v):
        v /= 255
        return v / 12.92 if v <= 0.03928 else ((v + 0.055) / 1.055) ** 2.4
    r, g, b = (channel(v) for v in c)
    return 0.2126 * r + 0.7152 * g + 0.0722 * b


def ratio(a, b):
    la, lb = sorted((luminance(a), luminance(b)), reverse=True)
    return (la + 0.05) / (lb + 0.05)


hexa = lambda c: "#%02X%02X%02X" % tuple(c)
cyan, yellow = row_colour(5), row_colour(21)
print(f"bg {hexa(background)} prompt {hexa(cyan)} {ratio(cyan, background):.2f}:1 "
      f"title {hexa(yellow)} {ratio(yellow, background):.2f}:1")
