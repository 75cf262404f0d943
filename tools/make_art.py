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

    @staticmethod
    def _u(v, user):
        # nanosvg reads bare numbers as user units even in bounding-box mode; percentages work
        return f(v) if user else f(v * 100) + "%"

    def lin(self, stops, x1=0, y1=0, x2=0, y2=1, user=False):
        self.nid += 1
        gid = "g%d" % self.nid
        units = ' gradientUnits="userSpaceOnUse"' if user else ""
        u = lambda v: self._u(v, user)
        self.defs.append('<linearGradient id="%s" x1="%s" y1="%s" x2="%s" y2="%s"%s>%s</linearGradient>'
                         % (gid, u(x1), u(y1), u(x2), u(y2), units, self._stops(stops)))
        return "url(#%s)" % gid

    def rad(self, stops, cx=0.5, cy=0.5, r=0.5, fx=None, fy=None, user=False):
        self.nid += 1
        gid = "g%d" % self.nid
        units = ' gradientUnits="userSpaceOnUse"' if user else ""
        u = lambda v: self._u(v, user)
        foc = ""
        if fx is not None:
            foc = ' fx="%s" fy="%s"' % (u(fx), u(fy))
        self.defs.append('<radialGradient id="%s" cx="%s" cy="%s" r="%s"%s%s>%s</radialGradient>'
                         % (gid, u(cx), u(cy), u(r), foc, units, self._stops(stops)))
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
    spots = [(80, 130, 22, 2)]
    if lvl >= 1:
        spots += [(52, 190, 12, 1), (108, 190, 12, 1)]
    if lvl >= 3:
        spots += [(52, 90, 12, 2), (108, 90, 12, 2)]
    if lvl >= 5:
        spots[0] = (80, 130, 25, 3)
    if lvl >= 6:
        spots += [(80, 198, 11, 2)]
    if lvl >= 8:
        spots += [(38, 50, 8, 1), (122, 50, 8, 1)]
    if lvl == 0:
        spots += [(50, 184, 10, 1), (110, 184, 10, 1)]
    tur_ramp = P["steel"] if lvl < 7 else P["grey"]
    for (x, y, r, b) in spots:
        turret(s, x, y, r, tur_ramp, acc, b, 1.0 + 0.3 * k)
    save(s, name)


# ---------------------------------------------------------------- shots (pointing up)
def glow(s, cx, cy, rx, ry, col, op=0.6):
    g = s.rad([(0, col, op), (0.55, col, op * 0.45), (1, col, 0)])
    s.add("ellipse", cx=float(cx), cy=float(cy), rx=float(rx), ry=float(ry), fill=g)


def bolt_shot(s, rim, core, hot, shape, inner, tail=None):
    if tail:
        fill(s, tail, rim, 0.55)
    solid(s, shape, rim[1] if isinstance(rim, tuple) else rim, 0)
    fill(s, inner, core)
    return s


def shot(name, kind, ramp, enemy=False):
    W, H = 24, 48
    s = Svg(W, H)
    dark, base, lit, pale = ramp
    glow(s, 12, 24, 12, 24, lit, 0.55)
    if kind == "capsule":
        solid(s, rr(6, 5, 12, 38, 6), dark, 0)
        fill(s, rr(8, 8, 8, 32, 4), base)
        fill(s, rr(10, 10, 4, 24, 2), pale)
    elif kind == "bullet":
        solid(s, path("M12 3 C17 8 18 14 18 20 L18 44 L6 44 L6 20 C6 14 7 8 12 3 Z"), dark, 0)
        fill(s, path("M12 7 C15 11 16 15 16 20 L16 42 L8 42 L8 20 C8 15 9 11 12 7 Z"), base)
        fill(s, path("M12 10 C13.5 13 14 16 14 20 L14 36 L10 36 L10 20 C10 16 10.5 13 12 10 Z"), pale)
    elif kind == "split":
        fill(s, poly([(8, 26), (16, 26), (14, 46), (10, 46)]), base, 0.5)
        solid(s, ell(12, 18, 10), dark, 0)
        fill(s, ell(12, 18, 8), base)
        for a in (90, 210, 330):  # three seeds the round splits into
            r = math.radians(a)
            s.add("circle", cx=12 + 3.6 * math.cos(r), cy=18 - 3.6 * math.sin(r), r=2.8, fill=pale)
        s.add("circle", cx=12.0, cy=18.0, r=1.4, fill="#ffffff")
    elif kind == "glob":
        fill(s, path("M6 24 C7 34 10 40 12 46 C14 40 17 34 18 24 Z"), base, 0.5)
        solid(s, path("M12 6 C19 6 21 13 21 19 C21 27 17 32 12 32 C7 32 3 27 3 19 C3 13 5 6 12 6 Z"), dark, 0)
        fill(s, path("M12 8 C17.5 8 19 13 19 19 C19 25.5 16 30 12 30 C8 30 5 25.5 5 19 C5 13 6.5 8 12 8 Z"), base)
        fill(s, ell(10, 16, 4.5, 5), pale)
        s.add("circle", cx=9.0, cy=14.0, r=1.6, fill="#ffffff")
    elif kind == "lance":
        solid(s, poly([(12, 1), (18, 22), (12, 47), (6, 22)]), dark, 0)
        fill(s, poly([(12, 5), (16, 22), (12, 43), (8, 22)]), base)
        fill(s, poly([(12, 9), (14, 22), (12, 36), (10, 22)]), pale)
    elif kind == "dart":
        fill(s, poly([(10, 30), (14, 30), (13, 47), (11, 47)]), base, 0.6)
        solid(s, poly([(12, 2), (20, 22), (20, 32), (12, 27), (4, 32), (4, 22)]), dark, 0)
        fill(s, poly([(12, 6), (17.5, 22), (17.5, 28), (12, 24.5), (6.5, 28), (6.5, 22)]), base)
        fill(s, poly([(12, 9), (14, 20), (12, 22), (10, 20)]), pale)
    elif kind == "pellet":
        solid(s, ell(12, 24, 9), dark, 0)
        fill(s, ell(12, 24, 7), base)
        fill(s, ell(11, 22.5, 4), pale)
        s.add("circle", cx=10.0, cy=21.0, r=1.5, fill="#ffffff")
    elif kind == "fireball":
        fill(s, path("M5 22 C6 32 9 38 12 47 C15 38 18 32 19 22 Z"), base, 0.55)
        fill(s, path("M8 24 C9 32 11 36 12 42 C13 36 15 32 16 24 Z"), lit, 0.6)
        solid(s, ell(12, 17, 9), dark, 0)
        fill(s, ell(12, 17.5, 7), base)
        fill(s, ell(12, 16, 4.5), pale)
    elif kind == "chevron":
        solid(s, poly([(12, 4), (21, 24), (21, 40), (12, 32), (3, 40), (3, 24)]), dark, 0)
        fill(s, poly([(12, 8), (19, 24.5), (19, 36), (12, 29), (5, 36), (5, 24.5)]), base)
        fill(s, poly([(12, 12), (15, 22), (12, 25), (9, 22)]), pale)
    elif kind == "ring":
        s.add("circle", cx=12.0, cy=24.0, r=8.0, fill="none", stroke=dark, stroke_width=6.0)
        s.add("circle", cx=12.0, cy=24.0, r=8.0, fill="none", stroke=base, stroke_width=3.5)
        s.add("circle", cx=12.0, cy=24.0, r=3.0, fill=pale)
        s.add("path", d="M6 21 A7 7 0 0 1 12 16", fill="none", stroke=pale, stroke_width=1.6, stroke_linecap="round")
    elif kind == "shard":
        solid(s, poly([(12, 2), (19, 16), (15, 46), (9, 46), (5, 16)]), dark, 0)
        fill(s, poly([(12, 6), (17, 16.5), (13.8, 42), (10.2, 42), (7, 16.5)]), base)
        fill(s, poly([(12, 9), (14, 17), (12, 32), (10, 17)]), pale)
    elif kind == "needle":
        solid(s, rr(8, 2, 8, 44, 4), dark, 0)
        fill(s, rr(9.5, 4, 5, 40, 2.5), base)
        fill(s, rr(10.8, 6, 2.4, 26, 1.2), pale)
    save(s, name)


ENEMY_REDS = [
    ("#7a1020", "#e0262f", "#ff6a5c", "#ffd2c4"),
    ("#8a2a0c", "#f04a1e", "#ff8a4a", "#ffe0c0"),
    ("#8f3a08", "#f46a12", "#ffac3e", "#fff0b0"),
    ("#66081c", "#c4143a", "#ff4d6d", "#ffc8d2"),
    ("#800d0d", "#ff2a2a", "#ff7a7a", "#ffe4e4"),
    ("#6e0b36", "#d81b56", "#ff5c8a", "#ffd0e0"),
]


# ---------------------------------------------------------------- explosions
def star_points(cx, cy, r_out, r_in, n, rng, jitter=0.18, rot=0.0):
    pts = []
    for i in range(2 * n):
        a = rot + math.pi * i / n
        r = (r_out if i % 2 == 0 else r_in) * (1 + rng.uniform(-jitter, jitter))
        pts.append((cx + r * math.sin(a), cy - r * math.cos(a)))
    return pts


def burst(s, cx, cy, R, ramp, rng, n=11, rim=None):
    dark, base, lit, pale = ramp
    g = s.rad([(0, lit, 0.7), (0.6, base, 0.35), (1, base, 0)])
    s.add("circle", cx=float(cx), cy=float(cy), r=float(R), fill=g)
    rot = rng.uniform(0, 1)
    solid(s, poly(star_points(cx, cy, R * 0.86, R * 0.56, n, rng, rot=rot)), base, R * 0.05, rim or dark)
    fill(s, poly(star_points(cx - R * 0.04, cy - R * 0.04, R * 0.62, R * 0.4, n, rng, rot=rot + 0.15)), lit)
    fill(s, ell(cx - R * 0.06, cy - R * 0.06, R * 0.3), pale)
    fill(s, ell(cx - R * 0.1, cy - R * 0.1, R * 0.13), "#ffffff")


def debris(s, cx, cy, R, col, rng, n=8, size=0.06):
    for i in range(n):
        a = 2 * math.pi * (i + rng.uniform(-0.3, 0.3)) / n
        d = R * rng.uniform(0.78, 0.95)
        x, y = cx + d * math.cos(a), cy + d * math.sin(a)
        r = R * size * rng.uniform(0.6, 1.2)
        solid(s, poly([(x - r, y - r * 0.3), (x + r * 0.2, y - r), (x + r, y + r * 0.4), (x - r * 0.3, y + r)]),
              col, r * 0.35)


def explosion(name, ramp, seed):
    s = Svg(128, 128)
    rng = random.Random(seed)
    burst(s, 64, 64, 60, ramp, rng)
    for i in range(6):
        a = 2 * math.pi * (i + rng.uniform(-0.2, 0.2)) / 6
        s.add("circle", cx=64 + 54 * math.cos(a), cy=64 + 54 * math.sin(a), r=float(rng.uniform(2.5, 4.5)),
              fill=ramp[2], stroke=ramp[0], stroke_width=1.5)
    save(s, name)


def smoke(s, cx, cy, r, rng, n=9):
    for i in range(n):
        a = 2 * math.pi * i / n + rng.uniform(-0.2, 0.2)
        d = r * rng.uniform(0.55, 0.75)
        rr_ = r * rng.uniform(0.24, 0.34)
        solid(s, ell(cx + d * math.cos(a), cy + d * math.sin(a), rr_), "#4a4050", 3)
        fill(s, ell(cx + d * math.cos(a) - rr_ * 0.25, cy + d * math.sin(a) - rr_ * 0.25, rr_ * 0.55), "#6e6270")


def fire_ramp():
    return ("#a0260c", "#f46a12", "#ffc93c", "#fff6cc")


def bike_explosion(name):
    s = Svg(256, 256)
    rng = random.Random(7)
    smoke(s, 128, 128, 112, rng)
    burst(s, 128, 128, 104, fire_ramp(), rng, n=13, rim=P["red"][0])
    burst(s, 96, 104, 38, ("#a0260c", "#ff9a3c", "#ffe37a", "#ffffff"), rng, n=8)
    debris(s, 128, 128, 118, P["dark"][1], rng, n=9)
    save(s, name)


def boss_explosion(name):
    s = Svg(256, 256)
    rng = random.Random(11)
    wave = s.rad([(0, "#ffe37a", 0), (0.78, "#ffe37a", 0), (0.9, "#ffe37a", 0.75), (1, "#ff9a3c", 0)])
    s.add("circle", cx=128.0, cy=128.0, r=126.0, fill=wave)  # shock wave
    smoke(s, 128, 128, 110, rng, n=11)
    burst(s, 128, 128, 100, ("#7a1020", "#e0262f", "#ff8a4a", "#ffd2c4"), rng, n=15)
    burst(s, 128, 130, 72, fire_ramp(), rng, n=12)
    for (x, y, r) in ((78, 86, 30), (182, 96, 26), (160, 184, 30), (84, 176, 24)):
        burst(s, x, y, r, ("#a0260c", "#ff9a3c", "#ffe37a", "#ffffff"), rng, n=8)
    debris(s, 128, 128, 120, P["dark"][1], rng, n=12, size=0.05)
    save(s, name)


def sparks(name):
    s = Svg(64, 64)
    rng = random.Random(3)
    glow(s, 32, 32, 30, 30, "#ffe37a", 0.6)
    for i in range(10):
        a = 2 * math.pi * i / 10 + rng.uniform(-0.2, 0.2)
        r1, r2 = 8, rng.uniform(20, 29)
        x1, y1 = 32 + r1 * math.cos(a), 32 + r1 * math.sin(a)
        x2, y2 = 32 + r2 * math.cos(a), 32 + r2 * math.sin(a)
        line(s, x1, y1, x2, y2, "#f46a12", 4.5)
        line(s, x1, y1, x2, y2, "#fff6cc", 2)
    fill(s, poly(star_points(32, 32, 13, 5, 4, rng, 0.05, 0.4)), "#ffc93c")
    fill(s, ell(32, 32, 4.5), "#ffffff")
    save(s, name)


# ---------------------------------------------------------------- pick-ups and icons
def coin(s, cx, cy, r, sw):
    g = P["gold"]
    solid(s, ell(cx, cy, r), g[0], sw)
    fill(s, ell(cx - r * 0.06, cy - r * 0.08, r * 0.9), g[1])
    s.add("circle", cx=float(cx - r * 0.06), cy=float(cy - r * 0.08), r=float(r * 0.66), fill="none",
          stroke=g[0], stroke_width=float(r * 0.1))
    rng = random.Random(1)
    solid(s, poly(star_points(cx - r * 0.06, cy - r * 0.1, r * 0.46, r * 0.2, 5, rng, 0)), g[2], sw * 0.5, g[0])
    s.add("path", d="M%s %s A%s %s 0 0 1 %s %s" % (f(cx - r * 0.7), f(cy - r * 0.1), f(r * 0.72), f(r * 0.72),
                                                 f(cx - r * 0.1), f(cy - r * 0.76)),
          fill="none", stroke=g[3], stroke_width=float(r * 0.12), stroke_linecap="round")


def gem(s, cx, cy, r, sw):
    top, mid, bot = cy - r * 0.62, cy - r * 0.18, cy + r * 0.85
    L, R_ = cx - r, cx + r
    outer = poly([(cx - r * 0.55, top), (cx + r * 0.55, top), (R_, mid), (cx, bot), (L, mid)])
    fill(s, outer, "#6a3fc9")
    fill(s, poly([(cx - r * 0.55, top), (cx + r * 0.55, top), (R_, mid), (L, mid)]), "#5fd7ef")
    fill(s, poly([(cx - r * 0.55, top), (cx - r * 0.1, top), (cx - r * 0.3, mid), (L, mid)]), "#c4f5ff")
    fill(s, poly([(cx + r * 0.3, mid), (R_, mid), (cx, bot)]), "#4b1877")
    fill(s, poly([(cx - r * 0.3, mid), (cx + r * 0.3, mid), (cx, bot)]), "#9b6bf0")
    for a, b in (((cx - r * 0.3, mid), (cx, bot)), ((cx + r * 0.3, mid), (cx, bot)),
                 ((cx - r * 0.1, top), (cx - r * 0.3, mid)), ((cx + r * 0.1, top), (cx + r * 0.3, mid)),
                 ((L, mid), (R_, mid))):
        line(s, a[0], a[1], b[0], b[1], INK, sw * 0.45)
    outline(s, outer, sw)
    fill(s, poly([(cx - r * 0.72, mid - r * 0.06), (cx - r * 0.5, mid - r * 0.06), (cx - r * 0.1, bot - r * 0.35)]),
         "#ffffff", 0.55)


def pickup_health(name):
    s = Svg(64, 64)
    glow(s, 32, 32, 32, 32, "#ffffff", 0.35)
    shaded(s, rr(5, 14, 54, 36, 18), P["white"], 3, t=5, hi=(0.14, 0.12, 0.5, 0.35))
    cross = poly([(27, 20), (37, 20), (37, 27), (44, 27), (44, 37), (37, 37), (37, 44), (27, 44), (27, 37),
                  (20, 37), (20, 27), (27, 27)])
    shaded(s, cross, P["red"], 2.5, t=3, hi=(0.18, 0.12, 0.45, 0.4))
    save(s, name)


def pickup_currency(name):
    s = Svg(64, 64)
    glow(s, 32, 32, 32, 32, "#ffd766", 0.4)
    coin(s, 32, 32, 24, 3)
    save(s, name)


def pickup_gem(name):
    s = Svg(64, 64)
    glow(s, 32, 32, 32, 32, "#b987ff", 0.4)
    gem(s, 32, 33, 24, 3)
    save(s, name)


def icon_currency(name):
    s = Svg(64, 64)
    coin(s, 32, 32, 28, 3.5)
    save(s, name)


def icon_gem(name):
    s = Svg(64, 64)
    gem(s, 32, 34, 28, 3.5)
    save(s, name)


def padlock(name):
    s = Svg(64, 64)
    s.add("path", d="M20 30 V20 A12 12 0 0 1 44 20 V30", fill="none", stroke=INK, stroke_width=11.0)
    s.add("path", d="M20 30 V20 A12 12 0 0 1 44 20 V30", fill="none", stroke=P["steel"][1], stroke_width=5.0)
    s.add("path", d="M21 24 V20 A11 11 0 0 1 30 9.5", fill="none", stroke=P["steel"][3], stroke_width=2.0,
          stroke_linecap="round")
    shaded(s, rr(10, 28, 44, 32, 7), P["gold"], 3.5, t=5, hi=(0.1, 0.12, 0.4, 0.4))
    fill(s, ell(32, 40, 4.5), INK)
    fill(s, poly([(29.5, 42), (34.5, 42), (35.5, 52), (28.5, 52)]), INK)
    save(s, name)


def check(name):
    s = Svg(64, 64)
    d = "M10 34 L25 49 L54 16"
    s.add("path", d=d, fill="none", stroke=INK, stroke_width=15.0, stroke_linecap="round", stroke_linejoin="round")
    s.add("path", d=d, fill="none", stroke=P["green"][1], stroke_width=8.0, stroke_linecap="round",
          stroke_linejoin="round")
    s.add("path", d="M12 33 L24 45", fill="none", stroke=P["green"][3], stroke_width=2.5, stroke_linecap="round")
    save(s, name)


def daily_reward(name):
    s = Svg(64, 64)
    for sx in (-1, 1):  # bow loops
        solid(s, path("M32 20 C%s 6 %s 8 %s 20 Z" % (f(32 + sx * 8), f(32 + sx * 20), f(32 + sx * 14))),
              P["yellow"][1], 3)
    shaded(s, rr(10, 30, 44, 28, 3), P["red"], 3, t=4, hi=(0.06, 0.1, 0.32, 0.5))
    shaded(s, rr(6, 19, 52, 13, 3), P["red"], 3, t=3, hi=(0.05, 0.15, 0.4, 0.45))
    solid(s, rr(27, 19, 10, 39, 0), P["yellow"][1], 2.5)
    s.add("rect", x=28.5, y=21.0, width=3.0, height=35.0, fill=P["yellow"][3])
    solid(s, ell(32, 19, 4.5), P["yellow"][0], 2.5)
    save(s, name)


def pause(name):
    s = Svg(64, 64)
    for x in (14, 38):
        shaded(s, rr(x, 10, 12, 44, 4), P["white"], 3.5, t=3, hi=(0.18, 0.08, 0.45, 0.45))
    save(s, name)


def play(name):
    s = Svg(64, 64)
    tri = path("M18 10 C18 7 20 6 23 7.5 L52 28 C55 30 55 34 52 36 L23 56.5 C20 58 18 57 18 54 Z")
    shaded(s, tri, P["white"], 3.5, t=5, hi=(0.1, 0.18, 0.35, 0.5))
    save(s, name)


def hint_hand(name):
    """A hand pressing with its forefinger, a ring where it touches and arrows for the drag."""
    s = Svg(128, 128)
    cx = 56  # the fingertip
    for sx in (-1, 1):  # drag arrows either side of it
        x0, x1 = cx + sx * 24, cx + sx * 50
        line(s, x0, 22, x1, 22, INK, 11.0)
        s.add("path", d="M%s 10 L%s 22 L%s 34 Z" % (f(x1 - sx * 10), f(x1 + sx * 4), f(x1 - sx * 10)),
              fill=INK, stroke=INK, stroke_width=5.0, stroke_linejoin="round")
        line(s, x0, 22, x1, 22, P["yellow"][1], 5.0)
        s.add("path", d="M%s 14 L%s 22 L%s 30 Z" % (f(x1 - sx * 8), f(x1 + sx * 1), f(x1 - sx * 8)),
              fill=P["yellow"][1])
    outline(s, ell(cx, 22, 15), 4.5, P["yellow"][2], 0.9)
    palm = path("M42 64 C42 56 46 52 52 52 L92 52 C100 52 104 58 104 66 L104 92 C104 110 92 120 76 120 "
                "L64 120 C52 120 42 110 42 98 Z")
    solid(s, palm, P["white"][1], 4.5)
    for x in (72, 84, 96):  # the other three fingers, folded
        solid(s, rr(x - 6, 50, 12, 24, 6), P["white"][1], 3.5)
    shaded(s, rr(cx - 9, 16, 18, 56, 9), P["white"], 4.5, t=4, hi=(0.2, 0.06, 0.4, 0.5))
    solid(s, path("M44 70 C34 72 30 80 32 88 L38 100 C42 104 48 102 48 96 Z"), P["white"][1], 3.5)  # thumb
    fill(s, rr(cx - 6, 19, 12, 9, 4), P["white"][3])  # nail
    save(s, name)


def button_frame(name):
    s = Svg(256, 96)
    solid(s, rr(4, 4, 248, 88, 26), "#9a9aae", 0)
    fill(s, rr(4, 4, 248, 78, 26), "#e4e4ec")
    fill(s, rr(16, 10, 224, 22, 11), "#ffffff", 0.85)
    outline(s, rr(4, 4, 248, 88, 26), 5)
    save(s, name)


def panel_frame(name):
    s = Svg(256, 256)
    fill(s, rr(4, 4, 248, 248, 30), INK, 0.82)
    outline(s, rr(4, 4, 248, 248, 30), 5, P["grey"][3])
    outline(s, rr(12, 12, 232, 232, 23), 2, P["grey"][2], 0.8)
    save(s, name)


def bar_frame(name):
    s = Svg(512, 48)
    outline(s, rr(4, 4, 504, 40, 20), 7)
    outline(s, rr(4, 4, 504, 40, 20), 3, P["grey"][3])
    save(s, name)


def slider_handle(name):
    s = Svg(64, 64)
    shaded(s, ell(32, 32, 26), P["white"], 4, t=6, hi=(0.18, 0.14, 0.55, 0.45))
    solid(s, ell(32, 32, 9), P["white"][0], 2.5)
    save(s, name)


# ---------------------------------------------------------------- garage menu
def stroke(s, d, col, sw, op=1.0, cap="round", join="round"):
    a = dict(d=d, fill="none", stroke=col, stroke_width=float(sw), stroke_linecap=cap, stroke_linejoin=join)
    if op != 1.0:
        a["opacity"] = op
    s.add("path", **a)


def inked(s, d, col, sw, ink, cap="round"):
    stroke(s, d, INK, sw + 2 * ink, cap=cap)
    stroke(s, d, col, sw, cap=cap)


def group(s, transform):
    s.raw('<g transform="%s">' % transform)


def end(s):
    s.raw("</g>")


def polar(cx, cy, r, deg):
    """Point at deg clockwise from straight up."""
    a = math.radians(deg)
    return cx + r * math.sin(a), cy - r * math.cos(a)


def arc_d(cx, cy, r, a0, a1):
    x0, y0 = polar(cx, cy, r, a0)
    x1, y1 = polar(cx, cy, r, a1)
    big = 1 if abs(a1 - a0) > 180 else 0
    sweep = 1 if a1 > a0 else 0
    return "M%s %s A%s %s 0 %d %d %s %s" % (f(x0), f(y0), f(r), f(r), big, sweep, f(x1), f(y1))


def star(cx, cy, r_out, r_in, rot=0.0):
    return poly(star_points(cx, cy, r_out, r_in, 5, random.Random(0), 0, rot))


def top_rounded(x, y, w, h, r):
    """Rounded top corners, square bottom (tab buttons)."""
    d = ("M%s %s V%s A%s %s 0 0 1 %s %s H%s A%s %s 0 0 1 %s %s V%s Z"
         % (f(x), f(y + h), f(y + r), f(r), f(r), f(x + r), f(y), f(x + w - r), f(r), f(r), f(x + w), f(y + r),
            f(y + h)))
    return Shape(d, (x, y, x + w, y + h))


def starred(s, shp, ramp, sw):
    """Star with its two-tone shading and a glint on the upper-left arm."""
    x0, y0, x1, y1 = shp.bbox
    w, h = x1 - x0, y1 - y0
    fill(s, shp, ramp[0])
    fill(s, shp, ramp[1], transform=fit(shp, (x0 + 0.02 * w, y0 + 0.01 * h, x1 - 0.08 * w, y1 - 0.1 * h)))
    fill(s, shp, ramp[2], transform=fit(shp, (x0 + 0.16 * w, y0 + 0.1 * h, x1 - 0.3 * w, y1 - 0.34 * h)))
    outline(s, shp, sw)


def face_plate(s, x, y, w, h, r, sw):
    """Light bevelled face in the style of button_frame, made to be tinted."""
    fill(s, rr(x, y, w, h, r), "#9a9aae")
    fill(s, rr(x, y, w, h - h * 0.08, r), "#e4e4ec")
    fill(s, rr(x + r * 0.45, y + h * 0.06, w - r * 0.9, h * 0.22, h * 0.11), "#ffffff", 0.85)
    outline(s, rr(x, y, w, h, r), sw)


PALE_YELLOW = (P["yellow"][1], P["yellow"][2], P["yellow"][3], "#ffffff")


# tab icons: pale so they read on a dark tab as well as on a tinted one
def tab_car(name):
    s = Svg(128, 128)
    W = P["white"]
    for x in (18, 88):
        solid(s, rr(x, 84, 22, 30, 7), P["dark"][0], 5)
    shaded(s, path("M28 56 L36 28 C38 21 43 18 50 18 L78 18 C85 18 90 21 92 28 L100 56 Z"), W, 5, t=5,
           hi=(0.12, 0.1, 0.45, 0.3))
    glass(s, path("M38 52 L44 32 C45 28 47 26 51 26 L77 26 C81 26 83 28 84 32 L90 52 Z"), 4)
    fill(s, poly([(46, 50), (58, 28), (66, 28), (54, 50)]), P["glass"][3], 0.45)
    for sx in (-1, 1):  # mirrors
        solid(s, rr(64 + sx * 50 - 8, 46, 16, 10, 4), W[1], 4)
    body = path("M10 86 L10 68 C10 59 16 54 26 54 L102 54 C112 54 118 59 118 68 L118 86 C118 94 113 98 104 98 "
                "L24 98 C15 98 10 94 10 86 Z")
    shaded(s, body, W, 5, t=7, hi_shape=path("M18 68 C18 63 21 61 26 61 L60 61 L58 65 L26 65 C23 65 22 67 22 70 Z"))
    solid(s, rr(44, 64, 40, 16, 5), P["dark"][1], 4)  # grille
    for x in (53, 64, 75):
        line(s, x, 67, x, 77, P["dark"][3], 3)
    for x in (27, 101):
        solid(s, ell(x, 72, 10, 8), P["yellow"][3], 4)
        fill(s, ell(x - 3, 70, 4, 3), "#ffffff")
    solid(s, rr(36, 86, 56, 7, 3.5), W[0], 3)  # bumper
    save(s, name)


def tab_shop(name):
    s = Svg(128, 128)
    W = P["white"]
    inked(s, "M10 22 L26 22 L44 90 L104 90", W[1], 8, 4)
    basket = poly([(28, 34), (118, 34), (106, 76), (40, 76)])
    shaded(s, basket, W, 5, t=8, hi=(0.06, 0.1, 0.5, 0.32))
    for x0, x1 in ((52, 56), (73, 73), (94, 90)):
        line(s, x0, 38, x1, 72, W[0], 4)
    line(s, 36, 55, 112, 55, W[0], 4)
    outline(s, basket, 5)
    for x in (50, 98):
        solid(s, ell(x, 106, 11), P["dark"][0], 5)
        solid(s, ell(x, 106, 4.5), W[2], 2.5)
    inked(s, "M10 22 L26 22", W[2], 8, 4)
    save(s, name)


def tab_options(name):
    s = Svg(128, 128)
    pts = []
    for i in range(8):
        c = i * 45 + 22.5
        for r, da in ((44, -16), (57, -9), (57, 9), (44, 16)):
            pts.append(polar(64, 64, r, c + da))
    gear = poly(pts)
    shaded(s, gear, P["white"], 5, t=10, hi=(0.16, 0.12, 0.55, 0.45))
    stroke(s, arc_d(64, 64, 33, 0, 359.9), P["white"][0], 4)
    solid(s, ell(64, 64, 19), P["dark"][1], 5)
    stroke(s, arc_d(64, 64, 12, -80, -10), P["dark"][3], 3)
    save(s, name)


def side_blaster(s, ramp, acc):
    """A chunky blaster pistol in profile, muzzle to the right."""
    grip = poly([(24, 60), (52, 60), (44, 106), (14, 102)])
    shaded(s, grip, ramp, 5, t=7, hi=None)
    for y in (74, 86):
        line(s, 26, y, 44, y + 1, ramp[0], 3.5)
    inked(s, "M56 64 L56 80 L72 80 L72 64", ramp[0], 5, 2.5, cap="butt")  # trigger guard
    solid(s, rr(80, 40, 26, 20, 4), ramp[1], 5)  # barrel
    line(s, 84, 44, 102, 44, ramp[2], 3)
    solid(s, rr(100, 35, 16, 30, 5), P["dark"][2], 5)  # muzzle ring
    solid(s, rr(24, 22, 30, 12, 4), ramp[0], 4.5)  # sight rail
    shaded(s, rr(8, 30, 80, 36, 10), ramp, 5, t=7, hi=(0.06, 0.12, 0.6, 0.32))
    solid(s, rr(56, 38, 20, 20, 5), acc, 4)  # energy cell
    fill(s, rr(59, 41, 6, 9, 2), "#ffffff", 0.8)
    for x in (20, 30, 40):
        line(s, x, 42, x, 56, ramp[0], 3.5)


def tab_armory(name):
    s = Svg(128, 128)
    group(s, "translate(64 66) scale(1.1) rotate(-16) translate(-62 -64)")
    side_blaster(s, P["white"], P["cyan"][2])
    end(s)
    save(s, name)


def lightning(x=0.0, y=0.0, k=1.0):
    pts = [(76, 6), (24, 72), (58, 72), (42, 122), (104, 48), (70, 48), (90, 6)]
    return poly([(x + k * px, y + k * py) for px, py in pts])


def tab_boosts(name):
    s = Svg(128, 128)
    shp = lightning()
    shaded(s, shp, PALE_YELLOW, 5, t=9, hi_shape=poly([(76, 14), (84, 14), (50, 62), (40, 62)]))
    save(s, name)


def tab_frame(name):
    s = Svg(256, 160)
    fill(s, top_rounded(4, 4, 248, 156, 30), P["white"][0])
    fill(s, top_rounded(4, 4, 248, 146, 30), P["white"][2])
    fill(s, rr(22, 12, 212, 26, 13), "#ffffff", 0.9)
    outline(s, top_rounded(4, 4, 248, 156, 30), 6)
    save(s, name)


def arrow(name, left=False):
    s = Svg(128, 128)
    if left:
        group(s, "matrix(-1 0 0 1 128 0)")
    shp = poly([(14, 46), (58, 46), (58, 16), (116, 64), (58, 112), (58, 82), (14, 82)])
    stroke(s, shp.d, INK, 16)  # rounds the corners
    shaded(s, shp, P["white"], 0, t=10, hi_shape=poly([(20, 52), (64, 52), (64, 30), (74, 38), (70, 58), (20, 58)]))
    if left:
        end(s)
    save(s, name)


def icon_trophy(name):
    s = Svg(128, 128)
    g = P["gold"]
    for sx in (-1, 1):
        x = 64 + sx * 30
        inked(s, "M%s 28 C%s 26 %s 58 %s 62" % (f(x), f(64 + sx * 56), f(64 + sx * 52), f(64 + sx * 20)), g[1], 7, 4)
    solid(s, poly([(54, 80), (74, 80), (80, 98), (48, 98)]), g[0], 5)
    cup = path("M32 18 L96 18 L94 48 C92 70 80 82 64 82 C48 82 36 70 34 48 Z")
    shaded(s, cup, g, 5, t=9, hi_shape=path("M42 26 L54 26 L52 52 C52 62 55 68 58 72 C48 68 43 60 42 50 Z"))
    solid(s, rr(26, 10, 76, 14, 6), g[1], 5)
    fill(s, rr(32, 13, 40, 4, 2), g[3])
    starred(s, star(64, 46, 16, 7), (g[3], "#ffffff", "#ffffff"), 3.5)
    shaded(s, rr(30, 96, 68, 22, 5), P["brown"], 5, t=5, hi=(0.06, 0.12, 0.4, 0.4))
    solid(s, rr(48, 101, 32, 10, 2), g[2], 3)
    save(s, name)


DIGITS = {1: "M-5 -8 L3 -14 L3 14", 2: "M-9 -8 C-7 -16 9 -16 9 -6 C9 2 -9 6 -9 14 L10 14",
          3: "M-9 -12 C-4 -17 9 -16 9 -7 C9 -1 2 0 -2 0 C4 0 10 2 10 7 C10 16 -5 17 -10 11"}


def digit(s, n, cx, cy, k=1.0):
    group(s, "matrix(%s 0 0 %s %s %s)" % (f(k), f(k), f(cx), f(cy)))
    inked(s, DIGITS[n], "#ffffff", 6, 3)
    end(s)


def icon_leaderboard(name):
    s = Svg(128, 128)
    bronze = ("#6e2e0a", P["orange"][0], "#c8702e", P["orange"][3])
    for (x, y, ramp, n) in ((8, 62, P["steel"], 2), (82, 72, bronze, 3), (45, 42, P["gold"], 1)):
        shaded(s, rr(x, y, 38, 120 - y, 4), ramp, 5, t=7, hi=(0.1, 0.04, 0.42, 0.9))
        digit(s, n, x + 19, y + 22, 0.9)
    solid(s, rr(4, 114, 120, 10, 3), P["dark"][2], 5)
    starred(s, star(64, 22, 16, 7), P["gold"], 4)
    save(s, name)


def icon_star(name):
    s = Svg(128, 128)
    shp = star(64, 69, 60, 27)
    stroke(s, shp.d, INK, 14)
    starred(s, shp, P["gold"], 0)
    fill(s, ell(44, 54, 6, 4), "#ffffff", 0.8)
    save(s, name)


def icon_close(name):
    s = Svg(128, 128)
    shaded(s, ell(64, 64, 56), P["red"], 6, t=9, hi=(0.16, 0.12, 0.52, 0.42))
    ds = ("M42 42 L86 86", "M86 42 L42 86")
    for d in ds:
        stroke(s, d, INK, 24)
    for d in ds:
        stroke(s, d, "#ffffff", 14)
    save(s, name)


def icon_plus(name):
    s = Svg(128, 128)
    # a darker face than the other plates, so the plus stays apart from it once tinted
    fill(s, rr(8, 8, 112, 112, 28), P["grey"][2])
    fill(s, rr(8, 8, 112, 103, 28), P["grey"][3])
    fill(s, rr(20, 15, 88, 24, 12), "#ffffff", 0.5)
    outline(s, rr(8, 8, 112, 112, 28), 6)
    cross = poly([(54, 28), (74, 28), (74, 54), (100, 54), (100, 74), (74, 74), (74, 100), (54, 100), (54, 74),
                  (28, 74), (28, 54), (54, 54)])
    stroke(s, cross.d, INK, 12)
    shaded(s, cross, (P["white"][0], "#ffffff", "#ffffff"), 0, t=6, hi=None)
    save(s, name)


def swap_arrow(s, d, tip, deg, col):
    inked(s, d, col, 8, 4)
    x, y = tip
    head = poly([polar(x, y, 14, deg), polar(x, y, 11, deg + 120), polar(x, y, 11, deg - 120)])
    solid(s, head, col, 4)


def icon_trade(name):
    s = Svg(128, 128)
    gem(s, 40, 44, 30, 5)
    coin(s, 86, 84, 32, 5)
    swap_arrow(s, "M62 14 C86 10 104 22 110 42", (112, 50), 170, P["green"][2])
    swap_arrow(s, "M64 114 C40 118 22 106 16 86", (14, 78), -10, P["green"][2])
    save(s, name)


# stat icons (drawn on a 128 square; boosts reuse them with an up-arrow badge)
def draw_speed(s):
    shaded(s, ell(64, 66, 58), P["steel"], 5, t=8, hi=(0.14, 0.1, 0.5, 0.4))
    solid(s, ell(64, 66, 46), P["dark"][1], 4)
    for a0, a1, col in ((-120, -40, P["green"][2]), (-40, 40, P["yellow"][1]), (40, 120, P["red"][2])):
        stroke(s, arc_d(64, 66, 37, a0, a1), col, 9, cap="butt")
    for a in range(-120, 121, 30):
        x0, y0 = polar(64, 66, 26, a)
        x1, y1 = polar(64, 66, 31, a)
        line(s, x0, y0, x1, y1, P["white"][2], 3)
    tip = polar(64, 66, 40, 58)
    b1, b2 = polar(64, 66, 6, 58 - 90), polar(64, 66, 6, 58 + 90)
    solid(s, poly([tip, b1, polar(64, 66, 8, 58 + 180), b2]), P["red"][1], 3)
    solid(s, ell(64, 66, 9), P["steel"][2], 3.5)
    solid(s, rr(48, 96, 32, 10, 3), P["dark"][2], 3)


def burst_points(cx, cy, r_long, r_short, r_in, n=8, rot=0.0):
    """Star with alternating long and short spikes."""
    pts = []
    for i in range(2 * n):
        r = r_in if i % 2 else (r_long if i % 4 == 0 else r_short)
        pts.append(polar(cx, cy, r, rot + 180.0 * i / n))
    return poly(pts)


def draw_power(s):
    outer = burst_points(64, 64, 62, 52, 40, 10, rot=9)
    stroke(s, outer.d, INK, 10)
    fill(s, outer, P["orange"][0])
    fill(s, burst_points(61, 61, 55, 46, 35, 10, rot=9), P["orange"][1])
    fill(s, burst_points(60, 60, 40, 33, 26, 10, rot=27), P["yellow"][1])
    fill(s, burst_points(58, 58, 24, 20, 16, 10, rot=9), P["yellow"][3])
    fill(s, ell(55, 55, 7), "#ffffff")


def draw_health(s):
    heart = path("M64 114 C40 96 10 76 10 46 C10 28 24 14 42 14 C52 14 60 20 64 28 C68 20 76 14 86 14 "
                 "C104 14 118 28 118 46 C118 76 88 96 64 114 Z")
    shaded(s, heart, P["red"], 5, t=10, hi_shape=path("M22 44 C22 32 30 25 40 25 C44 25 47 26 49 28 "
                                                      "C38 30 31 36 29 48 Z"))
    fill(s, ell(36, 32, 4, 3), P["red"][3])
    cross = poly([(56, 42), (72, 42), (72, 54), (84, 54), (84, 70), (72, 70), (72, 82), (56, 82), (56, 70),
                  (44, 70), (44, 54), (56, 54)])
    solid(s, cross, "#ffffff", 4)


def draw_armor(s):
    shield = path("M64 8 C80 18 96 20 114 20 L114 56 C114 86 94 108 64 120 C34 108 14 86 14 56 L14 20 "
                  "C32 20 48 18 64 8 Z")
    shaded(s, shield, P["steel"], 5, t=8, hi=None)
    inner = path("M64 22 C76 30 88 32 100 32 L100 58 C100 80 86 96 64 106 C42 96 28 80 28 58 L28 32 "
                 "C40 32 52 30 64 22 Z")
    solid(s, inner, P["blue"][1], 4)
    fill(s, path("M64 22 L64 106 C42 96 28 80 28 58 L28 32 C40 32 52 30 64 22 Z"), P["blue"][2])
    fill(s, path("M36 40 C44 40 52 38 58 34 L58 44 C52 47 44 48 36 48 Z"), P["blue"][3])
    outline(s, inner, 4)
    for (x, y) in ((22, 28), (106, 28), (64, 114)):
        bolt(s, x, y, 3.2, P["steel"][3])


STATS = {"speed": draw_speed, "power": draw_power, "health": draw_health, "armor": draw_armor}


def stat_icon(name, kind):
    s = Svg(128, 128)
    STATS[kind](s)
    save(s, name)


def boost_icon(name, kind):
    s = Svg(128, 128)
    group(s, "matrix(0.84 0 0 0.84 2 2)")
    STATS[kind](s)
    end(s)
    shaded(s, ell(100, 100, 25), P["green"], 5, t=5, hi=(0.18, 0.14, 0.5, 0.45))
    up = poly([(100, 82), (115, 98), (106, 98), (106, 114), (94, 114), (94, 98), (85, 98)])
    solid(s, up, "#ffffff", 3.5)
    save(s, name)


def chevron(s, cx, cy, k):
    shp = poly([(cx - 30 * k, cy + 10 * k), (cx, cy - 14 * k), (cx + 30 * k, cy + 10 * k), (cx + 30 * k, cy + 24 * k),
                (cx, cy), (cx - 30 * k, cy + 24 * k)])
    stroke(s, shp.d, INK, 10 * k)
    shaded(s, shp, P["white"], 0, t=4 * k, hi=None)


def skull(s, cx, cy, k):
    W = P["white"]
    head = path("M%s %s C%s %s %s %s %s %s C%s %s %s %s %s %s Z" % (
        f(cx - 26 * k), f(cy), f(cx - 26 * k), f(cy - 36 * k), f(cx + 26 * k), f(cy - 36 * k), f(cx + 26 * k), f(cy),
        f(cx + 26 * k), f(cy + 12 * k), f(cx - 26 * k), f(cy + 12 * k), f(cx - 26 * k), f(cy)))
    jaw = rr(cx - 15 * k, cy + 2 * k, 30 * k, 20 * k, 6 * k)
    shaded(s, jaw, W, 4, t=4 * k, hi=None)
    for x in (-7, 0, 7):
        line(s, cx + x * k, cy + 12 * k, cx + x * k, cy + 21 * k, W[0], 2.5)
    shaded(s, head, W, 4, t=6 * k, hi=(0.14, 0.1, 0.45, 0.4))
    for sx in (-1, 1):
        solid(s, ell(cx + sx * 11 * k, cy - 2 * k, 8 * k, 7 * k), INK, 0)
        fill(s, ell(cx + sx * 11 * k, cy - 1 * k, 3 * k), P["magenta"][2])
    solid(s, poly([(cx, cy + 5 * k), (cx - 4 * k, cy + 11 * k), (cx + 4 * k, cy + 11 * k)]), INK, 0)


def flames(s, cx, cy, r):
    """A crown of fire tongues rising from the upper rim of a disc."""
    layers = (("#f46a12", 1.0, 4.0), ("#ffc93c", 0.68, 0), ("#fff6cc", 0.38, 0))
    spots = ((-64, 0.55), (-40, 0.8), (-14, 1.0), (14, 0.92), (40, 0.78), (64, 0.55))
    for col, k, sw in layers:
        for a, hk in spots:
            x, y = polar(cx, cy, r - 6, a)
            w, h = 28 * k, 36 * hk * (0.5 + 0.5 * k)
            group(s, "translate(%s %s) rotate(%s)" % (f(x), f(y), f(a * 0.55)))
            d = ("M%s 0 C%s %s %s %s %s %s C%s %s %s %s %s 0 Z"
                 % (f(-w / 2), f(-w / 2), f(-h * 0.55), f(-w * 0.05), f(-h * 0.7), f(w * 0.12), f(-h),
                    f(w * 0.5), f(-h * 0.55), f(w / 2), f(-h * 0.3), f(w / 2)))
            fill(s, Shape(d, (0, 0, 1, 1)), col)
            if sw:
                outline(s, Shape(d, (0, 0, 1, 1)), sw)
            end(s)


MODES = [("mode_easy", "green", 1), ("mode_medium", "gold", 2), ("mode_hard", "red", 3), ("mode_extreme", "purple", 0)]


def mode_emblem(name, ramp_k, n):
    s = Svg(128, 128)
    ramp = P[ramp_k]
    cy = 78 if n == 0 else 64
    r = 46 if n == 0 else 58
    if n == 0:
        flames(s, 64, cy, r)
    shaded(s, ell(64, cy, r), ramp, 5, t=8, hi=(0.14, 0.1, 0.5, 0.4))
    stroke(s, arc_d(64, cy, r - 10, 0, 359.9), ramp[0], 3)
    if n == 0:
        skull(s, 64, cy + 2, 1.15)
    else:
        k = (1.0, 0.9, 0.78)[n - 1]
        step = 26 * k
        top = cy - (n - 1) * step / 2 - 6 * k
        for i in range(n):
            chevron(s, 64, top + i * step, k)
    save(s, name)


def level_frame(name):
    s = Svg(160, 160)
    face_plate(s, 4, 4, 152, 152, 28, 5)
    save(s, name)


def lock_cover(name):
    s = Svg(160, 160)
    fill(s, rr(4, 4, 152, 152, 28), INK, 0.75)
    outline(s, rr(6, 6, 148, 148, 26), 3, P["dark"][3], 0.6)
    save(s, name)


def price_tag(name):
    s = Svg(192, 72)
    fill(s, rr(4, 4, 184, 64, 28), P["white"][0])
    fill(s, rr(4, 4, 184, 58, 28), P["white"][2])
    fill(s, rr(20, 9, 152, 14, 7), "#ffffff", 0.9)
    outline(s, rr(4, 4, 184, 64, 28), 4)
    save(s, name)


def garage_floor(name):
    """Dark steel floor plates; plate edges fall on the tile edges, so it repeats vertically."""
    W, H = 512, 1024
    s = Svg(W, H)
    D = P["dark"]
    s.add("rect", x=0.0, y=0.0, width=float(W), height=float(H), fill=D[1])
    tread = []
    for py in range(0, H, 256):
        for px in range(0, W, 256):
            for j in range(10):
                for i in range(10):
                    x = px + 18 + i * 23 + (11 if j % 2 else 0)
                    y = py + 20 + j * 23
                    if x > px + 236:
                        continue
                    a = 1 if (i + j) % 2 else -1
                    tread.append("M%s %s L%s %s" % (f(x - 4), f(y - 4 * a), f(x + 4), f(y + 4 * a)))
    stroke(s, " ".join(tread), D[0], 5, op=0.55)
    stroke(s, " ".join(tread), D[2], 2.5, op=0.45)
    for py in range(0, H, 256):
        for px in range(0, W, 256):
            s.add("rect", x=float(px + 3), y=float(py + 3), width=250.0, height=3.0, fill=D[2], opacity=0.5)
            s.add("rect", x=float(px + 3), y=float(py + 3), width=3.0, height=250.0, fill=D[2], opacity=0.5)
            s.add("rect", x=float(px + 3), y=float(py + 250), width=250.0, height=3.0, fill=D[0], opacity=0.8)
            s.add("rect", x=float(px + 250), y=float(py + 3), width=3.0, height=250.0, fill=D[0], opacity=0.8)
            for bx, by in ((14, 14), (242, 14), (14, 242), (242, 242)):
                s.add("circle", cx=float(px + bx), cy=float(py + by), r=4.5, fill=D[2], stroke=D[0],
                      stroke_width=2.0)
    for x in (0, 256, 512):
        s.add("rect", x=float(x - 3), y=0.0, width=6.0, height=float(H), fill=INK, opacity=0.8)
    for y in (0, 256, 512, 768, 1024):
        s.add("rect", x=0.0, y=float(y - 3), width=float(W), height=6.0, fill=INK, opacity=0.8)
    for (x, y, r) in ((170, 380, 40), (390, 820, 30), (90, 640, 22)):  # oil stains
        s.add("ellipse", cx=float(x), cy=float(y), rx=float(r), ry=float(r * 0.7), fill=INK, opacity=0.35)
    save(s, name)


def car_pad(name):
    s = Svg(512, 512)
    c = 256
    g = s.rad([(0, INK, 0.6), (0.86, INK, 0.45), (1, INK, 0)])
    s.add("circle", cx=float(c), cy=float(c + 8), r=254.0, fill=g)
    solid(s, ell(c, c, 236), P["grey"][0], 8)
    stroke(s, arc_d(c, c, 226, -80, -10), P["grey"][2], 6, op=0.8)
    for i in range(24):  # rim lights
        x, y = polar(c, c, 222, i * 15 + 7.5)
        glow(s, x, y, 14, 14, P["cyan"][2], 0.5)
        s.add("circle", cx=float(x), cy=float(y), r=5.0, fill=P["cyan"][3], stroke=INK, stroke_width=2.5)
    solid(s, ell(c, c, 204), P["dark"][1], 6)
    for i in range(12):  # plate seams
        x0, y0 = polar(c, c, 60, i * 30)
        x1, y1 = polar(c, c, 200, i * 30)
        line(s, x0, y0, x1, y1, P["dark"][0], 4)
    for r in (150, 100):
        stroke(s, arc_d(c, c, r, 0, 359.9), P["dark"][0], 5)
        stroke(s, arc_d(c, c, r - 4, -80, -10), P["dark"][2], 3, op=0.7)
    stroke(s, arc_d(c, c, 196, -80, -10), P["dark"][2], 5, op=0.8)
    solid(s, ell(c, c, 60), P["dark"][2], 5)
    solid(s, ell(c, c, 24), P["grey"][1], 4)
    save(s, name)


def gun_slot(name):
    s = Svg(96, 96)
    fill(s, ell(48, 48, 34), INK, 0.4)
    s.add("circle", cx=48.0, cy=48.0, r=36.0, fill="none", stroke=INK, stroke_width=18.0)
    s.add("circle", cx=48.0, cy=48.0, r=36.0, fill="none", stroke=P["white"][1], stroke_width=9.0)
    stroke(s, arc_d(48, 48, 36, 20, 160), P["white"][0], 5)
    stroke(s, arc_d(48, 48, 36, -70, -20), "#ffffff", 3.5)
    for a in (0, 90, 180, 270):
        x0, y0 = polar(48, 48, 24, a)
        x1, y1 = polar(48, 48, 17, a)
        line(s, x0, y0, x1, y1, P["white"][1], 4, op=0.8)
    save(s, name)


def vip_badge(name, tier):
    s = Svg(256, 128)
    ramp = P["steel"] if tier == 1 else P["gold"]
    band = poly([(70, 30), (246, 30), (226, 64), (246, 98), (70, 98)])
    shaded(s, band, ramp, 5, t=8, hi=(0.04, 0.1, 0.9, 0.3))
    stroke(s, "M84 40 L222 40", ramp[3], 3, op=0.8)
    for i in range(tier):
        x = 196 - tier * 12 + i * 24
        solid(s, rr(x - 6, 44, 12, 40, 3), "#ffffff", 4)
    shaded(s, ell(64, 64, 58), ramp, 6, t=9, hi=(0.14, 0.1, 0.5, 0.4))
    stroke(s, arc_d(64, 64, 47, 0, 359.9), ramp[0], 3)
    starred(s, star(64, 68, 36, 16), (P["white"][0], "#ffffff", "#ffffff") if tier == 1 else
            (P["yellow"][1], P["yellow"][3], "#ffffff"), 4.5)
    save(s, name)


def garage_sprites():
    tab_car("tab_car")
    tab_shop("tab_shop")
    tab_options("tab_options")
    tab_armory("tab_armory")
    tab_boosts("tab_boosts")
    tab_frame("tab_frame")
    arrow("arrow_left", left=True)
    arrow("arrow_right")
    icon_trophy("icon_trophy")
    icon_leaderboard("icon_leaderboard")
    icon_star("icon_star")
    icon_close("icon_close")
    icon_plus("icon_plus")
    icon_trade("icon_trade")
    for k in STATS:
        stat_icon("stat_" + k, k)
        boost_icon("boost_" + k, k)
    for name, ramp_k, n in MODES:
        mode_emblem(name, ramp_k, n)
    level_frame("level_frame")
    lock_cover("lock_cover")
    price_tag("price_tag")
    garage_floor("garage_floor")
    car_pad("car_pad")
    gun_slot("gun_slot")
    vip_badge("vip1", 1)
    vip_badge("vip2", 2)


# ---------------------------------------------------------------- road tiles (512x1024, tile vertically)
RW, RH = 512, 1024
RL, RR = 51, 461  # road edges: the road spans the middle 80%


class Road:
    """Road tile builder: every decoration is repeated a tile above/below so the seam is invisible."""

    def __init__(self, seed):
        self.s = Svg(RW, RH)
        self.rng = random.Random(seed)

    def wrap(self, y0, y1, draw):
        for dy in (-RH, 0, RH):
            if y1 + dy > 0 and y0 + dy < RH:
                draw(dy)

    def rect(self, x, w, col, op=1.0):
        a = dict(x=float(x), y=0.0, width=float(w), height=float(RH), fill=col)
        if op != 1.0:
            a["opacity"] = op
        self.s.add("rect", **a)

    def band(self, x, w, cols):
        """Road surface with a soft sideways shading (horizontal gradients tile for free)."""
        g = self.s.lin([(0, cols[0]), (0.12, cols[1]), (0.88, cols[1]), (1, cols[0])], 0, 0, 1, 0)
        self.s.add("rect", x=float(x), y=0.0, width=float(w), height=float(RH), fill=g)

    def flecks(self, x0, x1, cols, n, rmin=1.5, rmax=4.0, op=0.5):
        for _ in range(n):
            x = self.rng.uniform(x0, x1)
            y = self.rng.uniform(0, RH)
            r = self.rng.uniform(rmin, rmax)
            col = self.rng.choice(cols)
            self.wrap(y - r, y + r, lambda dy, x=x, y=y, r=r, col=col: self.s.add(
                "ellipse", cx=float(x), cy=float(y + dy), rx=float(r), ry=float(r * 0.8), fill=col, opacity=op))

    def dashes(self, x, w, col, period=256, length=112, phase=40, op=1.0):
        for k in range(RH // period):
            y = phase + k * period
            self.wrap(y, y + length, lambda dy, y=y: self.s.add(
                "rect", x=float(x - w / 2), y=float(y + dy), width=float(w), height=float(length), rx=float(w / 2),
                fill=col, opacity=op))

    def stripes(self, x, w, cols, period=64):
        self.rect(x, w, cols[0])
        for k in range(RH // period):
            self.s.add("rect", x=float(x), y=float(k * period), width=float(w), height=float(period / 2), fill=cols[1])

    def hazard(self, x, w, cols, period=48):
        self.rect(x, w, cols[0])
        for k in range(-1, RH // period + 1):
            y = k * period
            self.s.add("path", d="M%s %s L%s %s L%s %s L%s %s Z" % (
                f(x), f(y), f(x + w), f(y - w), f(x + w), f(y - w + period / 2), f(x), f(y + period / 2)),
                fill=cols[1])
        # cover the slant overhang past the strip edges
        line(self.s, x, 0, x, RH, INK, 3, "butt")
        line(self.s, x + w, 0, x + w, RH, INK, 3, "butt")

    def wave(self, x0, amp, k, width, col, op=1.0, phase=0.0, step=16):
        """A vertical wavy band (period divides the tile height, so it tiles)."""
        pts_l, pts_r = [], []
        for y in range(-step, RH + 2 * step, step):
            dx = amp * math.sin(2 * math.pi * k * y / RH + phase)
            wv = width * (0.75 + 0.25 * math.sin(2 * math.pi * (k + 1) * y / RH + phase * 2))
            pts_l.append((x0 + dx - wv / 2, y))
            pts_r.append((x0 + dx + wv / 2, y))
        shp = poly(pts_l + list(reversed(pts_r)))
        fill(self.s, shp, col, op)
        return shp

    def scatter(self, x0, x1, n, draw, gap=60):
        """Place n things at random heights in a column, roughly evenly spread."""
        base = self.rng.uniform(0, RH)
        for i in range(n):
            y = (base + i * RH / n + self.rng.uniform(-gap / 3, gap / 3)) % RH
            x = self.rng.uniform(x0, x1)
            sz = self.rng.uniform(0.8, 1.2)
            self.wrap(y - 80, y + 80, lambda dy, x=x, y=y, sz=sz: draw(x, y + dy, sz))

    def save(self, name):
        save(self.s, name)
        os.makedirs(MATERIALS, exist_ok=True)
        with open(os.path.join(MATERIALS, name + ".json"), "w") as fh:
            fh.write(json.dumps({"texture": name, "tiling": [1, 1]}) + "\n")


def tree_top(s, x, y, r, ramp, sw=3):
    for (dx, dy, k) in ((-0.45, 0.2, 0.62), (0.45, 0.25, 0.6), (0.0, -0.35, 0.66), (0, 0.1, 0.7)):
        solid(s, ell(x + dx * r, y + dy * r, k * r), ramp[1], sw)
    fill(s, ell(x + r * 0.05, y + r * 0.2, r * 0.5), ramp[0])
    for (dx, dy, k) in ((-0.3, -0.3, 0.3), (-0.55, 0.05, 0.2)):
        fill(s, ell(x + dx * r, y + dy * r, k * r), ramp[2])


def pine_top(s, x, y, r, snow=True):
    rng = random.Random(int(x * 7 + y * 13))
    solid(s, poly(star_points(x, y, r, r * 0.65, 9, rng, 0.08)), "#1d5a3c", 3)
    fill(s, poly(star_points(x - r * 0.1, y - r * 0.1, r * 0.6, r * 0.4, 9, rng, 0.08)), "#2f7a4e")
    if snow:
        fill(s, poly(star_points(x - r * 0.18, y - r * 0.18, r * 0.42, r * 0.26, 7, rng, 0.1)), "#f2f6ff")
    s.add("circle", cx=float(x), cy=float(y), r=float(r * 0.1), fill="#5a3a22")


def rock(s, x, y, r, ramp):
    rng = random.Random(int(x * 3 + y * 5))
    pts = []
    for i in range(7):
        a = 2 * math.pi * i / 7
        rr_ = r * rng.uniform(0.7, 1.0)
        pts.append((x + rr_ * math.cos(a), y + rr_ * math.sin(a) * 0.8))
    shaded(s, poly(pts), ramp, 3, t=r * 0.3, hi=(0.15, 0.15, 0.55, 0.5))


def cactus(s, x, y, r):
    g = ("#2f6b3a", "#4f9a4a", "#8fcf6a")
    solid(s, rr(x - r * 0.28, y - r, r * 0.56, r * 2, r * 0.28), g[1], 3)
    solid(s, rr(x - r, y - r * 0.2, r * 2, r * 0.5, r * 0.25), g[1], 3)
    fill(s, rr(x - r * 0.18, y - r * 0.9, r * 0.16, r * 1.6, r * 0.08), g[2])
    for dx, dy in ((-0.7, 0.05), (0.7, 0.05), (0, -0.6), (0, 0.6)):
        s.add("circle", cx=float(x + dx * r), cy=float(y + dy * r), r=1.5, fill="#fbf0d6")


def palm_top(s, x, y, r):
    for i in range(7):
        a = 2 * math.pi * i / 7 + 0.3
        tip = (x + r * math.cos(a), y + r * math.sin(a))
        side = (math.cos(a + math.pi / 2) * r * 0.22, math.sin(a + math.pi / 2) * r * 0.22)
        mid = (x + r * 0.5 * math.cos(a), y + r * 0.5 * math.sin(a))
        solid(s, poly([(x, y), (mid[0] + side[0], mid[1] + side[1]), tip, (mid[0] - side[0], mid[1] - side[1])]),
              "#3f9a4a" if i % 2 else "#2f7a3e", 2.5)
    solid(s, ell(x, y, r * 0.16), "#8c5f3a", 2.5)


def crate(s, x, y, r):
    shaded(s, rr(x - r, y - r, 2 * r, 2 * r, 3), P["brown"][1:] if False else ("#6e4526", "#a0703e", "#c99a5e"), 3,
           t=r * 0.3, hi=None)
    line(s, x - r + 4, y - r + 4, x + r - 4, y + r - 4, "#6e4526", 3)
    line(s, x + r - 4, y - r + 4, x - r + 4, y + r - 4, "#6e4526", 3)
    outline(s, rr(x - r, y - r, 2 * r, 2 * r, 3), 3)


def barrel(s, x, y, r, ramp):
    shaded(s, ell(x, y, r), ramp, 3, t=r * 0.25, hi=(0.2, 0.2, 0.5, 0.5))
    s.add("circle", cx=float(x), cy=float(y), r=float(r * 0.6), fill="none", stroke=ramp[0], stroke_width=2.0)
    s.add("circle", cx=float(x + r * 0.25), cy=float(y - r * 0.2), r=float(r * 0.14), fill=INK)


def lamp_glow(s, x, y, r, col):
    g = s.rad([(0, col, 0.55), (0.5, col, 0.2), (1, col, 0)])
    s.add("circle", cx=float(x), cy=float(y), r=float(r), fill=g)


def patches(R, cols, n=3):
    for _ in range(n):
        x = R.rng.uniform(RL + 30, RR - 120)
        y = R.rng.uniform(0, RH)
        w, h = R.rng.uniform(50, 90), R.rng.uniform(60, 140)
        col = R.rng.choice(cols)
        R.wrap(y, y + h, lambda dy, x=x, y=y, w=w, h=h, col=col: R.s.add(
            "rect", x=float(x), y=float(y + dy), width=float(w), height=float(h), rx=6.0, fill=col, opacity=0.7))


def skids(R, col, n=2, op=0.35):
    for _ in range(n):
        x = R.rng.uniform(RL + 60, RR - 90)
        y = R.rng.uniform(0, RH)
        bend = R.rng.uniform(-30, 30)
        for off in (0, 34):
            d = "M%s %s Q%s %s %s %s" % (f(x + off), f(y), f(x + off + bend), f(y + 90), f(x + off + bend * 0.3),
                                         f(y + 200))
            R.wrap(y, y + 200, lambda dy, d=d: R.s.add(
                "path", d=d, fill="none", stroke=col, stroke_width=9.0, opacity=op, stroke_linecap="round",
                transform="translate(0 %d)" % dy))


def road_markings(R, edge="#e8e8ee", lanes="#e8e8ee", lane_op=1.0, edge_op=1.0, center=None):
    if edge:
        R.rect(RL + 10, 6, edge, edge_op)
        R.rect(RR - 16, 6, edge, edge_op)
    if center:
        R.rect(253, 5, center)
        R.rect(261, 5, center)
    elif lanes:
        for x in (RL + (RR - RL) / 3, RL + 2 * (RR - RL) / 3):
            R.dashes(x, 7, lanes, op=lane_op)


def kerb_lines(R, x0=RL, x1=RR, col=INK, w=3):
    R.rect(x0 - w / 2, w, col)
    R.rect(x1 - w / 2, w, col)


def road0(name):  # city asphalt
    R = Road(100)
    R.rect(0, RW, "#4f8a3a")
    R.flecks(0, RL - 12, ["#3f7030", "#69a84a"], 60, 3, 7, 0.8)
    R.flecks(RR + 12, RW, ["#3f7030", "#69a84a"], 60, 3, 7, 0.8)
    R.scatter(4, 24, 5, lambda x, y, k: tree_top(R.s, x, y, 20 * k, ("#2f6b2a", "#3f8a34", "#7fc25a")))
    R.scatter(488, 508, 5, lambda x, y, k: tree_top(R.s, x, y, 20 * k, ("#2f6b2a", "#3f8a34", "#7fc25a")))
    R.stripes(RL - 12, 12, ["#f2f1f7", "#cf2f43"])
    R.stripes(RR, 12, ["#f2f1f7", "#cf2f43"])
    R.band(RL, RR - RL, ["#3d3c47", "#4a4955"])
    R.flecks(RL, RR, ["#3a3944", "#5a5965"], 160, 1.5, 4, 0.6)
    patches(R, ["#424150", "#525160"], 3)
    skids(R, "#25242c", 2)
    for y in (300, 780):
        R.wrap(y - 20, y + 20, lambda dy, y=y: (solid(R.s, ell(120, y + dy, 15), "#3a3944", 3),
                                                line(R.s, 110, y + dy, 130, y + dy, "#2a2934", 2.5)))
    road_markings(R)
    kerb_lines(R, RL - 12, RR + 12)
    R.save(name)


def road1(name):  # desert
    R = Road(101)
    R.rect(0, RW, "#e2bf84")
    for x0 in (20, 480):
        for k in (1, 2):
            R.wave(x0, 10, k, 6, "#c99a5e", 0.6, phase=k)
    R.flecks(0, RL, ["#c99a5e", "#f4dcae"], 60, 2, 5, 0.9)
    R.flecks(RR, RW, ["#c99a5e", "#f4dcae"], 60, 2, 5, 0.9)
    R.scatter(6, 30, 3, lambda x, y, k: cactus(R.s, x, y, 16 * k))
    R.scatter(482, 506, 3, lambda x, y, k: cactus(R.s, x, y, 16 * k))
    R.scatter(8, 34, 4, lambda x, y, k: rock(R.s, x, y, 9 * k, P["sand"]))
    R.scatter(478, 504, 4, lambda x, y, k: rock(R.s, x, y, 9 * k, P["sand"]))
    R.band(RL, RR - RL, ["#8c7763", "#9e8a74"])
    R.flecks(RL, RR, ["#8a7562", "#b29c84"], 150, 1.5, 4, 0.6)
    for x in (RL + 4, RR - 4):  # sand drifting onto the tarmac
        R.wave(x, 8, 3, 20, "#d9b77e", 0.8, phase=x)
    road_markings(R, edge=None, center=None, lanes="#f2c12e", lane_op=0.75)
    R.save(name)


def road2(name):  # snow
    R = Road(102)
    R.rect(0, RW, "#e8eef8")
    R.flecks(0, RL, ["#c9d6ec", "#ffffff"], 50, 3, 8, 0.9)
    R.flecks(RR, RW, ["#c9d6ec", "#ffffff"], 50, 3, 8, 0.9)
    R.scatter(0, 26, 5, lambda x, y, k: pine_top(R.s, x, y, 24 * k))
    R.scatter(486, 512, 5, lambda x, y, k: pine_top(R.s, x, y, 24 * k))
    R.band(RL, RR - RL, ["#414a5c", "#505a6e"])
    for x in (RL + 110, RL + 150, RR - 150, RR - 110):  # packed tyre tracks
        R.rect(x - 10, 20, "#5e6a80", 0.55)
    R.flecks(RL, RR, ["#dde6f4", "#ffffff"], 70, 2, 6, 0.5)
    road_markings(R, edge=None, lanes="#f2f1f7", lane_op=0.6)
    for x in (RL - 2, RR + 2):  # snowbanks
        R.wave(x, 6, 4, 28, "#c9d6ec", phase=x * 0.1)
        R.wave(x - 3, 6, 4, 20, "#ffffff", phase=x * 0.1)
    R.save(name)


def road3(name):  # night city with neon kerbs
    R = Road(103)
    R.rect(0, RW, "#191828")
    for x0 in (0, RR + 14):  # rooftops / pavement slabs
        for k in range(8):
            y = k * 128
            R.s.add("rect", x=float(x0 + 4), y=float(y + 6), width=float(RL - 22), height=116.0, rx=4.0,
                    fill="#2a2944", stroke="#3a3860", stroke_width=3.0)
            for j in range(3):
                if (k + j) % 2 == 0:
                    R.s.add("rect", x=float(x0 + 10 + j * 9), y=float(y + 20), width=5.0, height=7.0, fill="#ffd766",
                            opacity=0.8)
    R.band(RL, RR - RL, ["#1a1a28", "#242336"])
    R.flecks(RL, RR, ["#2e2d44", "#15141f"], 140, 1.5, 4, 0.6)
    for y in (128, 640):
        R.wrap(y - 90, y + 346, lambda dy, y=y: (lamp_glow(R.s, RL + 4, y + dy, 90, "#ffd766"),
                                                 lamp_glow(R.s, RR - 4, y + 256 + dy, 90, "#ffd766")))
    for (x, y, col) in ((150, 380, "#1fe0ff"), (330, 820, "#ff3fb4"), (260, 80, "#b987ff")):  # neon puddles
        R.wrap(y - 40, y + 40, lambda dy, x=x, y=y, col=col: (
            R.s.add("ellipse", cx=float(x), cy=float(y + dy), rx=34.0, ry=22.0, fill="#0f0e18", opacity=0.8),
            R.s.add("ellipse", cx=float(x - 6), cy=float(y + dy - 4), rx=18.0, ry=8.0, fill=col, opacity=0.35)))
    for x, col in ((RL, "#1fe0ff"), (RR, "#ff3fb4")):
        g = R.s.lin([(0, col, 0), (0.5, col, 0.6), (1, col, 0)], 0, 0, 1, 0)
        R.s.add("rect", x=float(x - 36), y=0.0, width=72.0, height=float(RH), fill=g)
        R.rect(x - 5, 10, col)
        R.rect(x - 1.5, 3, "#ffffff", 0.8)
    for x in (RL + (RR - RL) / 3, RL + 2 * (RR - RL) / 3):
        R.dashes(x, 16, "#7c9bff", op=0.25)
        R.dashes(x, 6, "#c9d6ff")
    R.save(name)


def road4(name):  # forest
    R = Road(104)
    R.rect(0, RW, "#2f5a2a")
    R.flecks(0, RL, ["#264a22", "#3f7030"], 40, 4, 9, 0.9)
    R.flecks(RR, RW, ["#264a22", "#3f7030"], 40, 4, 9, 0.9)
    leaves = ("#1f4a22", "#2f7a34", "#6fb84a")
    R.scatter(-6, 20, 7, lambda x, y, k: tree_top(R.s, x, y, 26 * k, leaves))
    R.scatter(492, 518, 7, lambda x, y, k: tree_top(R.s, x, y, 26 * k, leaves))
    R.rect(RL - 8, 8, "#8a8272")
    R.rect(RR, 8, "#8a8272")
    R.band(RL, RR - RL, ["#3d403f", "#4a4e4c"])
    R.flecks(RL, RR, ["#383b3a", "#5a5e5c"], 160, 1.5, 4, 0.6)
    for x in (RL, RR):  # canopy shadows fall across the edges
        R.wave(x, 14, 3, 70, "#17141f", 0.25, phase=x * 0.05)
    R.flecks(RL, RL + 70, ["#c8641e", "#e8a93a", "#6fb84a"], 40, 2.5, 4.5, 0.9)
    R.flecks(RR - 70, RR, ["#c8641e", "#e8a93a", "#6fb84a"], 40, 2.5, 4.5, 0.9)
    patches(R, ["#434745"], 2)
    road_markings(R, center="#f2c12e")
    kerb_lines(R, RL - 8, RR + 8)
    R.save(name)


def road5(name):  # steel bridge over water
    R = Road(105)
    R.rect(0, RW, "#1f4f8a")
    for x0 in (14, 498):
        for k in (2, 3):
            R.wave(x0, 8, k, 4, "#7cb4ff", 0.5, phase=k * 1.3)
    for x in (RL - 16, RR + 4):  # girders with cross braces
        R.rect(x, 12, "#7d8aa6")
        R.rect(x + 8, 4, "#55607a")
        for k in range(16):
            y = k * 64
            R.s.add("rect", x=float(x - 6), y=float(y + 26), width=24.0, height=12.0, fill="#55607a", stroke=INK,
                    stroke_width=2.0)
        R.rect(x - 1.5, 3, INK)
        R.rect(x + 10.5, 3, INK)
    R.band(RL, RR - RL, ["#5a5d68", "#6a6d78"])
    R.flecks(RL, RR, ["#5e616c", "#7a7d88"], 120, 1.5, 4, 0.6)
    for k in range(4):  # expansion joints
        y = 128 + k * 256
        R.s.add("rect", x=float(RL), y=float(y), width=float(RR - RL), height=8.0, fill="#3d3b4f")
        for j in range(20):
            R.s.add("rect", x=float(RL + 6 + j * 20.5), y=float(y + 2), width=10.0, height=4.0, fill="#8b8aa3")
    road_markings(R)
    kerb_lines(R)
    R.save(name)


def road6(name):  # lava fields
    R = Road(106)
    R.rect(0, RW, "#2a1d22")
    for x0, ph in ((20, 0.0), (492, 2.0)):
        R.wave(x0, 10, 2, 30, "#a0260c", phase=ph)
        R.wave(x0, 10, 2, 18, "#f46a12", phase=ph)
        R.wave(x0, 10, 2, 7, "#ffe37a", phase=ph)
    R.flecks(0, RL, ["#3e2a30", "#1a1216"], 40, 3, 7, 0.9)
    R.flecks(RR, RW, ["#3e2a30", "#1a1216"], 40, 3, 7, 0.9)
    R.stripes(RL - 10, 10, ["#17141f", "#cf2f43"])
    R.stripes(RR, 10, ["#17141f", "#cf2f43"])
    R.band(RL, RR - RL, ["#2e2428", "#3a2f33"])
    R.flecks(RL, RR, ["#2a2024", "#4a3c40"], 140, 1.5, 4, 0.6)
    for (x, y) in ((140, 200), (330, 520), (200, 820), (380, 100)):  # glowing cracks
        pts = [(x, y)]
        rng = random.Random(x + y)
        for i in range(5):
            pts.append((pts[-1][0] + rng.uniform(-18, 18), pts[-1][1] + rng.uniform(14, 24)))
        d = "M" + " L".join("%s %s" % (f(a), f(b)) for a, b in pts)
        R.wrap(y, y + 120, lambda dy, d=d: (
            R.s.add("path", d=d, fill="none", stroke="#f46a12", stroke_width=6.0, stroke_linejoin="round",
                    transform="translate(0 %d)" % dy, opacity=0.7),
            R.s.add("path", d=d, fill="none", stroke="#ffe37a", stroke_width=2.0, stroke_linejoin="round",
                    transform="translate(0 %d)" % dy)))
    road_markings(R, edge="#f46a12", lanes="#ff9a3c", edge_op=0.8)
    kerb_lines(R, RL - 10, RR + 10)
    R.save(name)


def road7(name):  # coast: sea on the left, beach and palms on the right
    R = Road(107)
    R.rect(0, RW, "#ecd3a0")
    R.rect(0, 28, "#1aa3c2")
    R.wave(28, 5, 3, 14, "#5fd7ef", phase=0.5)
    R.wave(30, 5, 3, 5, "#ffffff", phase=0.5)
    R.flecks(RR, RW, ["#d9b77e", "#fbf0d6"], 50, 2, 4, 0.9)
    R.scatter(486, 506, 4, lambda x, y, k: palm_top(R.s, x, y, 26 * k))
    R.scatter(38, 44, 3, lambda x, y, k: rock(R.s, x, y, 5 * k, P["grey"]))
    R.rect(RL - 6, 6, "#f2f1f7")
    R.rect(RR, 6, "#f2f1f7")
    R.band(RL, RR - RL, ["#464656", "#545464"])
    R.flecks(RL, RR, ["#44444f", "#686878"], 150, 1.5, 4, 0.6)
    skids(R, "#2e2e3a", 1)
    R.flecks(RL, RL + 40, ["#ecd3a0"], 30, 2, 5, 0.6)
    road_markings(R, edge="#f2c12e")
    kerb_lines(R, RL - 6, RR + 6)
    R.save(name)


def road8(name):  # industrial yard: concrete slabs, hazard kerbs, crates
    R = Road(108)
    R.rect(0, RW, "#6b6d78")
    for x0, x1 in ((0, RL - 14), (RR + 14, RW)):
        for k in range(8):
            R.s.add("rect", x=float(x0), y=float(k * 128), width=float(x1 - x0), height=128.0, fill="none",
                    stroke="#55576a", stroke_width=3.0)
    R.scatter(6, 28, 4, lambda x, y, k: crate(R.s, x, y, 12))
    R.scatter(486, 506, 3, lambda x, y, k: barrel(R.s, x, y, 10, P["orange"]))
    R.scatter(486, 506, 3, lambda x, y, k: barrel(R.s, x, y, 10, P["blue"]))
    R.hazard(RL - 14, 14, ["#17141f", "#f2c12e"])
    R.hazard(RR, 14, ["#17141f", "#f2c12e"])
    R.band(RL, RR - RL, ["#7a7c86", "#8a8c96"])
    R.flecks(RL, RR, ["#767882", "#9a9ca6"], 150, 1.5, 4, 0.6)
    for k in range(8):  # slab seams
        R.s.add("rect", x=float(RL), y=float(k * 128), width=float(RR - RL), height=3.0, fill="#5d5f6a")
    for x in (RL + (RR - RL) / 2,):
        R.rect(x - 1.5, 3, "#5d5f6a")
    for (x, y, r) in ((150, 420, 26), (360, 860, 20)):  # oil stains
        R.wrap(y - r, y + r, lambda dy, x=x, y=y, r=r: R.s.add(
            "ellipse", cx=float(x), cy=float(y + dy), rx=float(r), ry=float(r * 0.7), fill="#3d3b4f", opacity=0.45))
    road_markings(R, edge="#f2c12e", lanes="#f2c12e")
    kerb_lines(R, RL - 14, RR + 14)
    R.save(name)


def road9(name):  # toxic wasteland
    R = Road(109)
    R.rect(0, RW, "#5a4a34")
    R.flecks(0, RL, ["#4a3c2a", "#6e5c42"], 50, 3, 8, 0.9)
    R.flecks(RR, RW, ["#4a3c2a", "#6e5c42"], 50, 3, 8, 0.9)

    def pool(x, y, k):
        g = R.s.rad([(0, "#c8ff5a", 0.9), (0.7, "#6fdc3c", 0.85), (1, "#2f6b1c", 1)])
        R.s.add("ellipse", cx=float(x), cy=float(y), rx=float(16 * k), ry=float(26 * k), fill=g, stroke=INK,
                stroke_width=3.0)
        R.s.add("circle", cx=float(x - 4 * k), cy=float(y - 8 * k), r=float(3 * k), fill="#eaffc0")
    R.scatter(8, 28, 4, pool, 120)
    R.scatter(484, 504, 4, pool, 120)
    R.scatter(6, 40, 3, lambda x, y, k: rock(R.s, x, y, 7 * k, P["brown"]))
    R.scatter(470, 506, 3, lambda x, y, k: rock(R.s, x, y, 7 * k, P["brown"]))
    R.rect(RL - 8, 8, "#8c5f3a")
    R.rect(RR, 8, "#8c5f3a")
    for k in range(16):
        if k % 3 == 0:
            continue
        R.s.add("rect", x=float(RL - 8), y=float(k * 64 + 10), width=8.0, height=40.0, fill="#b98a5c")
        R.s.add("rect", x=float(RR), y=float(k * 64 + 26), width=8.0, height=30.0, fill="#b98a5c")
    R.band(RL, RR - RL, ["#33312e", "#3f3c38"])
    R.flecks(RL, RR, ["#2e2c29", "#55514b"], 160, 1.5, 4, 0.6)
    patches(R, ["#2a2825", "#47443f"], 4)
    for (x, y, r) in ((130, 260, 18), (340, 640, 22), (250, 930, 14)):  # potholes with sludge
        R.wrap(y - r, y + r, lambda dy, x=x, y=y, r=r: (
            solid(R.s, ell(x, y + dy, r, r * 0.75), "#25231f", 3),
            fill(R.s, ell(x + 2, y + dy + 2, r * 0.6, r * 0.4), "#6fdc3c", 0.8)))
    road_markings(R, edge="#c4c3d6", lanes="#c4c3d6", lane_op=0.5, edge_op=0.6)
    kerb_lines(R, RL - 8, RR + 8)
    R.save(name)


def road10(name):  # sci-fi tunnel: panelled deck, glowing rails
    R = Road(110)
    R.rect(0, RW, "#1c2238")
    for x0, w in ((0, RL - 12), (RR + 12, RW - RR - 12)):
        for k in range(8):
            y = k * 128
            R.s.add("rect", x=float(x0 + 3), y=float(y + 3), width=float(w - 6), height=122.0, rx=6.0,
                    fill="#28304c", stroke="#3a4466", stroke_width=2.0)
            R.s.add("rect", x=float(x0 + w / 2 - 3), y=float(y + 30), width=6.0, height=68.0, rx=3.0,
                    fill="#5fd7ef", opacity=0.9)
    for x in (RL, RR):
        g = R.s.lin([(0, "#5fd7ef", 0), (0.5, "#5fd7ef", 0.6), (1, "#5fd7ef", 0)], 0, 0, 1, 0)
        R.s.add("rect", x=float(x - 12 if x == RL else x - 10), y=0.0, width=22.0, height=float(RH), fill=g)
    R.rect(RL - 12, 12, "#3a4466")
    R.rect(RR, 12, "#3a4466")
    R.rect(RL - 8, 4, "#c4f5ff")
    R.rect(RR + 4, 4, "#c4f5ff")
    R.band(RL, RR - RL, ["#262c40", "#30374e"])
    for k in range(8):
        y = k * 128
        R.s.add("rect", x=float(RL), y=float(y), width=float(RR - RL), height=2.5, fill="#1a1f30")
        for x in (RL + 20, RR - 28):
            R.s.add("rect", x=float(x), y=float(y + 56), width=8.0, height=16.0, rx=2.0, fill="#1a1f30")
    for x in (RL + (RR - RL) / 3, RL + 2 * (RR - RL) / 3):
        R.rect(x - 1.25, 2.5, "#1a1f30")
        R.dashes(x, 14, "#5fd7ef", period=128, length=64, phase=32, op=0.3)
        R.dashes(x, 5, "#c4f5ff", period=128, length=64, phase=32)
    kerb_lines(R, RL - 12, RR + 12)
    R.save(name)


ROADS = [road0, road1, road2, road3, road4, road5, road6, road7, road8, road9, road10]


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
    shot("shot_player0", "capsule", P["purple"])
    shot("shot_player1", "bullet", P["yellow"])
    shot("shot_player2", "split", P["purple"])
    shot("shot_player3", "glob", P["green"])
    shot("shot_player4", "lance", P["blue"])
    shot("shot_player5", "dart", P["green"])
    for i, kind in enumerate(("pellet", "needle", "fireball", "chevron", "ring", "shard")):
        shot("shot_enemy%d" % i, kind, ENEMY_REDS[i], enemy=True)
    for i, k in enumerate(("purple", "yellow", "green", "blue", "red")):
        explosion("explosion_" + k, P[k], 100 + i)
    bike_explosion("bike_explosion")
    boss_explosion("boss_explosion")
    sparks("sparks")
    pickup_health("pickup_health")
    pickup_currency("pickup_currency")
    pickup_gem("pickup_gem")
    icon_currency("icon_currency")
    icon_gem("icon_gem")
    padlock("padlock")
    check("check")
    daily_reward("daily_reward")
    pause("pause")
    play("play")
    hint_hand("hint_hand")
    button_frame("button_frame")
    panel_frame("panel_frame")
    bar_frame("bar_frame")
    slider_handle("slider_handle")
    garage_sprites()
    for i, fn in enumerate(ROADS):
        fn("road%d" % i)
    for name, w, h in WRITTEN:
        pass
    print("wrote %d sprites" % len(WRITTEN))


if __name__ == "__main__":
    main()
