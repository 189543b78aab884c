#!/usr/bin/env python3
"""Draws the icons of the navigation pane's groups as 32 x 32 PNG files (run once; the
PNGs are kept in data/images): nav_device.png (the transmitter), nav_sensors.png (a
thermometer), nav_diagnostics.png (a pulse line), nav_alerts.png (a warning sign) and
nav_blocks.png (three blocks)."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from draw_bitmaps import Canvas  # noqa: E402

CLEAR = (0, 0, 0, 0)
BLUE = (40, 90, 160, 255)
DARK = (50, 50, 60, 255)
RED = (200, 40, 40, 255)
YELLOW = (240, 190, 30, 255)
GREEN = (40, 150, 70, 255)
WHITE = (255, 255, 255, 255)


def device(path):
    c = Canvas(32, 32, CLEAR)
    c.rounded(6, 3, 26, 21, 4, BLUE)
    c.circle(16, 12, 6, WHITE)
    c.rect(14, 21, 18, 29, DARK)
    c.rect(10, 27, 22, 30, DARK)
    c.save(path)


def sensors(path):
    c = Canvas(32, 32, CLEAR)
    c.rounded(13, 3, 19, 24, 3, DARK)
    c.rect(15, 8, 17, 24, RED)
    c.circle(16, 25, 5, RED)
    c.save(path)


def diagnostics(path):
    c = Canvas(32, 32, CLEAR)
    c.rounded(3, 5, 29, 27, 3, DARK)
    points = [(5, 16), (11, 16), (14, 9), (18, 23), (21, 16), (27, 16)]
    for (x0, y0), (x1, y1) in zip(points, points[1:]):
        steps = 40
        for i in range(steps + 1):
            x = x0 + (x1 - x0) * i / steps
            y = y0 + (y1 - y0) * i / steps
            c.circle(x, y, 1.2, GREEN)
    c.save(path)


def alerts(path):
    c = Canvas(32, 32, CLEAR)
    c.triangle((16, 3), (30, 28), (2, 28), YELLOW)
    c.rect(15, 11, 18, 21, DARK)
    c.rect(15, 23, 18, 26, DARK)
    c.save(path)


def blocks(path):
    c = Canvas(32, 32, CLEAR)
    c.rect(3, 18, 14, 29, BLUE)
    c.rect(18, 18, 29, 29, GREEN)
    c.rect(10, 4, 22, 15, DARK)
    c.save(path)


if __name__ == "__main__":
    folder = sys.argv[1] if len(sys.argv) > 1 else "."
    for name, draw in (("nav_device.png", device), ("nav_sensors.png", sensors), ("nav_diagnostics.png", diagnostics),
                       ("nav_alerts.png", alerts), ("nav_blocks.png", blocks)):
        draw(os.path.join(folder, name))
