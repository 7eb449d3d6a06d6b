#!/usr/bin/env python3
"""Writes the SVG sources of Vantric's icons and pictures into this folder.

One style for every icon: flat fills from a small palette, a dark navy outline
of 12 units on a 256-unit canvas (about one pixel at 24 px), round joins and
caps, and at most one badge in the lower-right corner. Composite icons (save
table, filter eraser, ...) keep the main object large so that the toolbar size
still reads.

Run it, then render.sh, whenever a drawing changes; both the SVGs and the PNGs
are committed so that building the program needs neither step.
"""
import math
import os

HERE = os.path.dirname(os.path.abspath(__file__))

NAVY = "#2B3A55"
BLUE = "#3C7DD9"
LIGHTBLUE = "#B9D5F7"
GREEN = "#2EAA6E"
ORANGE = "#F28C28"
RED = "#DE4B43"
YELLOW = "#F5C242"
DARKYELLOW = "#D9982A"
PINK = "#F29BB0"
PAPER = "#FFFFFF"
LIGHT = "#E3E9F2"
GREY = "#7D8BA3"

OUT = 12  # outline width


def svg(body, size=256):
    return (
        f'<svg xmlns="http://www.w3.org/2000/svg" width="{size}" height="{size}" '
        f'viewBox="0 0 {size} {size}">\n'
        f'<g stroke-linejoin="round" stroke-linecap="round">\n{body}\n</g>\n</svg>\n'
    )


def line_path(d, color=NAVY, width=OUT, extra=""):
    return f'<path d="{d}" fill="none" stroke="{color}" stroke-width="{width}" {extra}/>'


def shape(d, fill, stroke=NAVY, width=OUT):
    return f'<path d="{d}" fill="{fill}" stroke="{stroke}" stroke-width="{width}"/>'


def rect(x, y, w, h, fill, rx=12, stroke=NAVY, width=OUT):
    return (f'<rect x="{x}" y="{y}" width="{w}" height="{h}" rx="{rx}" fill="{fill}" '
            f'stroke="{stroke}" stroke-width="{width}"/>')


def circle(cx, cy, r, fill, stroke=NAVY, width=OUT):
    return (f'<circle cx="{cx}" cy="{cy}" r="{r}" fill="{fill}" stroke="{stroke}" '
            f'stroke-width="{width}"/>')


def fmt(v):
    return f"{v:.2f}".rstrip("0").rstrip(".")


# ---------------------------------------------------------------- building blocks

def badge(inner, fill, cx=190, cy=190, r=50):
    """Round badge in the lower-right corner; the white ring separates it from
    whatever lies underneath, which matters at 24 px."""
    return (circle(cx, cy, r + 8, PAPER, stroke="none", width=0)
            + circle(cx, cy, r, fill)
            + f'<g transform="translate({cx - 128} {cy - 128})">{inner}</g>')


def badge_plus():
    return line_path("M 128 104 V 152 M 104 128 H 152", PAPER, 18)


def badge_cross():
    return line_path("M 110 110 L 146 146 M 146 110 L 110 146", PAPER, 18)


def badge_play():
    return shape("M 114 102 L 154 128 L 114 154 Z", PAPER, PAPER, 8)


def table(x, y, w, h, rows=4, cols=3, header=BLUE, hl_row=None, hl_col=None,
          hl_fill=PINK):
    """A grid with a coloured header row. Row 0 is the header; hl_row counts
    from there; hl_col from the left."""
    rh = h / rows
    cw = w / cols
    parts = [rect(x, y, w, h, PAPER, rx=14, stroke="none", width=0)]
    if hl_row is not None:
        parts.append(f'<rect x="{fmt(x)}" y="{fmt(y + hl_row * rh)}" width="{fmt(w)}" '
                     f'height="{fmt(rh)}" fill="{hl_fill}"/>')
    if hl_col is not None:
        parts.append(f'<rect x="{fmt(x + hl_col * cw)}" y="{fmt(y + rh)}" width="{fmt(cw)}" '
                     f'height="{fmt(h - rh)}" fill="{hl_fill}"/>')
    # header with rounded top corners only
    r = 14
    parts.append(shape(f"M {fmt(x)} {fmt(y + rh)} V {fmt(y + r)} Q {fmt(x)} {fmt(y)} {fmt(x + r)} {fmt(y)} "
                       f"H {fmt(x + w - r)} Q {fmt(x + w)} {fmt(y)} {fmt(x + w)} {fmt(y + r)} "
                       f"V {fmt(y + rh)} Z", header, stroke="none", width=0))
    grid = []
    for i in range(1, rows):
        grid.append(f"M {fmt(x)} {fmt(y + i * rh)} H {fmt(x + w)}")
    for j in range(1, cols):
        grid.append(f"M {fmt(x + j * cw)} {fmt(y + rh)} V {fmt(y + h)}")
    parts.append(line_path(" ".join(grid), NAVY, 8))
    parts.append(rect(x, y, w, h, "none", rx=14))
    return "\n".join(parts)


def floppy(label):
    """Disk body with the shutter at the top and a large label whose content
    tells the three save commands apart."""
    body = shape("M 44 28 H 192 L 228 64 V 212 Q 228 228 212 228 H 44 Q 28 228 28 212 "
                 "V 44 Q 28 28 44 28 Z", BLUE)
    shutter = rect(72, 28, 104, 56, LIGHT, rx=6, width=10) + rect(136, 40, 22, 32, NAVY, rx=4,
                                                                  stroke="none", width=0)
    lab = rect(52, 112, 152, 116, PAPER, rx=10, width=10)
    return body + shutter + lab + label


def color_wheel_badge(cx=190, cy=190, r=52):
    colours = [RED, ORANGE, YELLOW, GREEN, BLUE, "#8E5BD0"]
    parts = [circle(cx, cy, r + 8, PAPER, stroke="none", width=0)]
    for i, c in enumerate(colours):
        a0 = math.radians(-90 + 60 * i)
        a1 = math.radians(-90 + 60 * (i + 1))
        x0, y0 = cx + r * math.cos(a0), cy + r * math.sin(a0)
        x1, y1 = cx + r * math.cos(a1), cy + r * math.sin(a1)
        parts.append(f'<path d="M {cx} {cy} L {fmt(x0)} {fmt(y0)} A {r} {r} 0 0 1 {fmt(x1)} {fmt(y1)} Z" '
                     f'fill="{c}"/>')
    parts.append(circle(cx, cy, 14, PAPER, width=8))
    parts.append(circle(cx, cy, r, "none"))
    return "\n".join(parts)


def eraser(cx, cy, angle=-45, length=120, thick=56):
    """Eraser block: pink rubber end and a blue sleeve."""
    x = cx - length / 2
    y = cy - thick / 2
    return (f'<g transform="rotate({angle} {cx} {cy})">'
            + rect(x, y, length, thick, PINK, rx=10)
            + rect(x + length * 0.45, y, length * 0.55, thick, BLUE, rx=10)
            + '</g>')


def gear(cx, cy, R, r, teeth, hole, fill=NAVY, stroke=NAVY, width=8):
    step = 2 * math.pi / teeth
    pts = []
    for i in range(teeth):
        a = i * step
        for da, rad in ((-0.30, r), (-0.17, R), (0.17, R), (0.30, r)):
            t = a + da * step * 1.0
            pts.append((cx + rad * math.cos(t), cy + rad * math.sin(t)))
    d = "M " + " L ".join(f"{fmt(px)} {fmt(py)}" for px, py in pts) + " Z"
    # hole as a second sub-path; even-odd fill leaves it open
    d += (f" M {fmt(cx - hole)} {fmt(cy)} A {hole} {hole} 0 1 0 {fmt(cx + hole)} {fmt(cy)} "
          f"A {hole} {hole} 0 1 0 {fmt(cx - hole)} {fmt(cy)} Z")
    return (f'<path d="{d}" fill="{fill}" fill-rule="evenodd" stroke="{stroke}" '
            f'stroke-width="{width}"/>')


def sigma(scale=1.0, dx=0, dy=0, color=NAVY, width=28):
    d = "M 182 86 V 60 H 74 L 136 128 L 74 196 H 182 V 170"
    return (f'<g transform="translate({dx} {dy}) scale({scale})">'
            + line_path(d, color, width / scale) + '</g>')


def pencil(cx, cy, angle=-45, length=150, thick=40):
    """Pencil pointing to the lower left; drawn along x, then rotated."""
    x = cx - length / 2
    y = cy - thick / 2
    tip = length * 0.22
    return (f'<g transform="rotate({angle} {cx} {cy})">'
            + shape(f"M {fmt(x + tip)} {fmt(y)} H {fmt(x + length - 12)} "
                    f"Q {fmt(x + length)} {fmt(y)} {fmt(x + length)} {fmt(y + 12)} "
                    f"V {fmt(y + thick - 12)} Q {fmt(x + length)} {fmt(y + thick)} {fmt(x + length - 12)} {fmt(y + thick)} "
                    f"H {fmt(x + tip)} L {fmt(x)} {fmt(cy)} Z", ORANGE)
            + shape(f"M {fmt(x + tip)} {fmt(y)} L {fmt(x)} {fmt(cy)} L {fmt(x + tip)} {fmt(y + thick)} Z",
                    "#F6D7A7", width=8)
            + shape(f"M {fmt(x + tip * 0.35)} {fmt(cy - thick * 0.16)} L {fmt(x)} {fmt(cy)} "
                    f"L {fmt(x + tip * 0.35)} {fmt(cy + thick * 0.16)} Z", NAVY, width=6)
            + line_path(f"M {fmt(x + length - 36)} {fmt(y)} V {fmt(y + thick)}", NAVY, 8)
            + '</g>')


def picture(x, y, w, h, width=OUT):
    """Framed landscape: sky, two hills and a sun."""
    cid = f"pic{x}{y}"
    return (f'<clipPath id="{cid}"><rect x="{x}" y="{y}" width="{w}" height="{h}" rx="12"/></clipPath>'
            + rect(x, y, w, h, LIGHTBLUE, stroke="none", width=0)
            + f'<g clip-path="url(#{cid})">'
            + f'<path d="M {x} {y + h} L {fmt(x + w * 0.36)} {fmt(y + h * 0.42)} L {fmt(x + w * 0.62)} '
              f'{fmt(y + h * 0.78)} L {fmt(x + w * 0.78)} {fmt(y + h * 0.58)} L {x + w} {fmt(y + h * 0.86)} '
              f'V {y + h} Z" fill="{GREEN}" stroke="{NAVY}" stroke-width="8"/>'
            + '</g>'
            + circle(fmt(x + w * 0.76), fmt(y + h * 0.28), fmt(min(w, h) * 0.12), YELLOW, width=8)
            + rect(x, y, w, h, "none", width=width))


def axes():
    return line_path("M 36 32 V 220 H 228", NAVY, 14)


def star(cx, cy, r):
    pts = []
    for k in range(10):
        rad = r if k % 2 == 0 else r * 0.40
        a = math.radians(-90 + 36 * k)
        pts.append(f"{fmt(cx + rad * math.cos(a))} {fmt(cy + rad * math.sin(a))}")
    return "M " + " L ".join(pts) + " Z"


def tile(fill, letter_path):
    return rect(24, 24, 208, 208, fill, rx=44) + line_path(letter_path, PAPER, 30)


# ---------------------------------------------------------------- the icons

ICONS = {}


def icon(name, size=256):
    def deco(fn):
        ICONS[name] = (fn, size)
        return fn
    return deco


@icon("exit")
def _exit():
    frame = rect(36, 24, 116, 208, LIGHT, rx=8)
    leaf = shape("M 36 24 L 100 48 V 214 L 36 232 Z", BLUE)
    knob = circle(86, 134, 9, PAPER, width=6)
    arrow = (line_path("M 120 128 H 222", RED, 26)
             + line_path("M 184 88 L 226 128 L 184 168", RED, 26))
    return frame + leaf + knob + arrow


@icon("button-help-3")
def _help():
    return (circle(128, 128, 104, BLUE)
            + line_path("M 94 98 C 94 56 164 56 164 98 C 164 130 128 128 128 160", PAPER, 28)
            + circle(128, 196, 15, PAPER, stroke="none", width=0))


@icon("button-ok-3")
def _ok():
    return circle(128, 128, 104, GREEN) + line_path("M 76 132 L 112 168 L 182 92", PAPER, 30)


@icon("button-cancel-3")
def _cancel():
    return circle(128, 128, 104, RED) + line_path("M 88 88 L 168 168 M 168 88 L 88 168", PAPER, 30)


@icon("save-filled-table")
def _save_table():
    return floppy(table(72, 128, 112, 84, rows=3, cols=3, header=BLUE)
                  .replace(f'stroke-width="{OUT}"', 'stroke-width="8"'))


@icon("save-filled-text-box")
def _save_text():
    return floppy(line_path("M 78 144 H 178 M 78 170 H 178 M 78 196 H 146", NAVY, 12))


@icon("save-filled-picture-filled")
def _save_picture():
    return floppy(picture(72, 130, 112, 80, width=8))


@icon("format-decimal")
def _decimal():
    return (rect(28, 44, 64, 112, "none", rx=32, stroke=NAVY, width=22)
            + circle(128, 148, 14, NAVY, stroke="none", width=0)
            + rect(164, 44, 64, 112, "none", rx=32, stroke=NAVY, width=22)
            + line_path("M 48 208 H 208 M 184 186 L 208 208 L 184 230", ORANGE, 18))


@icon("tool-calculator-filled")
def _calculator():
    parts = [rect(44, 16, 168, 224, NAVY, rx=26),
             rect(66, 38, 124, 50, "#C8EBD8", rx=8, stroke="none", width=0),
             line_path("M 150 63 H 172", NAVY, 10)]
    xs = (66, 114, 162)
    ys = (108, 150, 192)
    for j, y in enumerate(ys):
        for i, x in enumerate(xs):
            colour = ORANGE if (i == 2 and j == 2) else PAPER
            parts.append(rect(x, y, 28, 28, colour, rx=6, stroke="none", width=0))
    return "\n".join(parts)


@icon("folder-action-open-filled")
def _open():
    back = shape("M 28 64 Q 28 48 44 48 H 92 L 112 68 H 196 Q 212 68 212 84 V 200 H 28 Z",
                 DARKYELLOW)
    sheet = rect(56, 84, 132, 80, PAPER, rx=6, width=10)
    front = shape("M 28 208 L 62 116 H 236 L 204 208 Z", YELLOW)
    return back + sheet + front


@icon("table-eraser")
def _table_eraser():
    return table(20, 28, 184, 156, rows=4, cols=3) + eraser(178, 184, -40, 120, 54)


@icon("tool-ruler-filled")
def _ruler():
    ticks = []
    for k in range(11):
        x = 34 + k * 18.8
        h = 26 if k % 5 == 0 else 16
        ticks.append(f"M {fmt(x)} 100 V {100 + h}")
    return ('<g transform="rotate(-45 128 128)">'
            + rect(20, 100, 216, 58, YELLOW, rx=10)
            + line_path(" ".join(ticks), NAVY, 8)
            + '</g>')


@icon("sum-work-filled")
def _sum_work():
    return sigma(1.0, -14, -12) + badge(badge_play(), GREEN)


@icon("sum-gear-filled")
def _sum_gear():
    return (sigma(1.0, -14, -12)
            + circle(190, 190, 62, PAPER, stroke="none", width=0)
            + gear(190, 190, 54, 42, 8, 16, fill=GREY, stroke=NAVY, width=8))


@icon("document-text")
def _document():
    page = shape("M 60 24 H 152 L 204 76 V 220 Q 204 232 192 232 H 60 Q 48 232 48 220 V 36 "
                 "Q 48 24 60 24 Z", PAPER)
    fold = shape("M 152 24 V 76 H 204 Z", LIGHT)
    lines = line_path("M 80 110 H 172 M 80 142 H 172 M 80 174 H 172 M 80 206 H 138", BLUE, 14)
    return page + fold + lines


@icon("table")
def _table():
    return table(24, 40, 208, 176, rows=4, cols=3)


@icon("charts-line-color")
def _line_chart():
    return (axes()
            + line_path("M 60 176 L 104 120 L 146 146 L 206 60", BLUE, 16)
            + line_path("M 60 200 L 110 184 L 158 112 L 210 126", ORANGE, 16))


@icon("phylogeny")
def _phylogeny():
    branches = ("M 24 128 H 56 M 56 76 V 180 M 56 76 H 140 M 140 48 V 104 M 140 48 H 206 "
                "M 140 104 H 206 M 56 180 H 108 M 108 154 V 206 M 108 154 H 206 M 108 206 H 206")
    tips = ((48, GREEN), (104, BLUE), (154, ORANGE), (206, RED))
    return line_path(branches, NAVY, 14) + "".join(circle(214, y, 17, c, width=8) for y, c in tips)


@icon("draw-points")
def _points():
    pts = [(70, 176, BLUE), (96, 130, ORANGE), (124, 160, GREEN), (146, 98, BLUE),
           (178, 124, ORANGE), (200, 64, GREEN), (104, 192, RED)]
    return axes() + "".join(circle(x, y, 15, c, width=8) for x, y, c in pts)


@icon("charts-filled")
def _histogram():
    heights = (56, 118, 164, 104, 48)
    parts = [axes()]
    for i, h in enumerate(heights):
        x = 52 + i * 34
        parts.append(rect(x, 212 - h, 34, h, BLUE if i != 2 else ORANGE, rx=3, width=8))
    return "\n".join(parts)


@icon("draw-radial-plot")
def _radial():
    ox, oy, R = 40, 204, 176
    arc = []
    a0, a1 = math.radians(8), math.radians(74)
    x0, y0 = ox + R * math.cos(a0), oy - R * math.sin(a0)
    x1, y1 = ox + R * math.cos(a1), oy - R * math.sin(a1)
    arc.append(line_path(f"M {fmt(x0)} {fmt(y0)} A {R} {R} 0 0 0 {fmt(x1)} {fmt(y1)}", NAVY, 12))
    ticks = []
    for deg in (16, 34, 52, 70):
        a = math.radians(deg)
        ticks.append(f"M {fmt(ox + R * math.cos(a))} {fmt(oy - R * math.sin(a))} "
                     f"L {fmt(ox + (R + 18) * math.cos(a))} {fmt(oy - (R + 18) * math.sin(a))}")
    arc.append(line_path(" ".join(ticks), NAVY, 10))
    reg_a = math.radians(36)
    reg = line_path(f"M {ox} {oy} L {fmt(ox + R * math.cos(reg_a))} {fmt(oy - R * math.sin(reg_a))}",
                    ORANGE, 12)
    pts = []
    for dist, deg in ((64, 46), (92, 28), (116, 42), (136, 30), (82, 20)):
        a = math.radians(deg)
        pts.append(circle(fmt(ox + dist * math.cos(a)), fmt(oy - dist * math.sin(a)), 12, BLUE, width=8))
    axis = line_path(f"M {ox} 24 V 232 M {ox} {oy} H 232", NAVY, 14)
    return axis + "".join(arc) + reg + "".join(pts)


@icon("chart-forest-plot")
def _forest():
    rows = ((44, 60, 170, 112), (82, 104, 214, 156), (120, 40, 142, 94), (158, 84, 196, 138))
    parts = [line_path("M 128 24 V 232", GREY, 8, 'stroke-dasharray="4 18"')]
    for y, x0, x1, m in rows:
        parts.append(line_path(f"M {x0} {y} H {x1}", NAVY, 12))
        parts.append(rect(m - 14, y - 14, 28, 28, BLUE, rx=4, width=8))
    parts.append(shape("M 86 206 L 134 186 L 182 206 L 134 226 Z", ORANGE))
    return "\n".join(parts)


@icon("letter-z-2")
def _z():
    return tile(BLUE, "M 80 76 H 176 L 80 180 H 176")


@icon("letter-t")
def _t():
    return tile(GREEN, "M 116 56 V 160 Q 116 184 140 184 H 168 M 80 100 H 164")


@icon("letter-alpha")
def _alpha():
    return tile(ORANGE, "M 186 80 C 174 140 150 184 112 184 C 82 184 66 160 66 134 "
                        "C 66 104 86 82 114 82 C 150 82 164 150 192 182")


@icon("gear-filled")
def _gear():
    return gear(128, 128, 104, 80, 10, 32, fill=GREY, stroke=NAVY, width=12)


@icon("filter-filled-eraser")
def _filter_eraser():
    funnel = shape("M 20 36 H 196 L 130 116 V 196 L 86 222 V 116 Z", BLUE)
    return funnel + eraser(182, 182, -40, 116, 52)


@icon("text-fonts")
def _fonts():
    return (line_path("M 28 214 L 92 40 L 156 214 M 54 152 H 130", NAVY, 28)
            + circle(196, 186, 26, "none", stroke=ORANGE, width=20)
            + line_path("M 222 146 V 214", ORANGE, 20))


@icon("table-row-color-wheel")
def _row_colour():
    return table(16, 24, 200, 172, rows=4, cols=3, hl_row=2, hl_fill=PINK) + color_wheel_badge()


@icon("table-column-color-wheel")
def _col_colour():
    return table(16, 24, 200, 172, rows=4, cols=3, hl_col=1, hl_fill="#F07A73") + color_wheel_badge()


@icon("cloud-filled-download-filled")
def _cloud():
    blobs = [("circle", 76, 150, 48), ("circle", 132, 108, 62), ("circle", 190, 146, 46)]
    def draw(fill, stroke, width):
        out = []
        for _, cx, cy, r in blobs:
            out.append(circle(cx, cy, r, fill, stroke=stroke, width=width))
        out.append(rect(76, 120, 114, 78, fill, rx=0, stroke=stroke, width=width))
        return "".join(out)
    # outline of the union: fat strokes first, then the fills on top
    return (draw(NAVY, NAVY, 2 * OUT) + draw(BLUE, "none", 0)
            + line_path("M 132 100 V 178 M 100 148 L 132 180 L 164 148", PAPER, 22))


@icon("picture-edit-filled")
def _picture_edit():
    return picture(16, 32, 192, 152) + pencil(176, 170, -45, 150, 42)


@icon("data-export")
def _export():
    return (table(16, 40, 150, 176, rows=4, cols=2)
            + circle(180, 128, 0, "none", stroke="none", width=0)
            + line_path("M 124 128 H 224", PAPER, 46)
            + line_path("M 124 128 H 224 M 190 92 L 228 128 L 190 164", ORANGE, 24))


@icon("translation")
def _translation():
    b1 = shape("M 36 24 H 140 Q 156 24 156 40 V 112 Q 156 128 140 128 H 76 L 48 152 V 128 H 36 "
               "Q 20 128 20 112 V 40 Q 20 24 36 24 Z", BLUE)
    a = line_path("M 62 108 L 88 44 L 114 108 M 71 86 H 105", PAPER, 14)
    b2 = shape("M 116 104 H 220 Q 236 104 236 120 V 192 Q 236 208 220 208 H 208 V 232 L 180 208 "
               "H 116 Q 100 208 100 192 V 120 Q 100 104 116 104 Z", ORANGE)
    # a CJK-like glyph: dot, bar and crossing strokes
    wen = line_path("M 168 120 V 132 M 136 138 H 200 M 148 138 Q 160 176 200 194 "
                    "M 188 138 Q 176 176 136 194", PAPER, 12)
    return b1 + a + b2 + wen


@icon("toolbar-position-left-add-filled")
def _toolbar_add():
    return _window_with_toolbar() + badge(badge_plus(), GREEN)


@icon("toolbar-position-left-cancel-filled")
def _toolbar_cancel():
    return _window_with_toolbar() + badge(badge_cross(), RED)


def _window_with_toolbar():
    win = rect(16, 28, 208, 184, PAPER, rx=14, stroke="none", width=0)
    title = shape("M 16 64 V 42 Q 16 28 30 28 H 210 Q 224 28 224 42 V 64 Z", NAVY, stroke="none",
                  width=0)
    strip = f'<rect x="16" y="64" width="56" height="148" fill="{BLUE}"/>'
    buttons = "".join(rect(32, y, 24, 24, PAPER, rx=5, stroke="none", width=0) for y in (80, 118, 156))
    outline = rect(16, 28, 208, 184, "none", rx=14)
    return win + title + strip + buttons + outline


@icon("flag-united-states")
def _flag_us():
    x, y, w, h = 16, 52, 224, 152
    stripe = h / 13
    parts = [f'<clipPath id="usflag"><rect x="{x}" y="{y}" width="{w}" height="{h}" rx="14"/></clipPath>',
             '<g clip-path="url(#usflag)">',
             f'<rect x="{x}" y="{y}" width="{w}" height="{h}" fill="#FFFFFF"/>']
    for k in range(0, 13, 2):
        parts.append(f'<rect x="{x}" y="{fmt(y + k * stripe)}" width="{w}" height="{fmt(stripe)}" '
                     f'fill="#B22234"/>')
    cw, ch = w * 0.42, stripe * 7
    parts.append(f'<rect x="{x}" y="{y}" width="{fmt(cw)}" height="{fmt(ch)}" fill="#3C3B6E"/>')
    stars = []
    for row in range(9):
        n = 6 if row % 2 == 0 else 5
        for col in range(n):
            sx = x + cw / 12 * (2 * col + 1 + (row % 2))
            sy = y + ch / 10 * (row + 1)
            stars.append(star(sx, sy, 4.0))
    parts.append(f'<path d="{" ".join(stars)}" fill="#FFFFFF"/>')
    parts.append('</g>')
    parts.append(rect(x, y, w, h, "none", rx=14, width=8))
    return "\n".join(parts)


@icon("flag-spain")
def _flag_spain():
    x, y, w, h = 16, 52, 224, 152
    parts = [f'<clipPath id="esflag"><rect x="{x}" y="{y}" width="{w}" height="{h}" rx="14"/></clipPath>',
             '<g clip-path="url(#esflag)">',
             f'<rect x="{x}" y="{y}" width="{w}" height="{h}" fill="#AA151B"/>',
             f'<rect x="{x}" y="{fmt(y + h / 4)}" width="{w}" height="{fmt(h / 2)}" fill="#F1BF00"/>',
             '</g>']
    # simplified arms: a crowned shield flanked by two pillars, towards the hoist
    cx, cy = x + w * 0.32, y + h / 2 + 4
    parts.append(rect(cx - 36, cy - 22, 10, 46, "#FFFFFF", rx=3, stroke="#AA151B", width=4))
    parts.append(rect(cx + 26, cy - 22, 10, 46, "#FFFFFF", rx=3, stroke="#AA151B", width=4))
    parts.append(shape(f"M {fmt(cx - 18)} {fmt(cy - 20)} H {fmt(cx + 18)} V {fmt(cy + 6)} "
                       f"Q {fmt(cx + 18)} {fmt(cy + 26)} {fmt(cx)} {fmt(cy + 30)} "
                       f"Q {fmt(cx - 18)} {fmt(cy + 26)} {fmt(cx - 18)} {fmt(cy + 6)} Z",
                       "#C8102E", stroke="#8A6A00", width=4))
    parts.append(f'<path d="M {fmt(cx)} {fmt(cy - 20)} V {fmt(cy + 30)} M {fmt(cx - 18)} {fmt(cy + 4)} '
                 f'H {fmt(cx + 18)}" stroke="#F1BF00" stroke-width="4" fill="none"/>')
    parts.append(shape(f"M {fmt(cx - 16)} {fmt(cy - 24)} L {fmt(cx - 18)} {fmt(cy - 38)} "
                       f"L {fmt(cx - 8)} {fmt(cy - 31)} L {fmt(cx)} {fmt(cy - 42)} L {fmt(cx + 8)} {fmt(cy - 31)} "
                       f"L {fmt(cx + 18)} {fmt(cy - 38)} L {fmt(cx + 16)} {fmt(cy - 24)} Z",
                       "#F1BF00", stroke="#8A6A00", width=4))
    parts.append(rect(x, y, w, h, "none", rx=14, width=8))
    return "\n".join(parts)


@icon("color-swatches")
def _swatches():
    px, py = 76, 194
    parts = []
    for angle, colour in ((64, BLUE), (32, YELLOW), (0, RED)):
        parts.append(f'<g transform="rotate({angle} {px} {py})">'
                     + rect(px - 30, 24, 60, 196, colour, rx=14)
                     + circle(px, py, 10, PAPER, width=8)
                     + '</g>')
    return "\n".join(parts)


@icon("waste-bin-full-filled-browse")
def _waste_bin():
    papers = (f'<g transform="rotate(-14 84 64)">{rect(56, 30, 58, 70, PAPER, rx=4, width=10)}</g>'
              f'<g transform="rotate(12 146 60)">{rect(118, 26, 58, 70, PAPER, rx=4, width=10)}</g>'
              + line_path("M 128 52 H 158 M 126 68 H 150", GREY, 8))
    body = shape("M 44 100 H 188 L 174 228 H 58 Z", BLUE)
    ribs = line_path("M 88 124 L 92 204 M 116 124 V 204 M 144 124 L 140 204", NAVY, 8)
    lid = rect(30, 84, 172, 22, NAVY, rx=8, stroke="none", width=0)
    lens = (circle(184, 178, 48, PAPER, stroke="none", width=0)
            + line_path("M 206 202 L 236 232", NAVY, 24)
            + circle(180, 174, 36, LIGHTBLUE, stroke=ORANGE, width=14))
    return papers + body + ribs + lid + lens


# ---------------------------------------------------------------- the program's mark

def vantric_mark(dx=0, dy=0, scale=1.0):
    """A forest plot whose confidence lines narrow row by row onto the summary
    diamond, so that their ends trace a V."""
    k = 0.56  # half-width per unit of height above the diamond's tip
    tip = 224
    parts = [rect(16, 16, 224, 224, NAVY, rx=52, stroke="none", width=0),
             line_path("M 128 30 V 234", "#6C80A6", 6, 'stroke-dasharray="2 14"')]
    squares = (102, 150, 116)
    for i, yy in enumerate((62, 104, 146)):
        hw = k * (tip - yy)
        parts.append(line_path(f"M {fmt(128 - hw)} {yy} H {fmt(128 + hw)}", PAPER, 16))
        parts.append(rect(squares[i] - 17, yy - 17, 34, 34, LIGHTBLUE, rx=5, stroke="none", width=0))
    wide = 190
    parts.append(shape(f"M 128 164 L {fmt(128 - k * (tip - wide))} {wide} L 128 {tip} "
                       f"L {fmt(128 + k * (tip - wide))} {wide} Z", ORANGE, stroke=ORANGE, width=8))
    return (f'<g transform="translate({dx} {dy}) scale({scale})">' + "\n".join(parts) + '</g>')


@icon("vantric3toolbar_icon")
def _app_icon():
    return vantric_mark()


@icon("vantric3splash_square", size=512)
def _splash():
    bg = rect(0, 0, 512, 512, "#F4F7FB", rx=0, stroke="none", width=0)
    band = f'<rect x="0" y="372" width="512" height="140" fill="{NAVY}"/>'
    mark = vantric_mark(102.4, 28, 1.2)
    words = (f'<text x="256" y="438" text-anchor="middle" font-family="DejaVu Sans" font-weight="bold" '
             f'font-size="62" fill="#FFFFFF" letter-spacing="2">Vantric 3</text>'
             f'<text x="256" y="480" text-anchor="middle" font-family="DejaVu Sans" '
             f'font-size="22" fill="{LIGHTBLUE}" letter-spacing="3">META-ANALYSIS</text>')
    return bg + band + mark + words


def main():
    for name, (fn, size) in ICONS.items():
        with open(os.path.join(HERE, name + ".svg"), "w", encoding="utf-8") as f:
            f.write(svg(fn(), size))
    print(f"{len(ICONS)} SVG files written")


if __name__ == "__main__":
    main()
