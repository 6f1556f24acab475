#!/usr/bin/python3
"""Draws Tessaly's artwork: the main window background, the wait dialog
background, the program icon and the four-frame PNG skin buttons.

Run at build time with Debian's python3 (packages python3-pil and
fonts-dejavu-core). The output is the same, byte for byte, on every run.

    make_artwork.py --out DIR
"""

import argparse
import os
import struct
import sys

from PIL import Image, ImageDraw, ImageFont

FONT_DIR = "/usr/share/fonts/truetype/dejavu"
SS = 4  # supersampling factor for shapes; text is drawn hinted at 1x

# One palette for everything: a slate frame, a light body, one blue accent.
BODY = (248, 248, 248)        # the brush the program paints labels with
BAND = (30, 41, 59)           # top band of the main window
BAND_LINE = (44, 58, 80)      # faint lines inside the band
ACCENT = (37, 99, 235)
ACCENT_HOVER = (59, 130, 246)
ACCENT_PRESSED = (29, 78, 216)
WHITE = (255, 255, 255)
INK = (15, 23, 42)            # main text
INK_SOFT = (71, 85, 105)      # secondary text
MUTED = (148, 163, 184)       # tagline, disabled glyphs
LINE = (203, 213, 225)        # borders
DISABLED_FILL = (226, 232, 240)
DISABLED_TEXT = (160, 171, 186)
DANGER = (229, 72, 77)
DANGER_PRESSED = (197, 48, 48)
WAIT_CARD = WHITE
WAIT_FOOTER = (245, 247, 250)

FRAMES = ("normal", "hover", "pressed", "disabled")


def font(bold, size):
    name = "DejaVuSans-Bold.ttf" if bold else "DejaVuSans.ttf"
    path = os.path.join(FONT_DIR, name)
    if not os.path.exists(path):
        sys.exit("make_artwork: %s is missing; install fonts-dejavu-core" % path)
    return ImageFont.truetype(path, size)


def scaled(box):
    return tuple(int(round(v * SS)) for v in box)


def rounded(draw, box, radius, fill):
    """A rounded rectangle in 1x coordinates, drawn on a supersampled canvas."""
    x0, y0, x1, y1 = scaled(box)
    draw.rounded_rectangle((x0, y0, x1 - 1, y1 - 1), radius=int(radius * SS), fill=fill)


def line(draw, points, width, fill):
    draw.line([scaled(p) for p in points], fill=fill, width=int(round(width * SS)), joint="curve")
    r = width * SS / 2.0
    for x, y in (scaled(points[0]), scaled(points[-1])):
        draw.ellipse((x - r, y - r, x + r, y + r), fill=fill)


def disc(draw, centre, radius, fill):
    cx, cy = centre
    draw.ellipse(scaled((cx - radius, cy - radius, cx + radius, cy + radius)), fill=fill)


def arc(draw, centre, radius, start, end, width, fill):
    cx, cy = centre
    draw.arc(scaled((cx - radius, cy - radius, cx + radius, cy + radius)), start, end, fill=fill,
             width=int(round(width * SS)))


def polygon(draw, points, fill):
    draw.polygon([scaled(p) for p in points], fill=fill)


class Canvas:
    """A supersampled colour canvas with a coverage mask of the shape drawn
    on it, so a button's silhouette can become its transparency."""

    def __init__(self, width, height, background):
        self.size = (width, height)
        self.colour = Image.new("RGB", (width * SS, height * SS), background)
        self.mask = Image.new("L", (width * SS, height * SS), 0)
        self.draw = ImageDraw.Draw(self.colour)
        self.draw_mask = ImageDraw.Draw(self.mask)

    def silhouette(self, box, radius, fill):
        rounded(self.draw, box, radius, fill)
        rounded(self.draw_mask, box, radius, 255)

    def reduce(self):
        return self.colour.resize(self.size, Image.BOX), self.mask.resize(self.size, Image.BOX)


def draw_text(image, box, text, face, colour, dx=0, dy=0):
    """Hinted text centred in box (1x coordinates) of an RGB image."""
    draw = ImageDraw.Draw(image)
    x0, y0, x1, y1 = box
    left, top, right, bottom = draw.textbbox((0, 0), text, font=face)
    # Centre on the cap height so descenders do not push the text up.
    cap_top, cap_bottom = draw.textbbox((0, 0), "H", font=face)[1::2]
    x = x0 + (x1 - x0 - (right - left)) / 2.0 - left + dx
    y = y0 + (y1 - y0 - (cap_bottom - cap_top)) / 2.0 - cap_top + dy
    draw.text((round(x), round(y)), text, font=face, fill=colour)
    return right - left


def opaque_where_covered(rgb, coverage):
    """RGBA: covered pixels opaque (their edge colour already blended with
    the background the button sits on), the rest fully transparent. Binary
    alpha keeps the window region the program builds from it clean."""
    alpha = coverage.point(lambda v: 255 if v >= 8 else 0)
    out = rgb.convert("RGBA")
    out.putalpha(alpha)
    clear = Image.new("RGBA", rgb.size, (0, 0, 0, 0))
    return Image.composite(out, clear, alpha)


def strip(frames):
    width, height = frames[0].size
    out = Image.new("RGBA", (width * len(frames), height), (0, 0, 0, 0))
    for i, frame in enumerate(frames):
        out.paste(frame, (i * width, 0))
    return out


# ---- skin buttons -------------------------------------------------------

def button(width, height, background, style, caption=None, face=None, glyph=None, radius=5):
    """Four frames of one button. style(frame) gives (fill, border, ink);
    glyph(draw, ink, frame_size) draws a supersampled symbol."""
    frames = []
    for state in FRAMES:
        fill, border, ink = style(state)
        canvas = Canvas(width, height, background)
        box = (0, 0, width, height)
        if border is not None:
            canvas.silhouette(box, radius, border)
            rounded(canvas.draw, (1, 1, width - 1, height - 1), radius - 1, fill)
        else:
            canvas.silhouette(box, radius, fill)
        if glyph is not None:
            glyph(canvas.draw, ink, (width, height))
        rgb, coverage = canvas.reduce()
        if caption is not None:
            draw_text(rgb, (0, 0, width, height), caption, face, ink)
        frames.append(opaque_where_covered(rgb, coverage))
    return strip(frames)


def primary_style(state):
    return {
        "normal": (ACCENT, None, WHITE),
        "hover": (ACCENT_HOVER, None, WHITE),
        "pressed": (ACCENT_PRESSED, None, WHITE),
        "disabled": (DISABLED_FILL, None, DISABLED_TEXT),
    }[state]


def secondary_style(state):
    return {
        "normal": (WHITE, LINE, INK),
        "hover": ((239, 246, 255), ACCENT_HOVER, ACCENT_PRESSED),
        "pressed": ((219, 234, 254), ACCENT, ACCENT_PRESSED),
        "disabled": ((243, 244, 246), (229, 231, 235), DISABLED_TEXT),
    }[state]


def tab_style(state):
    # The pressed frame doubles as "selected": the current tab is the accent.
    return {
        "normal": ((230, 235, 241), None, INK_SOFT),
        "hover": ((217, 225, 234), None, INK),
        "pressed": (ACCENT, None, WHITE),
        "disabled": ((240, 242, 245), None, DISABLED_TEXT),
    }[state]


def title_style(state):
    return {
        "normal": ((42, 55, 76), None, (214, 222, 232)),
        "hover": ((59, 76, 102), None, WHITE),
        "pressed": ((22, 31, 45), None, WHITE),
        "disabled": ((36, 48, 66), None, (91, 107, 128)),
    }[state]


def close_style(state):
    if state == "hover":
        return (DANGER, None, WHITE)
    if state == "pressed":
        return (DANGER_PRESSED, None, WHITE)
    return title_style(state)


def glyph_close(draw, ink, size):
    w, h = size
    cx, cy, r = w / 2.0, h / 2.0, 4.0
    line(draw, [(cx - r, cy - r), (cx + r, cy + r)], 1.6, ink)
    line(draw, [(cx - r, cy + r), (cx + r, cy - r)], 1.6, ink)


def glyph_minimise(draw, ink, size):
    w, h = size
    line(draw, [(w / 2.0 - 4.5, h / 2.0 + 3), (w / 2.0 + 4.5, h / 2.0 + 3)], 1.6, ink)


def glyph_switch(draw, ink, size):
    """Two opposed arrows: switch between the two search modes."""
    w, h = size
    cx, cy = w / 2.0, h / 2.0
    top, bottom = cy - 3.2, cy + 3.2
    line(draw, [(cx - 5.5, top), (cx + 3.0, top)], 1.5, ink)
    polygon(draw, [(cx + 6.2, top), (cx + 2.2, top - 3.2), (cx + 2.2, top + 3.2)], ink)
    line(draw, [(cx - 3.0, bottom), (cx + 5.5, bottom)], 1.5, ink)
    polygon(draw, [(cx - 6.2, bottom), (cx - 2.2, bottom - 3.2), (cx - 2.2, bottom + 3.2)], ink)


def glyph_dots(draw, ink, size):
    w, h = size
    for dx in (-7, 0, 7):
        disc(draw, (w / 2.0 + dx, h / 2.0), 1.9, ink)


def search_button(width, height, face):
    """Primary button with a magnifier before the caption."""
    caption = "Search"
    probe = ImageDraw.Draw(Image.new("RGB", (1, 1)))
    text_width = probe.textlength(caption, font=face)
    icon, gap = 12.0, 7.0
    left = (width - (icon + gap + text_width)) / 2.0

    def magnifier(draw, ink, size):
        cx, cy = left + 5.0, size[1] / 2.0 - 1.2
        arc(draw, (cx, cy), 4.6, 0, 360, 1.8, ink)
        line(draw, [(cx + 3.4, cy + 3.4), (cx + 7.0, cy + 7.0)], 2.0, ink)

    frames = []
    for state in FRAMES:
        fill, _, ink = primary_style(state)
        canvas = Canvas(width, height, BODY)
        canvas.silhouette((0, 0, width, height), 5, fill)
        magnifier(canvas.draw, ink, (width, height))
        rgb, coverage = canvas.reduce()
        draw_text(rgb, (0, 0, width, height), caption, face, ink, dx=(icon + gap) / 2.0)
        frames.append(opaque_where_covered(rgb, coverage))
    return strip(frames)


def skin_buttons():
    bold12, bold13, bold14 = font(True, 12), font(True, 13), font(True, 14)
    regular12 = font(False, 12)
    return {
        # Main window, Verdana 8: template size x 1.75 / 1.625, rounded.
        "search.png": search_button(210, 28, bold13),
        "modify.png": button(212, 42, BODY, primary_style, "Modify IP", bold14, radius=6),
        "Tip.png": button(115, 26, BODY, tab_style, "Modify", bold12),
        "Tip1.png": button(115, 26, BODY, tab_style, "Upgrade", bold12),
        "modify_old.png": button(240, 26, BODY, tab_style, "Modify", bold12),
        "close.png": button(24, 24, BAND, close_style, glyph=glyph_close, radius=4),
        "minimize.png": button(24, 24, BAND, title_style, glyph=glyph_minimise, radius=4),
        "new_old.png": button(24, 24, BAND, title_style, glyph=glyph_switch, radius=4),
        # Upgrade panel, Verdana 8.
        "Upgrade.png": button(140, 24, BODY, primary_style, "Upgrade", bold12),
        "Browse.png": button(48, 20, BODY, secondary_style, glyph=glyph_dots, radius=4),
        # Wait dialog, MS Shell Dlg 8 (1.5 x 1.625), on the dialog's footer.
        "Cancel.png": button(80, 24, WAIT_FOOTER, secondary_style, "Cancel", regular12),
    }


# ---- emblem: a broadcast mark, used by the icon and both backgrounds ----

def emblem(draw, box, tile, ink, detail=True):
    """Accent tile with a dot sending signals both ways."""
    x0, y0, x1, y1 = box
    size = x1 - x0
    rounded(draw, box, size * 0.22, tile)
    cx, cy = x0 + size / 2.0, y0 + size / 2.0
    # Small sizes keep one wave, drawn heavier so it survives at 16 pixels.
    disc(draw, (cx, cy), size * (0.10 if detail else 0.13), ink)
    stroke = size * 0.075 if detail else max(size * 0.1, 1.7)
    radii = (0.24, 0.38) if detail else (0.33,)
    for r in radii:
        arc(draw, (cx, cy), size * r, -45, 45, stroke, ink)
        arc(draw, (cx, cy), size * r, 135, 225, stroke, ink)


def icon_image(size):
    canvas = Canvas(size, size, (0, 0, 0))
    inset = 0 if size <= 16 else size / 16.0
    box = (inset, inset, size - inset, size - inset)
    rounded(canvas.draw_mask, box, (size - 2 * inset) * 0.22, 255)
    emblem(canvas.draw, box, ACCENT, WHITE, detail=size > 16)
    rgb, coverage = canvas.reduce()
    # An icon is drawn over any background, so here alpha is real coverage.
    out = rgb.convert("RGBA")
    out.putalpha(coverage)
    return out


def ico_bytes(images):
    """An .ico of 32-bit DIB entries (with AND masks), readable everywhere."""
    header = struct.pack("<HHH", 0, 1, len(images))
    entries, blobs = b"", b""
    offset = len(header) + 16 * len(images)
    for image in images:
        w, h = image.size
        pixels = image.load()
        xor = bytearray()
        mask_stride = ((w + 31) // 32) * 4
        mask = bytearray()
        for y in range(h - 1, -1, -1):
            row_mask = bytearray(mask_stride)
            for x in range(w):
                r, g, b, a = pixels[x, y]
                xor += bytes((b, g, r, a))
                if a == 0:
                    row_mask[x // 8] |= 0x80 >> (x % 8)
            mask += row_mask
        info = struct.pack("<IiiHHIIiiII", 40, w, 2 * h, 1, 32, 0, len(xor) + len(mask), 0, 0, 0, 0)
        blob = info + bytes(xor) + bytes(mask)
        entries += struct.pack("<BBBBHHII", w % 256, h % 256, 0, 0, 1, 32, len(blob), offset)
        blobs += blob
        offset += len(blob)
    return header + entries + blobs


# ---- main window background --------------------------------------------

# Bitmap 166 is stretched over the main window's client area. Template 102
# is 598 x 356 dialog units in Verdana 8, which at 96 dpi comes to about
# 1.75 x 1.625 pixels per unit: the client area is the bitmap's own size,
# so it is drawn 1:1. Skin buttons are sized from their template rectangles
# by the same factors.
BACKGROUND_SIZE = (1047, 579)
BAND_HEIGHT = 76  # the window is dragged by its top 78 client pixels


def background():
    width, height = BACKGROUND_SIZE
    canvas = Canvas(width, height, BODY)
    draw = canvas.draw
    # Faint waves spreading from the emblem, past the title: discovery by
    # broadcast. Drawn on their own layer so they stay inside the band.
    waves = Image.new("RGB", (width * SS, BAND_HEIGHT * SS), BAND)
    wave_draw = ImageDraw.Draw(waves)
    radii = (470, 530, 595, 665)
    for i, r in enumerate(radii):
        shade = tuple(b + (l - b) * (len(radii) - i) // len(radii) for b, l in zip(BAND, BAND_LINE))
        arc(wave_draw, (42, 38), r, -20, 20, 1.5, shade)
    canvas.colour.paste(waves, (0, 0))
    draw.rectangle(scaled((0, BAND_HEIGHT, width, BAND_HEIGHT + 3)), fill=ACCENT)
    emblem(draw, (20, 16, 64, 60), ACCENT, WHITE)

    rgb, _ = canvas.reduce()
    text = ImageDraw.Draw(rgb)
    text.text((78, 11), "Tessaly", font=font(True, 27), fill=WHITE)
    text.text((80, 46), "Find, configure and upgrade network video devices", font=font(False, 12), fill=MUTED)
    return rgb


def palettised(image, keep):
    """8-bit palette image. The colours in `keep` are held exactly (the
    program paints labels with BODY and expects the bitmap to match); every
    pixel maps to its nearest palette entry, without dithering."""
    base = image.quantize(colors=256 - len(keep), method=Image.Quantize.MEDIANCUT, dither=Image.Dither.NONE)
    flat = base.getpalette()[: 3 * (256 - len(keep))]
    palette = list(keep) + [tuple(flat[i:i + 3]) for i in range(0, len(flat), 3)]
    nearest = {}
    for _, colour in image.getcolors(maxcolors=1 << 24):
        nearest[colour] = min(range(len(palette)),
                              key=lambda i: sum((a - b) ** 2 for a, b in zip(colour, palette[i])))
    out = Image.new("P", image.size)
    out.putdata([nearest[c] for c in image.getdata()])
    out.putpalette([v for colour in palette for v in colour])
    return out


# ---- wait dialog background ---------------------------------------------

WAIT_SIZE = (285, 128)
WAIT_FOOTER_TOP = 86  # the Cancel button sits at about (11, 93) - (91, 116)


def wait_background():
    width, height = WAIT_SIZE
    canvas = Canvas(width, height, WAIT_CARD)
    draw = canvas.draw
    draw.rectangle(scaled((0, WAIT_FOOTER_TOP, width, height)), fill=WAIT_FOOTER)
    draw.rectangle(scaled((0, WAIT_FOOTER_TOP - 1, width, WAIT_FOOTER_TOP)), fill=(226, 232, 240))
    emblem(draw, (18, 30, 52, 64), ACCENT, WHITE)
    # A progress track with a lit segment: the search is under way.
    rounded(draw, (66, 72, 266, 76), 2, (226, 232, 240))
    rounded(draw, (66, 72, 146, 76), 2, ACCENT)
    rgb, _ = canvas.reduce()
    text = ImageDraw.Draw(rgb)
    text.text((66, 32), "Searching for devices\u2026", font=font(True, 14), fill=INK)
    text.text((66, 52), "Waiting for devices to answer", font=font(False, 11), fill=INK_SOFT)
    # A hairline frame, as the dialog has no border of its own, and an accent
    # edge on top.
    text.rectangle((0, 0, width - 1, height - 1), outline=LINE)
    text.rectangle((0, 0, width - 1, 2), fill=ACCENT)
    return rgb


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", required=True, help="output directory")
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)

    def path(name):
        return os.path.join(args.out, name)

    palettised(background(), [BODY, BAND, ACCENT, WHITE]).save(path("background.bmp"))
    wait_background().save(path("wait.bmp"))
    with open(path("tessaly.ico"), "wb") as f:
        f.write(ico_bytes([icon_image(s) for s in (16, 32, 48)]))
    for name, image in skin_buttons().items():
        image.save(path(name))


if __name__ == "__main__":
    main()
