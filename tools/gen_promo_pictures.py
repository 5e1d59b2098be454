#!/usr/bin/env python3
"""Writes the pictures of the promoted apps (assets/promo/): for each app a banner, a background and an
icon, drawn from its two colours and its motif, so the more-games banners, the exit popup's card and the
cross-promotion panel have pictures without a picture host."""
import math
import os
import struct
import zlib

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets", "promo")

# name: (top colour, bottom colour, motif colour, motif)
APPS = {
    "tilequest": ((0x3B, 0x6F, 0xD8), (0x6A, 0x3F, 0xC9), (0xFF, 0xD5, 0x4A), "tiles"),
    "wordgarden": ((0x4C, 0xB0, 0x5A), (0x1E, 0x7A, 0x6A), (0xFF, 0xF4, 0xD6), "leaves"),
}
SIZES = {"banner": (780, 200), "bg": (820, 560), "icon": (200, 200)}


def png(path, width, height, rows):
    raw = b"".join(b"\x00" + bytes(row) for row in rows)
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        f.write(chunk(b"IEND", b""))


def mix(a, b, t):
    return tuple(int(a[i] + (b[i] - a[i]) * t) for i in range(3))


def motif_at(kind, x, y, w, h):
    """Coverage (0..1) of the motif at a pixel: a row of rounded tiles, or scattered leaves."""
    unit = min(w, h) / 3.2
    if kind == "tiles":
        cx, cy = (x % unit) - unit / 2, (y % unit) - unit / 2
        half = unit * 0.36
        d = max(abs(cx), abs(cy)) - half
        checker = (int(x // unit) + int(y // unit)) % 2
        return max(0.0, min(1.0, 0.5 - d)) * (0.9 if checker else 0.35)
    # leaves: a lens shape in each cell, turned by the cell
    cell_x, cell_y = int(x // unit), int(y // unit)
    angle = (cell_x * 1.7 + cell_y * 2.3) % math.pi
    cx, cy = (x % unit) - unit / 2, (y % unit) - unit / 2
    u = cx * math.cos(angle) + cy * math.sin(angle)
    v = -cx * math.sin(angle) + cy * math.cos(angle)
    r = unit * 0.38
    d = math.hypot(u / r, v / (r * 0.45)) - 1
    return max(0.0, min(1.0, 0.5 - d * r * 0.45)) * 0.8


def draw(top, bottom, accent, kind, w, h, rounded):
    radius = min(w, h) * 0.18 if rounded else 0
    rows = []
    for y in range(h):
        row = []
        base = mix(top, bottom, y / max(1, h - 1))
        for x in range(w):
            c = motif_at(kind, x + 0.5, y + 0.5, w, h)
            r, g, b = mix(base, accent, c)
            a = 255
            if radius:
                dx = max(radius - x - 0.5, x + 0.5 - (w - radius), 0)
                dy = max(radius - y - 0.5, y + 0.5 - (h - radius), 0)
                a = int(255 * max(0.0, min(1.0, radius - math.hypot(dx, dy) + 0.5)))
            row += [r, g, b, a]
        rows.append(row)
    return rows


def main():
    os.makedirs(OUT, exist_ok=True)
    for name, (top, bottom, accent, kind) in APPS.items():
        for part, (w, h) in SIZES.items():
            png(os.path.join(OUT, "%s_%s.png" % (name, part)), w, h, draw(top, bottom, accent, kind, w, h, part != "bg"))


if __name__ == "__main__":
    main()
