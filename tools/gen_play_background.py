#!/usr/bin/env python3
"""Draws the play page's default wallpaper (skin "cj00_SkeletonData") as a still picture:
a dusk sky, two hill ranges and the castle on the far hill. Writes assets/sprites/cj00_SkeletonData.png."""
import math, os, struct, zlib

W, H = 540, 960  # drawn at half size; the page scales it to fill


def lerp(a, b, t):
    return tuple(int(a[i] + (b[i] - a[i]) * t) for i in range(3))


def pixel(x, y):
    # Sky: deep blue at the top to warm peach near the horizon.
    horizon = H * 0.62
    if y < horizon:
        t = y / horizon
        c = lerp((40, 78, 138), (246, 196, 150), t ** 1.6)
        # Sun.
        d = math.hypot(x - W * 0.72, y - H * 0.36)
        if d < 46:
            c = (255, 228, 160)
        elif d < 80:
            c = lerp((255, 214, 150), c, (d - 46) / 34)
    else:
        c = (120, 170, 96)
    # Far hill with the castle.
    far = H * 0.60 + 26 * math.sin(x / 70.0) + 14 * math.sin(x / 23.0 + 1.3)
    if y > far:
        c = lerp((96, 150, 104), (70, 120, 84), min(1, (y - far) / 200))
    cx = W * 0.40
    base = H * 0.60
    castle = False
    # Keep, two towers with battlements, and a gate.
    if abs(x - cx) < 70 and base - 120 < y < base + 60:
        castle = True
    for tx in (cx - 95, cx + 95):
        if abs(x - tx) < 26 and base - 175 < y < base + 60:
            castle = True
        if abs(x - tx) < 34 and base - 205 < y < base - 175 and int((x - tx + 34) // 11) % 2 == 0:
            castle = True
        # Pointed roofs.
        if base - 260 < y < base - 175 and abs(x - tx) < (y - (base - 260)) * 0.4:
            castle = True
    if abs(x - cx) < 78 and base - 140 < y < base - 120 and int((x - cx + 78) // 13) % 2 == 0:
        castle = True
    if castle:
        c = (92, 86, 120)
        if abs(x - cx) < 18 and base - 40 < y < base + 10:
            c = (58, 44, 60)
        for wx in (cx - 95, cx + 95, cx - 35, cx + 35):
            if abs(x - wx) < 6 and base - 150 + (30 if abs(wx - cx) < 50 else 0) < y < base - 128 + (30 if abs(wx - cx) < 50 else 0):
                c = (255, 214, 120)
    # Near hill.
    near = H * 0.74 + 30 * math.sin(x / 90.0 + 2.0)
    if y > near:
        c = lerp((88, 168, 84), (56, 120, 64), min(1, (y - near) / 260))
    return c


def main():
    rows = bytearray()
    for y in range(H):
        rows.append(0)
        for x in range(W):
            rows.extend(pixel(x, y))
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", W, H, 8, 2, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b"")
    out = os.path.join(os.path.dirname(__file__), "..", "assets", "sprites", "cj00_SkeletonData.png")
    with open(out, "wb") as f:
        f.write(png)


if __name__ == "__main__":
    main()
