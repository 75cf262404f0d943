#!/usr/bin/env python3
"""Writes every game sprite as SVG into assets/sprites (and road materials).

Run from the repo root: python3 tools/make_art.py
Output is deterministic (fixed seeds), so re-running only changes what the code changes.
Only features nanosvg rasterises are used: paths, basic shapes, solid fills,
strokes, linear/radial gradients, opacity, transforms.
"""
import json
import math
import os
import random
import re

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SPRITES = os.path.join(ROOT, "assets", "sprites")
MATERIALS = os.path.join(ROOT, "assets", "materials")

# ---------------------------------------------------------------- palette
INK = "#17141f"
# ramps: (shade, base, highlight, pale)
P = {
    "grey":   ("#3d3b4f", "#5d5b73", "#8b8aa3", "#c4c3d6"),
    "steel":  ("#55607a", "#7d8aa6", "#aab6cf", "#dde4f2"),
    "white":  ("#a9a8bf", "#dcdbe8", "#f6f5fb", "#ffffff"),
    "dark":   ("#1f1d2b", "#2e2c3d", "#46445a", "#66647c"),
    "red":    ("#8e1b2e", "#cf2f43", "#f26b6b", "#ffb0a8"),
    "orange": ("#9a400f", "#e0661b", "#ff9a3c", "#ffd08a"),
    "yellow": ("#a87c00", "#f2c12e", "#ffe37a", "#fff6cc"),
    "green":  ("#176240", "#2aa45e", "#6fdc8c", "#c8f7c5"),
    "olive":  ("#3a4a1c", "#61772e", "#93a84a", "#c8d98a"),
    "cyan":   ("#0c5a6e", "#1aa3c2", "#5fd7ef", "#c4f5ff"),
    "blue":   ("#1f2f80", "#3b5fe0", "#7c9bff", "#c9d6ff"),
    "purple": ("#4b1877", "#8a3fd1", "#b987ff", "#e6d3ff"),
    "magenta":("#7a1657", "#c92f8e", "#f06cbc", "#ffc2e6"),
    "sand":   ("#8c5f3a", "#c99a5e", "#ecd3a0", "#fbf0d6"),
    "brown":  ("#3e2716", "#5a3a22", "#8c5f3a", "#b98a5c"),
    "glass":  ("#14263d", "#1e3550", "#4f7ea8", "#9fd0f0"),
    "gold":   ("#a0661a", "#e8a93a", "#ffd766", "#fff3b8"),
}
PALETTE_NAMES = list(P)


def f(v):
    """Compact number formatting keeps the files small and diff-friendly."""
    s = ("%.2f" % v).rstrip("0").rstrip(".")
    return "0" if s in ("-0", "") else s


# ---------------------------------------------------------------- svg writer
class Svg:
    def __init__(self, w, h):
        self.w, self.h = w, h
        self.defs = []
        self.body = []
        self.nid = 0

    def add(self, tag, **a):
        attrs = []
        for k, v in a.items():
            k = k.rstrip("_").replace("_", "-")
            if isinstance(v, float):
                v = f(v)
            attrs.append('%s="%s"' % (k, v))
        self.body.append("<%s %s/>" % (tag, " ".join(attrs)))

    def raw(self, s):
        self.body.append(s)

    def _stops(self, stops):
        out = []
        for st in stops:
            off, col = st[0], st[1]
            op = st[2] if len(st) > 2 else 1
            extra = '' if op == 1 else ' stop-opacity="%s"' % f(op)
            out.append('<stop offset="%s" stop-color="%s"%s/>' % (f(off), col, extra))
        return "".join(out)

    def lin(self, stops, x1=0, y1=0, x2=0, y2=1, user=False):
        self.nid += 1
        gid = "g%d" % self.nid
        units = ' gradientUnits="userSpaceOnUse"' if user else ""
        self.defs.append('<linearGradient id="%s" x1="%s" y1="%s" x2="%s" y2="%s"%s>%s</linearGradient>'
                         % (gid, f(x1), f(y1), f(x2), f(y2), units, self._stops(stops)))
        return "url(#%s)" % gid

    def rad(self, stops, cx=0.5, cy=0.5, r=0.5, fx=None, fy=None, user=False):
        self.nid += 1
        gid = "g%d" % self.nid
        units = ' gradientUnits="userSpaceOnUse"' if user else ""
        foc = ""
        if fx is not None:
            foc = ' fx="%s" fy="%s"' % (f(fx), f(fy))
        self.defs.append('<radialGradient id="%s" cx="%s" cy="%s" r="%s"%s%s>%s</radialGradient>'
                         % (gid, f(cx), f(cy), f(r), foc, units, self._stops(stops)))
        return "url(#%s)" % gid

    def text(self):
        head = '<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d">' % (
            self.w, self.h, self.w, self.h)
        parts = [head]
        if self.defs:
            parts.append("<defs>" + "".join(self.defs) + "</defs>")
        parts += self.body
        parts.append("</svg>")
        return "\n".join(parts) + "\n"


WRITTEN = []


def save(svg, name):
    os.makedirs(SPRITES, exist_ok=True)
    with open(os.path.join(SPRITES, name + ".svg"), "w") as fh:
        fh.write(svg.text())
    WRITTEN.append((name, svg.w, svg.h))


# ---------------------------------------------------------------- shapes
class Shape:
    def __init__(self, d, bbox):
        self.d, self.bbox = d, bbox


def path(d):
    """Shape from an absolute M/L/C/Q path; bbox from its coordinate pairs."""
    nums = [float(n) for n in re.findall(r"-?\d+\.?\d*", d)]
    xs, ys = nums[0::2], nums[1::2]
    return Shape(d, (min(xs), min(ys), max(xs), max(ys)))


def poly(pts):
    d = "M" + " L".join("%s %s" % (f(x), f(y)) for x, y in pts) + " Z"
    xs = [p[0] for p in pts]
    ys = [p[1] for p in pts]
    return Shape(d, (min(xs), min(ys), max(xs), max(ys)))


def rr(x, y, w, h, r):
    r = min(r, w / 2, h / 2)
    d = ("M%s %s H%s A%s %s 0 0 1 %s %s V%s A%s %s 0 0 1 %s %s H%s A%s %s 0 0 1 %s %s V%s A%s %s 0 0 1 %s %s Z"
         % (f(x + r), f(y), f(x + w - r), f(r), f(r), f(x + w), f(y + r), f(y + h - r), f(r), f(r),
            f(x + w - r), f(y + h), f(x + r), f(r), f(r), f(x), f(y + h - r), f(y + r), f(r), f(r), f(x + r), f(y)))
    return Shape(d, (x, y, x + w, y + h))


def ell(cx, cy, rx, ry=None):
    ry = rx if ry is None else ry
    d = ("M%s %s A%s %s 0 1 0 %s %s A%s %s 0 1 0 %s %s Z"
         % (f(cx - rx), f(cy), f(rx), f(ry), f(cx + rx), f(cy), f(rx), f(ry), f(cx - rx), f(cy)))
    return Shape(d, (cx - rx, cy - ry, cx + rx, cy + ry))


def mirror_x(pts, cx):
    return [(2 * cx - x, y) for x, y in pts]


def sym(half, cx):
    """Closed polygon from its left half (top to bottom), mirrored about cx."""
    right = [(2 * cx - x, y) for x, y in reversed(half)]
    return poly(half + right)


def fit(shape, box):
    """Transform mapping the shape's bbox onto box (x0,y0,x1,y1)."""
    x0, y0, x1, y1 = shape.bbox
    X0, Y0, X1, Y1 = box
    sx = (X1 - X0) / max(x1 - x0, 1e-6)
    sy = (Y1 - Y0) / max(y1 - y0, 1e-6)
    return "matrix(%s 0 0 %s %s %s)" % (f(sx), f(sy), f(X0 - sx * x0), f(Y0 - sy * y0))


def fill(svg, shape, col, op=1.0, transform=None):
    a = {"d": shape.d, "fill": col}
    if op != 1.0:
        a["opacity"] = op
    if transform:
        a["transform"] = transform
    svg.add("path", **a)


def outline(svg, shape, sw, col=INK, op=1.0):
    a = {"d": shape.d, "fill": "none", "stroke": col, "stroke_width": float(sw), "stroke_linejoin": "round"}
    if op != 1.0:
        a["opacity"] = op
    svg.add("path", **a)


def solid(svg, shape, col, sw, line=INK):
    fill(svg, shape, col)
    if sw:
        outline(svg, shape, sw, line)


def shaded(svg, shape, ramp, sw, t=None, hi=(0.12, 0.08, 0.36, 0.55), hi_shape=None, line=INK):
    """Flat two-tone: shade band bottom-right, highlight shape top-left, dark outline on top."""
    sh, base, lit = ramp[0], ramp[1], ramp[2]
    x0, y0, x1, y1 = shape.bbox
    w, h = x1 - x0, y1 - y0
    if t is None:
        t = 0.14 * min(w, h)
    fill(svg, shape, sh)
    fill(svg, shape, base, transform=fit(shape, (x0 + 0.3, y0 + 0.3, x1 - t, y1 - t * 0.8)))
    if hi_shape is not None:
        fill(svg, hi_shape, lit)
    elif hi:
        fill(svg, shape, lit, transform=fit(shape, (x0 + hi[0] * w, y0 + hi[1] * h, x0 + hi[2] * w, y0 + hi[3] * h)))
    if sw:
        outline(svg, shape, sw, line)


def line(svg, x1, y1, x2, y2, col, sw, cap="round", op=1.0):
    a = dict(x1=float(x1), y1=float(y1), x2=float(x2), y2=float(y2), stroke=col, stroke_width=float(sw),
             stroke_linecap=cap)
    if op != 1.0:
        a["opacity"] = op
    svg.add("line", **a)


def inked_line(svg, x1, y1, x2, y2, col, sw, ink):
    line(svg, x1, y1, x2, y2, INK, sw + 2 * ink)
    line(svg, x1, y1, x2, y2, col, sw)


def bolt(svg, x, y, r=1.6, col="#c4c3d6"):
    svg.add("circle", cx=float(x), cy=float(y), r=float(r), fill=col, stroke=INK, stroke_width=float(r * 0.5))


def mount(svg, x, y, r=6.0):
    """A gun mount pad: guns are drawn by the game on top of these."""
    solid(svg, ell(x, y, r), P["dark"][1], r * 0.4)
    svg.add("circle", cx=float(x), cy=float(y), r=float(r * 0.55), fill=P["grey"][2], stroke=INK,
            stroke_width=float(r * 0.22))
    svg.add("circle", cx=float(x - r * 0.15), cy=float(y - r * 0.15), r=float(r * 0.2), fill=P["grey"][3])
