#!/usr/bin/env python3
"""Draws the status pictures of the data folder's images (run once; the PNGs are kept in
data/images): the value-status lights of the primary values and thermocouple checks
(drawn on a 32 x 32 grid and sampled at 20 x 20 pixels, so that they fit the status frames of
the screens: good, uncertain, bad, not connected) and the alert simulation picture
(96 x 96 pixels) that the active-alerts screen shows while the device simulates alerts."""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from draw_bitmaps import Canvas  # noqa: E402

CLEAR = (0, 0, 0, 0)
WHITE = (255, 255, 255, 255)
DARK = (40, 40, 40, 255)


LIGHT = 20  # pixels of a status light; its shapes are given on a 32 x 32 grid


class Scaled:
    """Draws shapes given on a grid of `grid` units onto a canvas of fewer pixels."""

    def __init__(self, canvas, grid):
        self.canvas = canvas
        self.k = grid / canvas.width

    def fill(self, inside, color):
        self.canvas.fill(lambda x, y: inside(x * self.k, y * self.k), color)

    def rect(self, x0, y0, x1, y1, color):
        self.fill(lambda x, y: x0 <= x < x1 and y0 <= y < y1, color)

    def circle(self, cx, cy, r, color):
        self.fill(lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r, color)

    def save(self, path):
        self.canvas.save(path)


def light(path, rim, body, mark):
    c = Scaled(Canvas(LIGHT, LIGHT, CLEAR), 32)
    c.circle(16, 16, 15, rim)
    c.circle(16, 16, 13, body)
    mark(c)
    c.save(path)


def check(c):
    # Two strokes of a tick.
    c.fill(lambda x, y: abs((y - 17) - (x - 9)) < 1.8 and 9 <= x <= 14, WHITE)
    c.fill(lambda x, y: abs((y - 22) + (x - 14)) < 1.8 and 13 <= x <= 23, WHITE)


def cross(c):
    c.fill(lambda x, y: (abs(x - y) < 1.8 or abs(x + y - 32) < 1.8) and 9 <= x <= 23 and 9 <= y <= 23, WHITE)


def exclamation(c):
    c.rect(14, 7, 18, 19, DARK)
    c.rect(14, 21, 18, 25, DARK)


def unplugged(c):
    c.rect(7, 14, 13, 18, WHITE)
    c.rect(19, 14, 25, 18, WHITE)
    c.rect(13, 12, 15, 20, WHITE)
    c.rect(17, 12, 19, 20, WHITE)


def simulation(path):
    c = Canvas(96, 96, CLEAR)
    c.rounded(2, 2, 94, 94, 14, DARK)
    c.rounded(5, 5, 91, 91, 11, (250, 200, 30, 255))
    c.rounded(14, 18, 82, 70, 6, DARK)
    c.rect(17, 21, 79, 67, (214, 232, 240, 255))
    # A sine wave across the screen of the signal source.
    c.fill(lambda x, y: 17 <= x < 79 and abs(y - (44 - 16 * math.sin((x - 17) / 62 * 2 * math.pi))) < 2.2, DARK)
    c.rect(22, 76, 74, 82, DARK)
    c.circle(30, 79, 4, (200, 40, 40, 255))
    c.circle(66, 79, 4, (40, 160, 60, 255))
    c.save(path)


if __name__ == "__main__":
    folder = sys.argv[1] if len(sys.argv) > 1 else "."
    light(folder + "/status_light_good.png", (20, 90, 30, 255), (40, 170, 60, 255), check)
    light(folder + "/status_light_uncertain.png", (150, 110, 0, 255), (250, 200, 30, 255), exclamation)
    light(folder + "/status_light_bad.png", (120, 20, 20, 255), (210, 40, 40, 255), cross)
    light(folder + "/status_light_not_connected.png", (70, 70, 70, 255), (140, 140, 140, 255), unplugged)
    simulation(folder + "/alert_simulation.png")
