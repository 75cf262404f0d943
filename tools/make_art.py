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


# ---------------------------------------------------------------- player cars (top view, facing up)
def tyre(svg, x, y, w, h, sw=3.0):
    solid(svg, rr(x, y, w, h, w * 0.35), P["dark"][0], sw)
    for k in range(1, 4):
        yy = y + h * k / 4
        line(svg, x + w * 0.25, yy, x + w * 0.75, yy, P["dark"][2], 1.6)


def glass(svg, shape, sw):
    shaded(svg, shape, (P["glass"][0], P["glass"][1], P["glass"][2]), sw, hi=(0.1, 0.1, 0.4, 0.7))


def car_top(name, kind):
    W, H = 100, 160
    s = Svg(W, H)
    cx = 50
    if kind == 0:  # nimble compact: short, rounded, bubble cabin
        ramp = P["cyan"]
        for (x, y) in ((5, 26), (83, 26), (5, 110), (83, 110)):
            tyre(s, x, y, 12, 26)
        body = path("M50 8 C74 8 86 14 87 32 L88 128 C88 146 78 152 50 152 C22 152 12 146 12 128 L13 32 C14 14 26 8 50 8 Z")
        shaded(s, body, ramp, 4, t=9, hi_shape=path("M24 30 C24 20 32 16 42 15 L40 20 C33 22 29 26 29 34 L28 120 L24 120 Z"))
        glass(s, path("M28 60 C36 52 64 52 72 60 L70 74 L30 74 Z"), 3)
        shaded(s, rr(28, 74, 44, 36, 8), ramp, 3, t=5, hi=(0.1, 0.1, 0.35, 0.4))
        glass(s, path("M31 112 L69 112 L66 124 L34 124 Z"), 3)
        line(s, 36, 16, 36, 50, ramp[0], 2)  # hood crease
        line(s, 64, 16, 64, 50, ramp[0], 2)
        for x in (24, 76):
            solid(s, ell(x, 15, 6, 4), P["yellow"][3], 2.5)
            solid(s, rr(x - 7, 143, 14, 5, 2), P["red"][1], 2.5)
        mounts = [(40, 90), (60, 90), (72, 40), (28, 40), (72, 134), (28, 134)]
    elif kind == 1:  # muscle car: long hood, wide hips, twin stripes
        ramp = P["red"]
        for (x, y) in ((3, 24), (84, 24), (2, 110), (85, 110)):
            tyre(s, x, y, 13, 28)
        body = path("M50 6 C70 6 82 8 84 20 L86 60 C90 74 91 90 90 110 L90 136 C90 150 80 154 50 154 C20 154 10 150 10 136 L10 110 C9 90 10 74 14 60 L16 20 C18 8 30 6 50 6 Z")
        shaded(s, body, ramp, 4, t=9, hi_shape=path("M21 24 C22 14 30 12 40 11 L38 16 C31 17 27 20 26 28 L25 64 C20 76 19 90 19 104 L16 104 C16 88 17 74 21 62 Z"))
        for x in (42, 54):  # racing stripes run the full length
            s.add("rect", x=float(x), y=7.0, width=5.0, height=146.0, fill=P["white"][2])
        solid(s, rr(40, 22, 20, 26, 5), ramp[0], 3)  # hood scoop
        solid(s, rr(44, 26, 12, 6, 2), INK, 0)
        glass(s, path("M26 66 C36 58 64 58 74 66 L72 80 L28 80 Z"), 3)
        shaded(s, rr(28, 80, 44, 34, 6), ramp, 3, t=5, hi=(0.1, 0.1, 0.35, 0.4))
        for x in (42, 54):
            s.add("rect", x=float(x), y=81.0, width=5.0, height=32.0, fill=P["white"][2])
        outline(s, rr(28, 80, 44, 34, 6), 3)
        glass(s, path("M30 116 L70 116 L68 126 L32 126 Z"), 3)
        solid(s, rr(14, 146, 72, 6, 3), P["dark"][2], 2.5)  # rear spoiler
        for x in (22, 78):
            solid(s, rr(x - 7, 9, 14, 6, 3), P["yellow"][3], 2.5)
        mounts = [(38, 97), (62, 97), (76, 46), (24, 46), (76, 132), (24, 132)]
    else:  # heavy armoured truck: boxy cab, plated bed, six wheels
        ramp = P["olive"]
        for (x, y) in ((2, 18), (86, 18), (2, 92), (86, 92), (2, 122), (86, 122)):
            tyre(s, x, y, 12, 26)
        cab = path("M22 6 L78 6 L88 16 L88 56 L12 56 L12 16 Z")
        shaded(s, cab, ramp, 4, t=7, hi=(0.08, 0.12, 0.3, 0.6))
        solid(s, poly([(22, 6), (78, 6), (74, 14), (26, 14)]), P["grey"][1], 3)  # front bumper plate
        glass(s, path("M24 24 L76 24 L72 38 L28 38 Z"), 3)
        for x in (30, 42, 54, 66):  # armour grille over the windscreen
            line(s, x + 3, 25, x + 3, 37, P["grey"][2], 2.5)
        bed = rr(8, 56, 84, 98, 6)
        shaded(s, bed, ramp, 4, t=8, hi=(0.06, 0.04, 0.2, 0.5))
        for y in (76, 100, 124):  # plate seams
            line(s, 14, y, 86, y, ramp[0], 2.5)
        for y in (62, 148):
            for x in (14, 30, 70, 86):
                bolt(s, x, y)
        solid(s, rr(34, 62, 32, 86, 4), ramp[0], 3)  # raised spine
        line(s, 38, 66, 38, 144, ramp[2], 2)
        for x in (20, 80):
            solid(s, rr(x - 6, 8, 12, 5, 2), P["yellow"][3], 2.5)
            solid(s, rr(x - 6, 150, 12, 4, 2), P["red"][1], 2)
        mounts = [(40, 44), (60, 44), (78, 70), (22, 70), (78, 134), (22, 134)]
    for (x, y) in mounts:
        mount(s, x, y, 6.5)
    save(s, name)


# ---------------------------------------------------------------- player cars (side view, facing right)
def wheel_side(s, cx, cy, r):
    solid(s, ell(cx, cy, r), P["dark"][0], 4)
    s.add("circle", cx=float(cx), cy=float(cy), r=float(r * 0.55), fill=P["steel"][1], stroke=INK, stroke_width=3.0)
    s.add("circle", cx=float(cx - r * 0.12), cy=float(cy - r * 0.12), r=float(r * 0.22), fill=P["steel"][3])
    for k in range(5):
        a = k * 2 * math.pi / 5
        bolt(s, cx + math.cos(a) * r * 0.38, cy + math.sin(a) * r * 0.38, 1.8, P["steel"][0])


def side_gun(s, x, y, ramp, big=False):
    L = 44 if big else 34
    solid(s, rr(x, y - 4, L, 8, 3), P["grey"][1], 3)
    solid(s, rr(x + L - 4, y - 6, 8, 12, 2), P["dark"][1], 3)
    shaded(s, rr(x - 16, y - 10, 26, 18, 6), P["grey"], 3, t=4, hi=(0.1, 0.12, 0.5, 0.45))
    solid(s, rr(x - 12, y + 6, 18, 8, 2), P["dark"][1], 3)


def car_side(name, kind):
    W, H = 256, 128
    s = Svg(W, H)
    s.add("ellipse", cx=128.0, cy=116.0, rx=112.0, ry=7.0, fill=INK, opacity=0.35)
    if kind == 0:
        ramp = P["cyan"]
        body = path("M20 92 L18 70 C18 62 24 58 34 56 L80 50 C96 34 110 30 140 30 C164 30 176 36 192 52 L226 58 C236 60 240 66 240 76 L238 92 Z")
        shaded(s, body, ramp, 5, t=10, hi_shape=path("M34 62 L82 56 C96 42 110 38 138 38 L138 44 C112 44 100 48 88 62 L34 68 Z"))
        glass(s, path("M92 54 C104 42 114 38 136 38 L136 54 Z"), 3)
        glass(s, path("M146 38 C164 38 172 42 184 54 L146 54 Z"), 3)
        line(s, 140, 56, 140, 90, ramp[0], 3)
        solid(s, rr(230, 64, 10, 8, 3), P["yellow"][3], 3)
        solid(s, rr(16, 64, 8, 8, 2), P["red"][1], 3)
        wheels, r = (62, 196), 20
        side_gun(s, 132, 20, ramp)
    elif kind == 1:
        ramp = P["red"]
        body = path("M12 94 L10 66 C10 60 14 56 24 56 L84 52 C100 36 116 32 138 32 C156 32 166 38 178 52 L234 58 C244 60 248 66 248 76 L246 94 Z")
        shaded(s, body, ramp, 5, t=10, hi_shape=path("M24 62 L86 58 C100 44 114 40 136 40 L136 46 C116 46 104 50 92 64 L24 68 Z"))
        s.add("rect", x=12.0, y=70.0, width=234.0, height=6.0, fill=P["white"][2])
        outline(s, body, 5)
        glass(s, path("M96 54 C108 42 118 40 136 40 L136 54 Z"), 3)
        glass(s, path("M144 40 C156 40 164 44 172 54 L144 54 Z"), 3)
        solid(s, poly([(10, 56), (30, 56), (30, 48), (8, 44)]), P["dark"][2], 3)  # spoiler
        solid(s, rr(238, 62, 10, 8, 3), P["yellow"][3], 3)
        solid(s, poly([(180, 52), (200, 46), (212, 54)]), ramp[0], 3)  # hood scoop
        wheels, r = (58, 200), 22
        side_gun(s, 130, 22, ramp)
    else:
        ramp = P["olive"]
        body = path("M14 96 L14 44 L160 44 L160 24 L210 24 L236 54 L244 60 L244 96 Z")
        shaded(s, body, ramp, 5, t=10, hi_shape=poly([(22, 50), (154, 50), (154, 56), (22, 56)]))
        glass(s, poly([(170, 32), (206, 32), (224, 54), (170, 54)]), 3)
        for x in (180, 192, 204):
            line(s, x, 34, x, 52, P["grey"][2], 3)
        for x in (56, 100, 140):
            line(s, x, 48, x, 92, ramp[0], 3)
        for x in (22, 48, 64, 92, 108, 132, 148):
            bolt(s, x, 86, 2.2)
        solid(s, rr(236, 80, 12, 14, 2), P["grey"][1], 3)
        solid(s, rr(236, 62, 8, 8, 2), P["yellow"][3], 3)
        wheels, r = (44, 116, 200), 22
        side_gun(s, 72, 34, ramp, big=True)
        side_gun(s, 170, 14, ramp)
    for x in wheels:
        solid(s, ell(x, 92, r + 6, r + 4), INK, 0)  # wheel arch
        wheel_side(s, x, 96, r)
    save(s, name)


# ---------------------------------------------------------------- guns (top view, barrel up)
def gun(name, kind, mirror=False):
    W, H = 32, 64
    s = Svg(W, H)
    if mirror:
        s.raw('<g transform="matrix(-1 0 0 1 32 0)">')
    steel = P["steel"]
    if kind == 0:  # twin light barrels
        acc = P["cyan"]
        for x in (9, 18):
            solid(s, rr(x, 6, 5, 36, 2), steel[1], 2)
            line(s, x + 1.6, 9, x + 1.6, 38, steel[3], 1.4)
            solid(s, rr(x - 1, 4, 7, 6, 2), P["dark"][1], 2)
        shaded(s, ell(16, 46, 12), steel, 2.5, t=3.5, hi=(0.18, 0.15, 0.5, 0.45))
        solid(s, rr(9, 42, 14, 8, 3), acc[1], 2)
    elif kind == 1:  # heavy single cannon with muzzle brake
        acc = P["orange"]
        solid(s, rr(12, 10, 8, 34, 2), steel[1], 2)
        line(s, 14.5, 13, 14.5, 40, steel[3], 1.6)
        solid(s, rr(9, 3, 14, 10, 2), P["dark"][1], 2)
        line(s, 9, 8, 23, 8, INK, 1.5)
        shaded(s, rr(4, 36, 24, 24, 7), steel, 2.5, t=4, hi=(0.12, 0.12, 0.45, 0.4))
        solid(s, ell(16, 48, 5), acc[1], 2)
    elif kind == 2:  # front gun with an outer shield plate
        acc = P["yellow"]
        solid(s, rr(11, 6, 6, 36, 2), steel[1], 2)
        line(s, 13, 9, 13, 38, steel[3], 1.4)
        solid(s, rr(10, 3, 8, 6, 2), P["dark"][1], 2)
        shaded(s, ell(14, 46, 10), steel, 2.5, t=3, hi=(0.18, 0.15, 0.5, 0.45))
        shaded(s, poly([(22, 26), (29, 32), (29, 58), (22, 60)]), acc, 2, t=2.5, hi=(0.15, 0.1, 0.5, 0.7))
    else:  # rear gun: stubby barrel, side drum magazine
        acc = P["red"]
        solid(s, rr(11, 14, 7, 28, 2), steel[1], 2)
        line(s, 13.5, 17, 13.5, 38, steel[3], 1.4)
        for y in (16, 22, 28):
            line(s, 10.5, y, 18.5, y, INK, 1.4)
        solid(s, rr(10, 11, 9, 6, 2), P["dark"][1], 2)
        shaded(s, rr(5, 38, 20, 20, 6), steel, 2.5, t=3.5, hi=(0.12, 0.12, 0.45, 0.4))
        shaded(s, ell(25, 46, 6, 8), acc, 2, t=2.5, hi=(0.2, 0.15, 0.5, 0.5))
    if mirror:
        s.raw("</g>")
    save(s, name)


# ---------------------------------------------------------------- enemy bikes (top view, facing up)
BIKES = [
    # fairing, jacket, helmet, visor
    ("red", "dark", "red", "cyan"),
    ("orange", "grey", "white", "glass"),
    ("purple", "dark", "magenta", "green"),
    ("olive", "olive", "sand", "glass"),
    ("blue", "steel", "yellow", "glass"),
]


def bike(name, look):
    W, H = 64, 112
    s = Svg(W, H)
    fair, jacket, helmet, visor = (P[k] for k in BIKES[look])
    cx = 32
    tyre(s, 26, 76, 12, 32, 2.5)  # rear
    tyre(s, 27, 4, 10, 28, 2.5)  # front
    solid(s, rr(22, 84, 5, 18, 2), P["steel"][2], 2)  # exhausts
    solid(s, rr(37, 84, 5, 18, 2), P["steel"][2], 2)
    if look == 3:  # saddle bags
        shaded(s, rr(10, 70, 12, 20, 3), P["brown"], 2.5, t=3)
        shaded(s, rr(42, 70, 12, 20, 3), P["brown"], 2.5, t=3)
    body = path("M32 18 C40 18 44 28 45 42 L46 76 C46 88 40 92 32 92 C24 92 18 88 18 76 L19 42 C20 28 24 18 32 18 Z")
    shaded(s, body, fair, 3, t=4, hi_shape=path("M24 40 C24 30 27 24 31 22 L30 30 C28 34 27 38 27 44 L26 74 L23 74 Z"))
    if look == 2:  # spikes on the fairing
        for y in (40, 56, 72):
            solid(s, poly([(19, y), (10, y + 4), (19, y + 8)]), P["grey"][3], 2)
            solid(s, poly([(45, y), (54, y + 4), (45, y + 8)]), P["grey"][3], 2)
    if look == 4:  # fairing stripe
        s.add("rect", x=30.0, y=20.0, width=4.0, height=70.0, fill=P["white"][2])
    glass(s, path("M26 30 C28 24 36 24 38 30 L37 36 L27 36 Z"), 2)
    # handlebars with a small gun on the right grip
    inked_line(s, 12, 38, 52, 38, P["steel"][1], 3, 1.6)
    for x in (12, 52):
        solid(s, rr(x - 3, 35, 6, 6, 2), INK, 0)
    solid(s, rr(48, 18, 4, 16, 1.5), P["steel"][1], 1.6)
    solid(s, rr(46, 30, 8, 8, 2), P["grey"][1], 1.6)
    # rider: arms to grips, torso, helmet seen from above
    for sx in (-1, 1):
        inked_line(s, cx + sx * 11, 56, cx + sx * 19, 40, jacket[1], 5, 1.8)
        solid(s, ell(cx + sx * 20, 38, 3.5), P["dark"][1], 1.6)
    shaded(s, ell(cx, 60, 14, 12), jacket, 3, t=3.5, hi=(0.15, 0.15, 0.5, 0.5))
    shaded(s, ell(cx, 50, 9.5, 10), helmet, 3, t=3, hi=(0.18, 0.18, 0.5, 0.5))
    visor_shape = path("M24 48 C25 39 39 39 40 48 C36 45 28 45 24 48 Z")
    solid(s, visor_shape, visor[2], 1.6)
    if look == 2:
        solid(s, poly([(28, 53), (32, 61), (36, 53)]), P["grey"][3], 1.5)  # helmet crest
    save(s, name)


# ---------------------------------------------------------------- bosses (top view, facing up)
BOSSES = [
    # hull ramp, accent ramp
    ("steel", "yellow"), ("sand", "orange"), ("olive", "yellow"), ("blue", "cyan"), ("grey", "orange"),
    ("brown", "red"), ("purple", "magenta"), ("dark", "yellow"), ("dark", "red"),
    (("#3a0d18", "#5e1424", "#8e1b2e", "#cf2f43"), "orange"),
]


def treads(s, x, y, w, h):
    solid(s, rr(x, y, w, h, 6), P["dark"][0], 4)
    for yy in range(int(y) + 8, int(y + h) - 4, 9):
        line(s, x + 3, yy, x + w - 3, yy, P["dark"][2], 3, cap="butt")
    solid(s, rr(x + w * 0.35, y + 6, w * 0.3, h - 12, 2), P["dark"][1], 0)


def turret(s, x, y, r, ramp, acc, barrels=2, long=1.0):
    L = r * 2.2 * long
    bw = r * 0.32
    xs = [x] if barrels == 1 else [x - r * 0.32, x + r * 0.32] if barrels == 2 else [x - r * 0.5, x, x + r * 0.5]
    for bx in xs:
        solid(s, rr(bx - bw / 2, y - L, bw, L, 1.5), P["steel"][1], 2.5)
        solid(s, rr(bx - bw * 0.8, y - L - 2, bw * 1.6, r * 0.45, 1.5), P["dark"][1], 2.5)
    shaded(s, ell(x, y, r), ramp, 3.5, t=r * 0.28, hi=(0.2, 0.16, 0.5, 0.45))
    solid(s, ell(x, y + r * 0.1, r * 0.42), acc[1], 2.5)
    s.add("circle", cx=float(x - r * 0.12), cy=float(y - r * 0.05), r=float(r * 0.14), fill=acc[3])


def boss(name, lvl):
    W, H = 160, 240
    s = Svg(W, H)
    hull_k, acc_k = BOSSES[lvl]
    ramp = P[hull_k] if isinstance(hull_k, str) else hull_k
    acc = P[acc_k]
    k = lvl / 9.0
    # drive: wheels early, tracks later
    if lvl < 4:
        for y in (30, 84, 150, 196):
            tyre(s, 6, y, 18, 34, 4)
            tyre(s, 136, y, 18, 34, 4)
    else:
        treads(s, 4, 22, 22, 206)
        treads(s, 134, 22, 22, 206)
    # hull: the nose sharpens into a ram as levels rise
    top = 18 - 12 * k
    fw = 34 - 30 * k
    half = [(80 - fw, top), (26, 40), (20, 60), (20, 196), (28, 226), (56, 232), (80, 232)]
    if fw < 6:
        half = [(80, top), (30, 36)] + half[2:]
    hull = sym(half, 80)
    if lvl >= 5:  # side spikes
        for y in range(70, 200, 40 if lvl < 8 else 28):
            solid(s, poly([(24, y), (0 if lvl >= 8 else 4, y + 8), (24, y + 16)]), P["grey"][3], 3)
            solid(s, poly([(136, y), (160 if lvl >= 8 else 156, y + 8), (136, y + 16)]), P["grey"][3], 3)
    shaded(s, hull, ramp, 6, t=10, hi_shape=poly([(31, 60), (38, 46), (38, 190), (31, 190)]))
    if lvl >= 8:  # ram teeth
        for i in range(5):
            x = 44 + i * 18
            yb = top + 14 + abs(i - 2) * 8
            solid(s, poly([(x - 6, yb), (x, yb - 14), (x + 6, yb)]), P["white"][1], 3)
    # armoured deck with seams and rivets
    deck = rr(38, 70, 84, 142, 8)
    solid(s, deck, ramp[0], 4)
    for y in (106, 142, 178):
        line(s, 40, y, 120, y, INK, 2.5)
    for y in (76, 206):
        for x in (44, 62, 98, 116):
            bolt(s, x, y, 2.2)
    # cab slit: the "eyes" glow hotter on later levels
    eye = acc if lvl >= 6 else P["glass"]
    solid(s, poly([(50, 48), (110, 48), (104, 60), (56, 60)]), eye[0] if lvl < 6 else INK, 3.5)
    if lvl >= 6:
        for x in (64, 96):
            solid(s, poly([(x - 10, 51), (x + 10, 51), (x + 6, 57), (x - 6, 57)]), acc[2], 0)
    else:
        solid(s, poly([(56, 51), (74, 51), (72, 56), (58, 56)]), P["glass"][2], 0)
    # front gun ports: more of them each level
    n = 2 + lvl // 2
    span = 64 + 2 * min(lvl, 6)
    for i in range(n):
        x = 80 - span / 2 + span * (i + 0.5) / n
        solid(s, rr(x - 3.5, 34 - 4 * k, 7, 12, 2), INK, 0)
        s.add("circle", cx=float(x), cy=float(37 - 4 * k), r=2.0, fill=acc[2])
    # side ports along the flanks
    for i in range(1 + lvl // 3):
        y = 96 + i * 30
        for x in (28, 132):
            solid(s, rr(x - 4, y, 8, 14, 2), INK, 0)
            solid(s, rr(x - 2, y - 8, 4, 10, 1), P["steel"][1], 1.5)
    if lvl == 7:  # hazard band at the rear
        s.raw('<g>')
        for i in range(8):
            x = 40 + i * 11
            solid(s, poly([(x, 222), (x + 6, 222), (x + 12, 214), (x + 6, 214)]), acc[1], 0)
        s.raw('</g>')
    if lvl >= 6:  # glowing rear vents
        for x in (48, 72, 96):
            solid(s, rr(x, 214, 16, 8, 2), INK, 2)
            s.add("rect", x=float(x + 2), y=216.0, width=12.0, height=4.0, fill=acc[2])
    # exhaust stacks
    for x in (30, 122):
        solid(s, ell(x + 4, 214, 6), P["grey"][1], 3)
        s.add("circle", cx=float(x + 4), cy=214.0, r=2.5, fill=INK)
    # turrets: count and size grow with level
    spots = [(80, 124, 22, 2)]
    if lvl >= 1:
        spots += [(54, 186, 12, 1), (106, 186, 12, 1)]
    if lvl >= 3:
        spots += [(54, 84, 12, 2), (106, 84, 12, 2)]
    if lvl >= 5:
        spots[0] = (80, 124, 25, 3)
    if lvl >= 6:
        spots += [(80, 172, 13, 2)]
    if lvl >= 8:
        spots += [(80, 80, 11, 1)]
    if lvl == 0:
        spots += [(50, 180, 10, 1), (110, 180, 10, 1)]
    tur_ramp = P["steel"] if lvl < 7 else P["grey"]
    for (x, y, r, b) in spots:
        turret(s, x, y, r, tur_ramp, acc, b, 1.0 + 0.3 * k)
    save(s, name)


def main():
    for i in range(3):
        car_top("car%d_top" % i, i)
        car_side("car%d_side" % i, i)
    gun("gun0", 0)
    gun("gun1", 1)
    gun("gun2", 2)
    gun("gun3", 2, mirror=True)
    gun("gun4", 3)
    gun("gun5", 3, mirror=True)
    for i in range(len(BIKES)):
        bike("bike%d" % i, i)
    for i in range(10):
        boss("boss%d" % i, i)
    for name, w, h in WRITTEN:
        pass
    print("wrote %d sprites" % len(WRITTEN))


if __name__ == "__main__":
    main()
