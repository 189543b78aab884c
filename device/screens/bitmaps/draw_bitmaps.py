#!/usr/bin/env python3
"""Draws the screens' bitmaps as PNG files (run once; the PNGs are kept in the tree):
7003.png, the transmitter on the About and Identification screens (339 x 432 pixels,
the 226 x 266 dialog units of its place), and 7006.png, the all-clear sign of the
active-alerts screen's "No Active Alerts" notices (32 x 32 pixels)."""
import math
import struct
import sys
import zlib


class Canvas:
    def __init__(self, width, height, background):
        self.width, self.height = width, height
        self.pixels = [list(background) for _ in range(width * height)]

    def put(self, x, y, color):
        if 0 <= x < self.width and 0 <= y < self.height:
            self.pixels[y * self.width + x] = list(color)

    def fill(self, inside, color):
        for y in range(self.height):
            for x in range(self.width):
                if inside(x + 0.5, y + 0.5):
                    self.put(x, y, color)

    def rect(self, x0, y0, x1, y1, color):
        self.fill(lambda x, y: x0 <= x < x1 and y0 <= y < y1, color)

    def rounded(self, x0, y0, x1, y1, r, color):
        def inside(x, y):
            if not (x0 <= x < x1 and y0 <= y < y1):
                return False
            cx = min(max(x, x0 + r), x1 - r)
            cy = min(max(y, y0 + r), y1 - r)
            return (x - cx) ** 2 + (y - cy) ** 2 <= r * r
        self.fill(inside, color)

    def circle(self, cx, cy, r, color):
        self.fill(lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r, color)

    def ring(self, cx, cy, r0, r1, color):
        self.fill(lambda x, y: r0 * r0 <= (x - cx) ** 2 + (y - cy) ** 2 <= r1 * r1, color)

    def triangle(self, a, b, c, color):
        def side(p, q, x, y):
            return (q[0] - p[0]) * (y - p[1]) - (q[1] - p[1]) * (x - p[0])
        def inside(x, y):
            s = [side(a, b, x, y), side(b, c, x, y), side(c, a, x, y)]
            return all(v >= 0 for v in s) or all(v <= 0 for v in s)
        self.fill(inside, color)

    def save(self, path):
        raw = b"".join(b"\x00" + bytes(v for p in self.pixels[y * self.width:(y + 1) * self.width] for v in p)
                       for y in range(self.height))
        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)
        png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", self.width, self.height, 8, 6, 0, 0, 0))
        png += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
        with open(path, "wb") as out:
            out.write(png)


def transmitter(path):
    face = (240, 240, 240, 255)
    c = Canvas(339, 432, face)
    steel, dark, blue, glass = (176, 182, 190, 255), (92, 98, 108, 255), (0, 84, 153, 255), (214, 232, 240, 255)
    # Housing: two round covers on a neck, the display behind glass on the front one.
    c.rounded(60, 40, 280, 250, 40, dark)
    c.rounded(66, 46, 274, 244, 36, blue)
    c.circle(170, 145, 78, steel)
    c.circle(170, 145, 66, glass)
    c.rect(128, 122, 212, 168, (40, 60, 70, 255))
    for i, x in enumerate(range(136, 204, 17)):
        c.rect(x, 132, x + 12, 158, (120, 220, 140, 255) if i != 2 else (40, 60, 70, 255))
    c.rect(187, 150, 190, 158, (120, 220, 140, 255))
    # Neck, conduit entries and the sensor stem.
    c.rect(140, 250, 200, 300, dark)
    c.rect(146, 250, 194, 300, steel)
    c.rounded(24, 120, 62, 170, 8, dark)
    c.rounded(278, 120, 316, 170, 8, dark)
    c.rect(160, 300, 180, 410, dark)
    c.rect(164, 300, 176, 410, steel)
    c.rounded(150, 396, 190, 420, 6, dark)
    # Terminal screws on the housing.
    for x in (96, 244):
        c.circle(x, 72, 8, steel)
        c.circle(x, 220, 8, steel)
    c.save(path)


def all_clear_sign(path):
    """The sign of the "No Active Alerts" notices: the good state, a white tick on a green disc."""
    c = Canvas(32, 32, (0, 0, 0, 0))
    c.circle(16, 16, 15, (20, 110, 40, 255))
    c.circle(16, 16, 13.5, (40, 170, 70, 255))

    def tick(x, y):
        def near(p, q, width):
            (ax, ay), (bx, by) = p, q
            t = max(0.0, min(1.0, ((x - ax) * (bx - ax) + (y - ay) * (by - ay)) / ((bx - ax) ** 2 + (by - ay) ** 2)))
            return (x - ax - t * (bx - ax)) ** 2 + (y - ay - t * (by - ay)) ** 2 <= width * width
        return near((9, 16.5), (14, 21.5), 2.2) or near((14, 21.5), (23.5, 10.5), 2.2)
    c.fill(tick, (255, 255, 255, 255))
    c.save(path)


if __name__ == "__main__":
    folder = sys.argv[1] if len(sys.argv) > 1 else "."
    transmitter(folder + "/7003.png")
    all_clear_sign(folder + "/7006.png")
