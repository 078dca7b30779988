#!/usr/bin/env python3
"""Draws the program icon (a white panel in a blue frame reading 1:11) as PNGs and an SVG.

The picture is a list of rectangles on a 16-unit grid; every size is rendered from it with
4 x 4 samples per pixel, so the 16-pixel icon is exact and the larger ones stay sharp.
Run it from this folder after changing the picture; its output is committed.
"""
import struct
import zlib

BLUE = (31, 86, 184, 255)
WHITE = (255, 255, 255, 255)
BLACK = (0, 0, 0, 255)

# (x, y, width, height, colour) on the 16-unit grid, painted in order.
SHAPES = [
    (0, 0, 16, 16, BLUE),
    (1, 1, 14, 14, WHITE),
    (2, 6, 1, 1, BLACK), (3, 4, 1, 7, BLACK), (2, 10, 3, 1, BLACK),     # 1
    (6, 6, 1, 1, BLACK), (6, 9, 1, 1, BLACK),                           # :
    (8, 6, 1, 1, BLACK), (9, 4, 1, 7, BLACK), (8, 10, 3, 1, BLACK),     # 1
    (12, 6, 1, 1, BLACK), (13, 4, 1, 7, BLACK), (12, 10, 3, 1, BLACK),  # 1
]
SAMPLES = 4


def colour_at(u, v):
    colour = (0, 0, 0, 0)
    for x, y, w, h, c in SHAPES:
        if x <= u < x + w and y <= v < y + h:
            colour = c
    return colour


def render(size):
    rows = []
    for py in range(size):
        row = bytearray([0])  # PNG filter type: none
        for px in range(size):
            total = [0, 0, 0, 0]
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    u = (px + (sx + 0.5) / SAMPLES) * 16 / size
                    v = (py + (sy + 0.5) / SAMPLES) * 16 / size
                    for i, part in enumerate(colour_at(u, v)):
                        total[i] += part
            row.extend(round(t / SAMPLES ** 2) for t in total)
        rows.append(bytes(row))
    return b"".join(rows)


def png(size):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))
    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(render(size), 9)) + chunk(b"IEND", b""))


def svg():
    def hexcolour(c):
        return "#%02x%02x%02x" % c[:3]
    rects = "\n".join(
        f'  <rect x="{x}" y="{y}" width="{w}" height="{h}" fill="{hexcolour(c)}"/>'
        for x, y, w, h, c in SHAPES)
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16" '
            'viewBox="0 0 16 16">\n' + rects + "\n</svg>\n")


if __name__ == "__main__":
    for size in (16, 24, 48):
        with open(f"icons/tindravel-{size}.png", "wb") as f:
            f.write(png(size))
    with open("icons/tindravel.svg", "w") as f:
        f.write(svg())
