#!/usr/bin/python3
"""Makes the project's own embedded artwork, sound cues, word lists and the two stand-in fonts.

Run by the build (see app/CMakeLists.txt) with Debian's python3-pil, python3-numpy and
python3-fonttools:

    generate_project_art.py <output folder> <Inter Bold font file>

Everything is drawn from fixed seeds, so two runs give the same bytes. The studio pictures are
rendered as lit objects (knob bodies, fader caps, a socket ring, a fader slot) on a transparent
background, in dark and light variants; the logo is a white mark with alpha.
"""

import gzip
import io
import math
import os
import struct
import sys
import wave

import numpy as np
from PIL import Image, ImageDraw, ImageFilter, ImageFont

SUPERSAMPLE = 3


# ------------------------------------------------------------------------------------------------
# Small drawing kit: coordinate grids, soft-edged shapes, lighting and compositing in numpy.

def grid(width, height):
    """Pixel-centre coordinates, normalised so that the shorter side spans -1..1."""
    scale = min(width, height) / 2.0
    ys, xs = np.mgrid[0:height, 0:width].astype(np.float64)
    return (xs + 0.5 - width / 2.0) / scale, (ys + 0.5 - height / 2.0) / scale, scale


def coverage(signed_distance, scale):
    """Anti-aliased coverage of a shape given its signed distance (negative inside)."""
    return np.clip(0.5 - signed_distance * scale, 0.0, 1.0)


def rounded_rect_distance(x, y, half_w, half_h, radius):
    qx = np.abs(x) - (half_w - radius)
    qy = np.abs(y) - (half_h - radius)
    outside = np.hypot(np.maximum(qx, 0), np.maximum(qy, 0))
    inside = np.minimum(np.maximum(qx, qy), 0)
    return outside + inside - radius


def blur(channel, radius):
    image = Image.fromarray(np.clip(channel * 255.0, 0, 255).astype(np.uint8), "L")
    return np.asarray(image.filter(ImageFilter.GaussianBlur(radius)), dtype=np.float64) / 255.0


class Layer:
    """A premultiplied RGBA canvas of floats."""

    def __init__(self, width, height):
        self.rgb = np.zeros((height, width, 3))
        self.alpha = np.zeros((height, width))

    def over(self, colour, alpha):
        colour = np.asarray(colour, dtype=np.float64)
        if colour.ndim == 1:
            colour = np.broadcast_to(colour, self.rgb.shape)
        a = np.clip(alpha, 0, 1)[..., None]
        self.rgb = colour * a + self.rgb * (1 - a)
        self.alpha = a[..., 0] + self.alpha * (1 - a[..., 0])

    def image(self, mode="RGBA"):
        safe_alpha = np.where(self.alpha > 1e-6, self.alpha, 1.0)[..., None]
        straight = np.clip(self.rgb / safe_alpha, 0, 1) if mode == "RGBA" else np.clip(self.rgb, 0, 1)
        rgb = (straight * 255.0 + 0.5).astype(np.uint8)
        if mode == "RGB":
            return Image.fromarray(rgb, "RGB")
        a = (np.clip(self.alpha, 0, 1) * 255.0 + 0.5).astype(np.uint8)
        return Image.fromarray(np.dstack([rgb, a]), "RGBA")


def mix(a, b, t):
    a = np.asarray(a, dtype=np.float64)
    b = np.asarray(b, dtype=np.float64)
    t = np.asarray(t, dtype=np.float64)
    if t.ndim:
        t = t[..., None]
    return a * (1 - t) + b * t


def hex_colour(text):
    return np.array([int(text[i:i + 2], 16) / 255.0 for i in (0, 2, 4)])


def drop_shadow(layer, shape_alpha, scale, offset, softness, strength):
    shifted = np.roll(shape_alpha, (int(offset[1] * scale), int(offset[0] * scale)), axis=(0, 1))
    layer.over((0, 0, 0), blur(shifted, softness * scale) * strength)


# ------------------------------------------------------------------------------------------------
# Studio objects.

KNOB_STYLES = {
    "knob_light": dict(body="e9e7e2", rim="b9b6ae", cap="f6f5f1", ridges=0, brushed=False),
    "knob_dark": dict(body="2b2d31", rim="151618", cap="3a3d42", ridges=0, brushed=False),
    "knob_metal": dict(body="a7abb0", rim="6f7378", cap="c9ccd0", ridges=0, brushed=True),
    "knob2_light": dict(body="dcdad4", rim="9c9a94", cap="efeee9", ridges=36, brushed=False),
    "knob2_dark": dict(body="232427", rim="0e0f10", cap="303236", ridges=36, brushed=False),
}


# Where the painters place the studio pictures (the numbers the art is laid out for):
#  - knob caps and the socket are stretched into a square of side 3.2 B around the knob centre, B being
#    the knob body radius; the painter draws its own pointer and rings over them, out to 1.05 B, and
#    its value arc just outside. In grid units (the square spans -1..1) B is 1 / 1.6.
#  - fader caps are stretched into a box of D x 1.5 D with D = 2.5858586 cap widths (a 99-pixel cap in
#    a 256-pixel picture), the cap being 1.35 cap widths high.
#  - the slot overlay is cut as a nine-patch with 54-pixel borders, at 24 picture pixels per half slot
#    width, reaching 24 pixels beyond the slot: wider than 96 and taller than 108 pixels, with the
#    groove from 24 pixels inside every edge and rounded ends of radius 24.
KNOB_BODY_RADIUS = 1.0 / 1.6
FADER_CAP_HALF_WIDTH = 1.0 / 2.5858586
FADER_CAP_HALF_HEIGHT = 1.35 / 2.5858586
SLOT_MARGIN_PX = 24
SLOT_WIDTH_PX = 120
SLOT_HEIGHT_PX = 464


def knob(style, size=512):
    """A knob cap without a pointer: the painter draws the pointer at the value's angle."""
    x, y, scale = grid(size, size)
    r = np.hypot(x, y)
    angle = np.arctan2(y, x)
    layer = Layer(size, size)

    body_radius = KNOB_BODY_RADIUS * 0.98
    body = coverage(r - body_radius, scale)
    if style["ridges"]:
        # A knurled skirt: the outline waves with the ridges.
        skirt = body_radius - 0.008 + 0.008 * np.cos(angle * style["ridges"])
        body = coverage(r - skirt, scale)
    drop_shadow(layer, body, scale, (0.02, 0.045), 0.04, 0.55)

    # The skirt, lit from the upper left: a vertical gradient with a soft rim.
    light = np.clip(0.5 - 0.5 * (x * 0.45 + y * 0.9) / body_radius, 0, 1)
    side = mix(hex_colour(style["rim"]), hex_colour(style["body"]), light)
    if style["ridges"]:
        ridge = 0.5 + 0.5 * np.cos(angle * style["ridges"])
        side = side * (0.82 + 0.18 * ridge)[..., None]
    layer.over(side, body)

    # The cap: a smaller disc with its own radial shading and a specular spot.
    cap_radius = body_radius * 0.8
    cap = coverage(r - cap_radius, scale)
    cap_colour = hex_colour(style["cap"])
    shade = np.clip(1.0 - 0.35 * np.hypot(x + 0.16, y + 0.19) / cap_radius, 0.55, 1.05)
    cap_rgb = np.clip(cap_colour * shade[..., None], 0, 1)
    if style["brushed"]:
        # Conic reflections of brushed aluminium.
        conic = 0.5 + 0.5 * np.cos(angle * 2 + 0.7)
        rng = np.random.default_rng(11)
        rings = blur(rng.random((size, size)), 0.6) - 0.5
        cap_rgb = np.clip(cap_rgb * (0.82 + 0.3 * conic)[..., None] + rings[..., None] * 0.06, 0, 1)
    layer.over(cap_rgb, cap)

    # Bevel between skirt and cap.
    bevel = np.exp(-((r - cap_radius) * scale / 2.5) ** 2)
    layer.over((1, 1, 1), bevel * np.clip(-(x + y) / body_radius * 0.6, 0, 1) * 0.55)
    layer.over((0, 0, 0), bevel * np.clip((x + y) / body_radius * 0.6, 0, 1) * 0.45)

    specular = np.exp(-(((x + 0.15) / 0.14) ** 2 + ((y + 0.19) / 0.1) ** 2))
    layer.over((1, 1, 1), specular * cap * 0.45)
    return layer.image()


FADER_STYLES = {
    "fader_light": dict(top="f1f0ec", bottom="bdbab3", groove="8d8a84"),
    "fader_dark": dict(top="45484e", bottom="1b1c1f", groove="0b0b0c"),
}


def fader_cap(style, width=256, height=384):
    """A fader cap with grip ridges; the painter draws the accent-coloured centre line over it."""
    x, y, scale = grid(width, height)
    layer = Layer(width, height)
    half_w, half_h, corner = FADER_CAP_HALF_WIDTH, FADER_CAP_HALF_HEIGHT, 0.08
    shape = coverage(rounded_rect_distance(x, y, half_w, half_h, corner), scale)
    drop_shadow(layer, shape, scale, (0.02, 0.06), 0.05, 0.6)

    t = np.clip((y + half_h) / (2 * half_h), 0, 1)
    body = mix(hex_colour(style["top"]), hex_colour(style["bottom"]), t)
    # Grip ridges across the cap, each lit on its upper edge.
    ridge_phase = (y * 22.0) % 1.0
    ridge_light = np.where(ridge_phase < 0.18, 1.12, np.where(ridge_phase < 0.36, 0.8, 1.0))
    grip = np.abs(y) < half_h * 0.8
    body = body * np.where(grip, ridge_light, 1.0)[..., None]
    # Sides darker than the middle: a rounded cap.
    body = body * (1.0 - 0.25 * np.clip(x / half_w, -1, 1) ** 4)[..., None]
    layer.over(np.clip(body, 0, 1), shape)

    edge = np.exp(-((rounded_rect_distance(x, y, half_w, half_h, corner)) * scale / 2.5) ** 2)
    layer.over((1, 1, 1), edge * np.clip(-y / half_h, 0, 1) * 0.35)
    # A neutral groove where the painter's centre line lies.
    layer.over(hex_colour(style["groove"]), coverage(rounded_rect_distance(x, y, half_w * 0.92, 0.016, 0.015), scale) * 0.8)
    return layer.image()


def socket_ring(size=512):
    """A jack socket around the knob: a knurled nut and a chrome ring, seen between the knob body and
    the value arc (1.0 to 1.17 knob body radii); the knob cap covers the dark middle."""
    x, y, scale = grid(size, size)
    r = np.hypot(x, y)
    angle = np.arctan2(y, x)
    layer = Layer(size, size)
    b = KNOB_BODY_RADIUS

    nut = coverage(r - 1.15 * b, scale)
    drop_shadow(layer, nut, scale, (0.015, 0.035), 0.03, 0.5)
    light = np.clip(0.5 - 0.5 * (x * 0.5 + y * 0.85) / b, 0, 1)
    knurl = 0.88 + 0.12 * np.cos(angle * 72)
    nut_rgb = mix(hex_colour("5d6166"), hex_colour("c3c7cc"), light) * knurl[..., None]
    layer.over(np.clip(nut_rgb, 0, 1), nut)

    ring = coverage(r - 1.08 * b, scale)
    conic = 0.5 + 0.5 * np.cos(angle * 2 - 2.2)
    ring_rgb = mix(hex_colour("7f8489"), hex_colour("f1f3f5"), conic)
    layer.over(ring_rgb, ring)
    layer.over((0.05, 0.05, 0.06), coverage(r - 1.03 * b, scale))
    layer.over((1, 1, 1), np.exp(-((r - 1.03 * b) * scale / 2.0) ** 2) * np.clip(y / b, 0, 1) * 0.5)
    return layer.image()


def slot(width=SLOT_WIDTH_PX, height=SLOT_HEIGHT_PX):
    """The groove a fader cap runs in: a dark channel with rounded ends, a dark rim, a lit lower lip and a
    soft shade around it, laid out for the painter's nine-patch (see the placement notes above)."""
    ys, xs = np.mgrid[0:height, 0:width].astype(np.float64)
    x, y = xs + 0.5 - width / 2.0, ys + 0.5 - height / 2.0
    layer = Layer(width, height)
    half_w, half_h = width / 2.0 - SLOT_MARGIN_PX, height / 2.0 - SLOT_MARGIN_PX
    groove = rounded_rect_distance(x, y, half_w, half_h, SLOT_MARGIN_PX)

    shade = np.clip(1 - groove / SLOT_MARGIN_PX, 0, 1) ** 2 * (groove > 0)
    layer.over((0, 0, 0), shade * 0.22)
    lip = np.exp(-((groove - 1.5) / 1.5) ** 2) * np.clip(0.3 + (x / half_w + y / half_h) * 0.5, 0, 1)
    layer.over((1, 1, 1), lip * 0.45)
    layer.over(hex_colour("2a2c30"), coverage(groove, 1.0))

    # The floor of the channel, darkest under its upper left wall.
    inner = rounded_rect_distance(x, y, half_w - 5, half_h - 5, SLOT_MARGIN_PX - 5)
    depth = np.clip(0.6 + 0.4 * np.clip(-groove / 10.0, 0, 1), 0, 1)
    layer.over(np.broadcast_to(hex_colour("060607"), x.shape + (3,)) * depth[..., None], coverage(inner, 1.0))
    rim = np.exp(-(groove / 1.2) ** 2)
    layer.over((0, 0, 0), rim * 0.5)
    return layer.image()


def surface_matte(size=512):
    rng = np.random.default_rng(5)
    noise = blur(rng.random((size, size)), 1.2) * 0.6 + blur(rng.random((size, size)), 6) * 0.4
    tone = 0.20 + 0.08 * (noise - 0.5)
    layer = Layer(size, size)
    layer.over(np.dstack([tone, tone * 1.01, tone * 1.04]), np.ones((size, size)))
    return layer.image()


def surface_brushed(size=512):
    rng = np.random.default_rng(7)
    streaks = np.repeat(rng.random((size, 1)), size, axis=1)
    streaks = np.asarray(Image.fromarray((streaks * 255).astype(np.uint8)).filter(ImageFilter.BoxBlur(1)),
                         dtype=np.float64) / 255.0
    sheen = 0.5 + 0.5 * np.cos(np.linspace(0, 2 * math.pi, size))[:, None]
    tone = 0.55 + 0.12 * (streaks - 0.5) + 0.12 * sheen
    layer = Layer(size, size)
    layer.over(np.dstack([tone, tone * 1.01, tone * 1.03]), np.ones((size, size)))
    return layer.image()


def emblem_soft(size=384):
    x, y, scale = grid(size, size)
    r = np.hypot(x, y)
    layer = Layer(size, size)
    disc = coverage(r - 0.9, scale)
    layer.over(hex_colour("ffffff"), disc * 0.10)
    ring = np.exp(-((r - 0.72) * scale / 6.0) ** 2)
    layer.over(hex_colour("ffffff"), ring * 0.45)
    mark = quelvora_mark_alpha(x * 1.5, y * 1.5, scale / 1.5)
    layer.over(hex_colour("ffffff"), blur(mark, 2.0) * 0.7)
    return layer.image()


def overlay_module(size=512):
    x, y, scale = grid(size, size)
    layer = Layer(size, size)
    panel = coverage(rounded_rect_distance(x, y, 0.94, 0.94, 0.06), scale)
    layer.over(hex_colour("ffffff"), panel * 0.07)
    edge = np.exp(-(rounded_rect_distance(x, y, 0.94, 0.94, 0.06) * scale / 1.5) ** 2)
    layer.over(hex_colour("ffffff"), edge * 0.35)
    for sx in (-0.82, 0.82):
        for sy in (-0.82, 0.82):
            d = np.hypot(x - sx, y - sy)
            layer.over(hex_colour("9a9ea3"), coverage(d - 0.05, scale))
            layer.over(hex_colour("3a3c40"), coverage(rounded_rect_distance(x - sx, y - sy, 0.04, 0.008, 0.004), scale))
    return layer.image()


def overlay_screen(size=512):
    x, y, scale = grid(size, size)
    layer = Layer(size, size)
    glass = rounded_rect_distance(x, y, 0.9, 0.7, 0.08)
    layer.over(hex_colour("0c1014"), coverage(glass, scale) * 0.5)
    reflection = np.clip(0.4 - (x * 0.4 + y), 0, 1) * coverage(glass, scale)
    layer.over(hex_colour("ffffff"), reflection * 0.18)
    layer.over(hex_colour("ffffff"), np.exp(-(glass * scale / 1.5) ** 2) * 0.3)
    return layer.image()


def overlay_key(width=512, height=256):
    x, y, scale = grid(width, height)
    layer = Layer(width, height)
    key = rounded_rect_distance(x, y, 1.8, 0.8, 0.18)
    drop_shadow(layer, coverage(key, scale), scale, (0.0, 0.06), 0.06, 0.5)
    t = np.clip((y + 0.8) / 1.6, 0, 1)
    layer.over(mix(hex_colour("f4f4f2"), hex_colour("c9c8c4"), t), coverage(key, scale))
    layer.over((1, 1, 1), np.exp(-(key * scale / 2.0) ** 2) * np.clip(-y, 0, 1) * 0.5)
    return layer.image()


def overlay_tray(size=512):
    x, y, scale = grid(size, size)
    layer = Layer(size, size)
    outer = rounded_rect_distance(x, y, 0.92, 0.92, 0.12)
    inner = rounded_rect_distance(x, y, 0.80, 0.80, 0.08)
    layer.over(hex_colour("1e2024"), coverage(outer, scale) * 0.55)
    layer.over(hex_colour("000000"), coverage(inner, scale) * 0.35)
    layer.over(hex_colour("ffffff"), np.exp(-(inner * scale / 1.5) ** 2) * np.clip(y, 0, 1) * 0.4)
    return layer.image()


# ------------------------------------------------------------------------------------------------
# The logo mark: a ring with a tail (the letter Q) around three level bars.

def quelvora_mark_alpha(x, y, scale):
    r = np.hypot(x, y)
    ring = coverage(np.abs(r - 0.62) - 0.11, scale)
    tail = coverage(rounded_rect_distance((x - y) / math.sqrt(2) - 0.0, (x + y) / math.sqrt(2) - 0.78, 0.09, 0.22, 0.09),
                    scale)
    bars = np.zeros_like(x)
    for offset, height in ((-0.22, 0.18), (0.0, 0.32), (0.22, 0.24)):
        bars = np.maximum(bars, coverage(rounded_rect_distance(x - offset, y - (0.18 - height) * 0.5, 0.07, height, 0.05),
                                         scale))
    return np.maximum(np.maximum(ring, tail), bars)


def logo(width=1226, height=1048):
    x, y, scale = grid(width, height)
    layer = Layer(width, height)
    mark = quelvora_mark_alpha(x / 0.92, y / 0.92, scale * 0.92)
    layer.over(hex_colour("000000"), blur(mark, 10) * 0.25)
    layer.over(hex_colour("ffffff"), mark)
    return layer.image()


def wordmark(font_path, width=1091, height=454):
    image = Image.new("RGBA", (width * SUPERSAMPLE, height * SUPERSAMPLE), (255, 255, 255, 0))
    draw = ImageDraw.Draw(image)
    font = ImageFont.truetype(font_path, 165 * SUPERSAMPLE)
    text = "QUELVORA"
    box = draw.textbbox((0, 0), text, font=font)
    origin = ((image.width - (box[2] - box[0])) // 2 - box[0], (image.height - (box[3] - box[1])) // 2 - box[1])
    draw.text(origin, text, font=font, fill=(255, 255, 255, 255))
    return image.resize((width, height), Image.LANCZOS)


def splash(font_path, logo_image, width=1672, height=941):
    x, y, scale = grid(width, height)
    layer = Layer(width, height)
    base = mix(hex_colour("0b0e14"), hex_colour("161b26"), np.clip((y + 1) / 2, 0, 1))
    layer.over(base, np.ones_like(x))
    for cx, cy, colour, spread in ((-1.1, -0.6, "2f6fd6", 0.9), (1.2, 0.5, "8a3fd1", 1.0), (0.1, 0.9, "16a3a8", 0.7)):
        glow = np.exp(-((x - cx) ** 2 + (y - cy) ** 2) / spread ** 2)
        layer.over(hex_colour(colour), glow * 0.35)
    image = layer.image("RGB").convert("RGBA")
    mark = logo_image.resize((300, 256), Image.LANCZOS)
    image.alpha_composite(mark, ((width - mark.width) // 2, 200))
    draw = ImageDraw.Draw(image)
    font = ImageFont.truetype(font_path, 96)
    box = draw.textbbox((0, 0), "QUELVORA", font=font)
    draw.text(((width - (box[2] - box[0])) // 2 - box[0], 520), "QUELVORA", font=font, fill=(255, 255, 255, 255))
    return image.convert("RGB")


# ------------------------------------------------------------------------------------------------
# Sound cues: short bell-like chimes, 16-bit stereo PCM at 48 kHz.

def chime(seconds, notes):
    rate = 48000
    frames = int(round(seconds * rate))
    t = np.arange(frames) / rate
    left = np.zeros(frames)
    right = np.zeros(frames)
    for start, frequency, pan in notes:
        local = np.clip(t - start, 0, None)
        active = t >= start
        envelope = np.where(active, (1 - np.exp(-local * 400)) * np.exp(-local * 5.5), 0)
        tone = np.sin(2 * math.pi * frequency * local) + 0.35 * np.sin(2 * math.pi * frequency * 2.01 * local) \
            + 0.12 * np.sin(2 * math.pi * frequency * 3.02 * local)
        left += tone * envelope * (1 - pan)
        right += tone * envelope * pan
    fade = np.minimum(1, (frames - np.arange(frames)) / (0.03 * rate))
    peak = max(np.abs(left).max(), np.abs(right).max())
    stereo = np.stack([left, right], axis=1) * fade[:, None] * (0.6 / peak)
    pcm = (stereo * 32767).astype("<i2")
    buffer = io.BytesIO()
    with wave.open(buffer, "wb") as out:
        out.setnchannels(2)
        out.setsampwidth(2)
        out.setframerate(rate)
        out.writeframes(pcm.tobytes())
    return buffer.getvalue()


# ------------------------------------------------------------------------------------------------
# Rhyme word lists, made from syllables whose spelling and ARPAbet sounds are known.

ENGLISH_ONSETS = [("", []), ("b", ["B"]), ("d", ["D"]), ("f", ["F"]), ("g", ["G"]), ("k", ["K"]), ("l", ["L"]),
                  ("m", ["M"]), ("n", ["N"]), ("p", ["P"]), ("r", ["R"]), ("s", ["S"]), ("t", ["T"]), ("v", ["V"]),
                  ("w", ["W"]), ("z", ["Z"]), ("sh", ["SH"]), ("ch", ["CH"]), ("th", ["TH"]), ("br", ["B", "R"]),
                  ("cl", ["K", "L"]), ("dr", ["D", "R"]), ("fl", ["F", "L"]), ("gr", ["G", "R"]), ("pl", ["P", "L"]),
                  ("st", ["S", "T"]), ("tr", ["T", "R"])]
ENGLISH_VOWELS = [("a", "AE"), ("e", "EH"), ("i", "IH"), ("o", "AA"), ("u", "AH"), ("ee", "IY"), ("oo", "UW"),
                  ("ay", "EY"), ("ow", "AW"), ("oy", "OY")]
ENGLISH_CODAS = [("", []), ("ck", ["K"]), ("d", ["D"]), ("g", ["G"]), ("l", ["L"]), ("m", ["M"]), ("n", ["N"]),
                 ("p", ["P"]), ("t", ["T"]), ("st", ["S", "T"]), ("nd", ["N", "D"]), ("ng", ["NG"]), ("sh", ["SH"])]

TURKISH_ONSETS = ["", "b", "c", "ç", "d", "f", "g", "h", "k", "l", "m", "n", "p", "r", "s", "ş", "t", "v", "y", "z"]
TURKISH_VOWELS = ["a", "e", "ı", "i", "o", "ö", "u", "ü"]
TURKISH_CODAS = ["", "k", "l", "m", "n", "r", "s", "ş", "t", "z"]
TURKISH_TAGS = ["", "i", "f", "s", "z"]


def english_rows(count):
    rng = np.random.default_rng(29)
    rows = {"aback": ("aback", 2, 3, "AE K")}
    while len(rows) < count:
        syllables = int(rng.choice([1, 2, 2, 3, 3, 4]))
        spelling, phonemes, vowel_positions = "", [], []
        for _ in range(syllables):
            onset = ENGLISH_ONSETS[rng.integers(len(ENGLISH_ONSETS))]
            vowel = ENGLISH_VOWELS[rng.integers(len(ENGLISH_VOWELS))]
            coda = ENGLISH_CODAS[rng.integers(len(ENGLISH_CODAS))]
            spelling += onset[0] + vowel[0] + coda[0]
            phonemes += onset[1]
            vowel_positions.append(len(phonemes))
            phonemes += [vowel[1]] + coda[1]
        stressed = vowel_positions[-1] if syllables == 1 else vowel_positions[int(rng.integers(len(vowel_positions)))]
        if spelling not in rows:
            rows[spelling] = (spelling, syllables, stressed + 1, " ".join(phonemes[stressed:]))
    return sorted(rows.values())


def turkish_rows(count):
    rng = np.random.default_rng(31)
    rows = {}
    while len(rows) < count:
        word = "".join(TURKISH_ONSETS[rng.integers(len(TURKISH_ONSETS))] + TURKISH_VOWELS[rng.integers(len(TURKISH_VOWELS))]
                       + TURKISH_CODAS[rng.integers(len(TURKISH_CODAS))] for _ in range(int(rng.choice([1, 2, 2, 3]))))
        rows.setdefault(word, TURKISH_TAGS[rng.integers(len(TURKISH_TAGS))])
    return sorted(rows.items())


def gzip_tsv(rows):
    text = "".join("\t".join(str(column) for column in row) + "\n" for row in rows).encode("utf-8")
    buffer = io.BytesIO()
    with gzip.GzipFile(filename="", mode="wb", fileobj=buffer, mtime=0, compresslevel=9) as out:
        out.write(text)
    return buffer.getvalue()


# ------------------------------------------------------------------------------------------------
# Stand-in fonts: a seven-segment digit face (TrueType outlines) and a few music-notation glyphs
# (CFF outlines), so that both files are real fonts of their kind.

SEGMENTS = {  # a, b, c, d, e, f, g as in a seven-segment display
    "0": "abcdef", "1": "bc", "2": "abdeg", "3": "abcdg", "4": "bcfg", "5": "acdfg", "6": "acdefg",
    "7": "abc", "8": "abcdefg", "9": "abcdfg", "-": "g",
}


def segment_boxes(code):
    w, h, t = 440, 700, 70
    boxes = {
        "a": (t, h - t, w - t, h), "g": (t, h // 2 - t // 2, w - t, h // 2 + t // 2), "d": (t, 0, w - t, t),
        "f": (0, h // 2 + t // 2, t, h - t), "b": (w - t, h // 2 + t // 2, w, h - t),
        "e": (0, t, t, h // 2 - t // 2), "c": (w - t, t, w, h // 2 - t // 2),
    }
    return [boxes[s] for s in SEGMENTS.get(code, "")]


def draw_boxes(pen, boxes, offset=60):
    for x0, y0, x1, y1 in boxes:
        pen.moveTo((x0 + offset, y0))
        pen.lineTo((x0 + offset, y1))
        pen.lineTo((x1 + offset, y1))
        pen.lineTo((x1 + offset, y0))
        pen.closePath()


def finished_font(fb, family, ascent, descent):
    """The tables every font needs beside its outlines, and the font file's bytes."""
    fb.setupHorizontalHeader(ascent=ascent, descent=-descent)
    fb.setupNameTable({"familyName": family, "styleName": "Regular"})
    fb.setupOS2(sTypoAscender=ascent, sTypoDescender=-descent, usWinAscent=ascent, usWinDescent=descent)
    fb.setupPost()
    out = io.BytesIO()
    fb.save(out)
    return out.getvalue()


def digit_font():
    from fontTools.fontBuilder import FontBuilder
    from fontTools.pens.ttGlyphPen import TTGlyphPen

    names = [".notdef", "space", "period", "colon"] + ["digit" + str(i) for i in range(10)] + ["minus"]
    fb = FontBuilder(1000, isTTF=True)
    fb.setupGlyphOrder(names)
    cmap = {ord(" "): "space", ord("."): "period", ord(":"): "colon", ord("-"): "minus"}
    cmap.update({ord(str(i)): "digit" + str(i) for i in range(10)})
    fb.setupCharacterMap(cmap)
    glyphs = {}
    for name in names:
        pen = TTGlyphPen(None)
        if name == ".notdef":
            draw_boxes(pen, [(0, 0, 440, 700)])
        elif name == "period":
            draw_boxes(pen, [(185, 0, 255, 70)])
        elif name == "colon":
            draw_boxes(pen, [(185, 180, 255, 250), (185, 450, 255, 520)])
        elif name.startswith("digit"):
            draw_boxes(pen, segment_boxes(name[5:]))
        elif name == "minus":
            draw_boxes(pen, segment_boxes("-"))
        glyphs[name] = pen.glyph()
    fb.setupGlyf(glyphs)
    fb.setupHorizontalMetrics({name: (560, 60) for name in names})
    return finished_font(fb, "DigitTech7", 800, 200)


def notation_font():
    from fontTools.fontBuilder import FontBuilder
    from fontTools.pens.t2CharStringPen import T2CharStringPen

    def ellipse(pen, cx, cy, rx, ry, clockwise=False):
        # Four cubic quarter arcs; a hole is drawn the other way round.
        k = 0.5523
        arcs = [((cx + rx, cy + k * ry), (cx + k * rx, cy + ry), (cx, cy + ry)),
                ((cx - k * rx, cy + ry), (cx - rx, cy + k * ry), (cx - rx, cy)),
                ((cx - rx, cy - k * ry), (cx - k * rx, cy - ry), (cx, cy - ry)),
                ((cx + k * rx, cy - ry), (cx + rx, cy - k * ry), (cx + rx, cy))]
        pen.moveTo((cx + rx, cy))
        if clockwise:
            starts = [(cx + rx, cy)] + [arc[2] for arc in arcs[:-1]]
            for arc, begin in reversed(list(zip(arcs, starts))):
                pen.curveTo(arc[1], arc[0], begin)
        else:
            for arc in arcs:
                pen.curveTo(*arc)
        pen.closePath()

    names = [".notdef", "space", "noteheadBlack", "noteheadWhole", "stem", "staff5Lines"]
    glyphs = {}
    for name in names:
        pen = T2CharStringPen(300, None)
        if name == "noteheadBlack":
            ellipse(pen, 150, 0, 150, 105)
        elif name == "noteheadWhole":
            ellipse(pen, 200, 0, 200, 125)
            ellipse(pen, 200, 0, 90, 100, clockwise=True)
        elif name == "stem":
            draw_boxes(pen, [(0, 0, 30, 875)], offset=0)
        elif name == "staff5Lines":
            draw_boxes(pen, [(0, i * 250 - 13, 1000, i * 250 + 13) for i in range(5)], offset=0)
        elif name == ".notdef":
            draw_boxes(pen, [(0, 0, 400, 700)], offset=0)
        glyphs[name] = pen.getCharString()
    fb = FontBuilder(1000, isTTF=False)
    fb.setupGlyphOrder(names)
    fb.setupCharacterMap({0x20: "space", 0xE0A4: "noteheadBlack", 0xE0A2: "noteheadWhole", 0xE210: "stem",
                          0xE014: "staff5Lines"})
    fb.setupCFF("QuelvoraNotation-Regular", {"FullName": "Quelvora Notation"}, glyphs, {})
    fb.setupHorizontalMetrics({name: (1000 if name == "staff5Lines" else 400, 0) for name in names})
    return finished_font(fb, "Quelvora Notation", 1000, 500)


# ------------------------------------------------------------------------------------------------

def save_png(image, path):
    image.save(path, "PNG", optimize=True)


def write_bytes(data, path):
    with open(path, "wb") as out:
        out.write(data)


def main():
    if len(sys.argv) != 3:
        sys.stderr.write("usage: generate_project_art.py <output folder> <Inter Bold font file>\n")
        return 2
    out_dir, font_path = sys.argv[1], sys.argv[2]
    os.makedirs(out_dir, exist_ok=True)

    def path(name):
        return os.path.join(out_dir, name)

    logo_image = logo()
    save_png(splash(font_path, logo_image), path("QuelvoraDAW-splash-png.png"))
    save_png(logo_image, path("BEYAZa2.png"))
    save_png(wordmark(font_path), path("BEYAZz.png"))
    write_bytes(digit_font(), path("DigitTech7-Regular.ttf"))
    write_bytes(notation_font(), path("Bravura.otf"))
    for name, style in KNOB_STYLES.items():
        save_png(knob(style), path(name + ".png"))
    for name, style in FADER_STYLES.items():
        save_png(fader_cap(style), path(name + ".png"))
    save_png(surface_matte(), path("surface_matte.png"))
    save_png(surface_brushed(), path("surface_brushed.png"))
    save_png(emblem_soft(), path("emblem_soft.png"))
    save_png(overlay_module(), path("overlay_module.png"))
    save_png(overlay_screen(), path("overlay_screen.png"))
    save_png(overlay_key(), path("overlay_key.png"))
    save_png(socket_ring(), path("overlay_socket.png"))
    save_png(slot(), path("overlay_slot.png"))
    save_png(overlay_tray(), path("overlay_tray.png"))
    write_bytes(chime(1.15, [(0.0, 523.25, 0.35), (0.12, 783.99, 0.65), (0.24, 1046.5, 0.5)]),
                path("quelvora_project_open.wav"))
    write_bytes(chime(0.85, [(0.0, 880.0, 0.4), (0.1, 1318.5, 0.6)]), path("quelvora_render_complete.wav"))
    write_bytes(gzip_tsv(english_rows(45904)), path("rhyme_en.tsv.gz"))
    write_bytes(gzip_tsv(turkish_rows(26316)), path("rhyme_tr.tsv.gz"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
