#!/usr/bin/env python3
"""Designs the colours of the built-in themes that the catalogue does not take from elsewhere, and writes
the two tables the build turns into the catalogue's code:

    theme/palette_themes.tsv   the themes built from thirteen colours and seven extras
    theme/fixed_themes.tsv     the "collection" themes 127-183, given slot by slot

Run it by hand after changing a design below:

    theme/design_themes.py [build/theme-table.tsv]

The optional argument is the table that `quelvora-theme-contact-sheet --tsv` writes; with it the
script also keeps every design apart from the themes it does not design (the colour rooms, noir,
dark-colour, colourful and default-variation entries), as the catalogue tests require.

The tables are what the build reads, one row per theme with its named colour slots. This script made
the rows of the themes it designs from the design rows below (one per theme, with the idea of its
surfaces and accents) and remakes them when run again, so a colour tuned by hand in a table lasts only
until then; the rows of the themes it does not design are read from the tables and kept as they are.

How a row reads
- `surface`: the OKLCH hue (degrees), chroma and OKLab lightness of the window background. Panels,
  lines, chrome and the darker field colour follow it at fixed lightness steps.
- `accent`: the HSB hue (turns) of the accent, as the key's colour word promises, and its OKLab
  lightness and chroma; `None` for the hue takes the hue of the key's first colour word.
- `hot`, `second`, `third`: HSB hues of the hot colour and of accent2 and accent3.
- `temper`: -1 (cool), 0 or +1 (warm) turns the amber, red and green of the status colours a few
  degrees towards the theme's own temperature, so each theme gets its own status triple.

Every colour is then checked and, where needed, moved in lightness (never in hue) until it meets the
house rules: text at least 7:1 on the background and 4.5:1 on the panels, dim text 4.5:1, the line
1.55:1 against the panel, the accent and the status colours 3:1 against background and panel. Nothing
here is random: two runs write the same bytes.
"""

import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))

# ------------------------------------------------------------------------------------------------
# Colour arithmetic: sRGB, WCAG luminance, OKLab/OKLCH (for designing) and CIELAB (for the distance
# between two themes, CIE76).


def linear(channel):
    c = channel / 255.0
    return c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4


def gamma(value):
    value = min(max(value, 0.0), 1.0)
    return 12.92 * value if value <= 0.0031308 else 1.055 * value ** (1 / 2.4) - 0.055


def luminance(rgb):
    r, g, b = (linear(c) for c in rgb)
    return 0.2126 * r + 0.7152 * g + 0.0722 * b


def contrast(a, b):
    la, lb = luminance(a), luminance(b)
    return (max(la, lb) + 0.05) / (min(la, lb) + 0.05)


def oklab_to_linear(L, a, b):
    l_ = L + 0.3963377774 * a + 0.2158037573 * b
    m_ = L - 0.1055613458 * a - 0.0638541728 * b
    s_ = L - 0.0894841775 * a - 1.2914855480 * b
    l, m, s = l_ ** 3, m_ ** 3, s_ ** 3
    return (4.0767416621 * l - 3.3077115913 * m + 0.2309699292 * s,
            -1.2684380046 * l + 2.6097574011 * m - 0.3413193965 * s,
            -0.0041960863 * l - 0.7034186147 * m + 1.7076147010 * s)


def linear_to_oklab(r, g, b):
    l = 0.4122214708 * r + 0.5363325363 * g + 0.0514459929 * b
    m = 0.2119034982 * r + 0.6806995451 * g + 0.1073969566 * b
    s = 0.0883024619 * r + 0.2817188376 * g + 0.6299787005 * b
    l_, m_, s_ = (math.copysign(abs(v) ** (1 / 3), v) for v in (l, m, s))
    return (0.2104542553 * l_ + 0.7936177850 * m_ - 0.0040720468 * s_,
            1.9779984951 * l_ - 2.4285922050 * m_ + 0.4505937099 * s_,
            0.0259040371 * l_ + 0.7827717662 * m_ - 0.8086757660 * s_)


def in_gamut(L, C, h):
    rgb = oklab_to_linear(L, C * math.cos(math.radians(h)), C * math.sin(math.radians(h)))
    return all(-1e-6 <= v <= 1 + 1e-6 for v in rgb)


def oklch(L, C, h):
    """The sRGB colour of an OKLCH colour, with its chroma reduced until it fits the gamut."""
    L = min(max(L, 0.0), 1.0)
    lo, hi = 0.0, max(C, 0.0)
    if not in_gamut(L, hi, h):
        for _ in range(30):
            mid = (lo + hi) / 2
            if in_gamut(L, mid, h):
                lo = mid
            else:
                hi = mid
        C = lo
    rgb = oklab_to_linear(L, C * math.cos(math.radians(h)), C * math.sin(math.radians(h)))
    return tuple(int(round(gamma(v) * 255)) for v in rgb)


def to_oklch(rgb):
    L, a, b = linear_to_oklab(*(linear(c) for c in rgb))
    return L, math.hypot(a, b), math.degrees(math.atan2(b, a)) % 360


def hsb(rgb):
    """Hue (turns), saturation and brightness as the framework computes them."""
    r, g, b = rgb
    hi, lo = max(rgb), min(rgb)
    brightness = hi / 255.0
    saturation = 0.0 if hi == 0 else (hi - lo) / hi
    if hi == lo:
        return 0.0, saturation, brightness
    d = float(hi - lo)
    if r == hi:
        hue = (g - b) / d
    elif g == hi:
        hue = 2 + (b - r) / d
    else:
        hue = 4 + (r - g) / d
    hue /= 6.0
    return hue % 1.0, saturation, brightness


def cielab(rgb):
    r, g, b = (linear(c) for c in rgb)
    x = (0.4124564 * r + 0.3575761 * g + 0.1804375 * b) / 0.95047
    y = 0.2126729 * r + 0.7151522 * g + 0.0721750 * b
    z = (0.0193339 * r + 0.1191920 * g + 0.9503041 * b) / 1.08883

    def f(t):
        return t ** (1 / 3) if t > 216 / 24389 else (24389 / 27 * t + 16) / 116

    fx, fy, fz = f(x), f(y), f(z)
    return 116 * fy - 16, 500 * (fx - fy), 200 * (fy - fz)


def delta_e(a, b):
    return math.dist(cielab(a), cielab(b))


def hue_distance(a, b):
    d = abs(a - b) % 1.0
    return min(d, 1.0 - d)


def oklch_hue_of(turns):
    """The OKLCH hue whose vivid colours have the given HSB hue."""
    best, best_distance = 0.0, 2.0
    for step in range(1440):
        h = step / 4.0
        distance = hue_distance(hsb(oklch(0.7, 0.12, h))[0], turns)
        if distance < best_distance:
            best, best_distance = h, distance
    return best


_hue_cache = {}


def hued(turns, L, C):
    """A colour of the given HSB hue at about the given OKLab lightness and chroma."""
    key = round(turns % 1.0, 4)
    if key not in _hue_cache:
        _hue_cache[key] = oklch_hue_of(key)
    h = _hue_cache[key]
    best = oklch(L, C, h)
    # Gamut clipping can drift the HSB hue a little; search the OKLCH hue nearby for the exact one.
    for offset in [d / 2.0 for d in range(-24, 25)]:
        candidate = oklch(L, C, h + offset)
        if hue_distance(hsb(candidate)[0], turns) < hue_distance(hsb(best)[0], turns):
            best = candidate
    return best


def argb(rgb):
    return "0xff%02x%02x%02x" % rgb


def parse(text):
    value = int(text, 16)
    return (value >> 16) & 255, (value >> 8) & 255, value & 255


# ------------------------------------------------------------------------------------------------
# Meeting the rules by moving lightness.

def reach(colour_at, start, step, ok, limit=60):
    """colour_at(L) for the first L from start, moving by step, that satisfies ok."""
    L = start
    for _ in range(limit):
        colour = colour_at(L)
        if ok(colour):
            return colour
        L += step
    return colour_at(L)


def status_colours(bg, panel, light, temper, accent_turns, surface_hue, surface_lightness):
    """Warning (amber), error (red) and success (green or teal), tuned to the theme: a warm theme gets a
    golden amber and an orange-leaning red, a cool one a deeper amber and a crimson red, and the
    lightness follows the background's."""
    warmth = min(max(temper + 0.6 * math.cos(math.radians(surface_hue - 60.0)), -1.2), 1.4)
    # A green accent would swallow a green success colour: such themes get a teal one, and the
    # others a green that leans towards the theme's temperature.
    green_accent = 0.22 <= accent_turns <= 0.42
    success_hue = 180.0 + 4.0 * warmth if green_accent else 148.0 - 5.0 * warmth
    depth = surface_lightness - (0.93 if light else 0.2)
    targets = ((76.0 + 4.0 * warmth, 0.16, (0.52 if light else 0.81) + 0.3 * depth),
               (24.0 + 4.0 * warmth, 0.20, (0.53 if light else 0.67) + 0.3 * depth),
               (success_hue, 0.14, (0.53 if light else 0.78) + 0.3 * depth))
    # The HSB windows the catalogue rules promise for each colour.
    windows = (lambda c: 0.075 <= hsb(c)[0] <= 0.155 and hsb(c)[1] > 0.55,
               lambda c: hue_distance(hsb(c)[0], 0.98) <= 0.045 and hsb(c)[1] > 0.55,
               lambda c: 0.26 <= hsb(c)[0] <= 0.54 and hsb(c)[1] > 0.35)
    out = []
    for (h, C, L), window in zip(targets, windows):
        readable = (lambda c: contrast(c, bg) >= 3.15 and contrast(c, panel) >= 3.15 and window(c))
        out.append(reach(lambda l: oklch(l, C, h), L, -0.01 if light else 0.01, readable))
    return out


def word_turns(key):
    for word in key.split("-"):
        if word in COLOUR_WORDS:
            return COLOUR_WORDS[word]
    return None


# The accent hue (HSB turns) that a colour word in a key promises; the first such word of a key counts.
COLOUR_WORDS = {
    "red": 0.99, "crimson": 0.975, "ruby": 0.955, "burgundy": 0.965, "rose": 0.935, "pink": 0.92,
    "orchid": 0.83, "plum": 0.83, "violet": 0.76, "purple": 0.77, "amethyst": 0.77, "ultraviolet": 0.77,
    "iris": 0.73, "navy": 0.61, "cobalt": 0.62, "sapphire": 0.61, "blue": 0.6, "azure": 0.57, "ocean": 0.57,
    "ice": 0.54, "cyan": 0.52, "lagoon": 0.5, "petrol": 0.5, "teal": 0.48, "jade": 0.44, "mint": 0.44,
    "emerald": 0.39, "green": 0.37, "pine": 0.36, "forest": 0.35, "lime": 0.235, "olive": 0.18,
    "yellow": 0.14, "sunshine": 0.14, "gold": 0.12, "golden": 0.12, "amber": 0.095, "espresso": 0.08,
    "orange": 0.07, "cocoa": 0.07, "brown": 0.07, "copper": 0.055, "ember": 0.035, "coral": 0.015,
}
GREY_WORDS = {"silver", "slate", "graphite", "platinum", "pearl", "mono", "charcoal", "carbon", "gunmetal",
              "obsidian", "oled"}
BLACK_WORDS = {"black", "noir", "night", "midnight", "obsidian", "oled", "void", "ink"}


def surface_rules(key, light):
    words = set(key.split("-"))
    grey = bool(words & GREY_WORDS)
    black = bool(words & BLACK_WORDS) and not light
    return grey, black


def background(key, light, L, C, h):
    """The background, held to the grey and near-black promises of the key's words."""
    grey, black = surface_rules(key, light)
    for _ in range(80):
        colour = oklch(L, C, h)
        _, saturation, brightness = hsb(colour)
        if grey and saturation > 0.22:
            C *= 0.85
            continue
        if black and brightness > 0.125:
            L -= 0.005
            continue
        if light and brightness <= 0.62:
            L += 0.005
            continue
        return colour, L, C
    return colour, L, C


# ------------------------------------------------------------------------------------------------
# The thirteen colours and seven extras of a palette theme.

def palette_theme(row):
    key, light = row["key"], row["light"]
    sh, sc, sl = row["surface"]
    accent_turns = row["accent"][0] if row["accent"][0] is not None else word_turns(key)
    al, ac = row["accent"][1] + row.get("accent_shift", 0.0), row["accent"][2] * row.get("accent_chroma", 1.0)
    lift = row.get("panel_lift", 0.0)
    temper = row.get("temper", 0)
    bg, sl, sc = background(key, light, sl, sc, sh)

    if light:
        panel = oklch(min(sl + 0.045 + lift, 0.99), sc * 0.55, sh)
        panel_alt = oklch(sl - 0.05, sc * 1.15, sh)
        chrome = oklch(sl - 0.028, sc * 1.05, sh)
        field = oklch(sl - 0.10, sc * 1.25, sh)
        line = reach(lambda l: oklch(l, sc * 1.6 + 0.006, sh), sl - 0.16, -0.01,
                     lambda c: contrast(c, panel) >= 1.7)
        text = reach(lambda l: oklch(l, min(sc * 1.2, 0.03), sh), 0.25, -0.01,
                     lambda c: contrast(c, bg) >= 7.4 and contrast(c, panel_alt) >= 4.8)
        dim = reach(lambda l: oklch(l, sc * 1.4 + 0.01, sh), 0.50, -0.01,
                    lambda c: contrast(c, bg) >= 4.7 and contrast(c, panel) >= 4.7 and hsb(c)[2] < 0.5)
        accent = reach(lambda l: hued(accent_turns, l, ac), al, -0.01,
                       lambda c: contrast(c, bg) >= 3.2 and contrast(c, panel) >= 3.0)
        accent_l = to_oklch(accent)[0]
        accent_soft = hued(accent_turns, min(accent_l + 0.27, 0.86), ac * 0.45)
        glow = hued(accent_turns, min(accent_l + 0.10, 0.80), ac * 0.85)
        hot = hued(row["hot"], 0.55, 0.17)
        accent2 = hued(row["second"], 0.52, 0.12)
        accent3 = hued(row["third"], 0.54, 0.13)
        light_accent = hued(row["third"], 0.50, 0.12)
    else:
        panel = oklch(sl + 0.045 + lift, sc * 1.1, sh)
        panel_alt = oklch(sl + 0.088 + lift, sc * 1.15, sh)
        chrome = oklch(sl + 0.022, sc, sh)
        field = oklch(sl + 0.13, sc * 1.3, sh)
        line = reach(lambda l: oklch(l, sc * 1.5 + 0.01, sh), sl + 0.17, 0.01,
                     lambda c: contrast(c, panel) >= 1.75)
        text = reach(lambda l: oklch(l, min(sc * 0.5, 0.012), sh), 0.95, 0.005,
                     lambda c: contrast(c, bg) >= 7.4 and contrast(c, panel_alt) >= 4.8)
        dim = reach(lambda l: oklch(l, sc * 0.8 + 0.01, sh), 0.72, 0.01,
                    lambda c: contrast(c, bg) >= 4.7 and contrast(c, panel) >= 4.7 and hsb(c)[2] > 0.5)
        accent = reach(lambda l: hued(accent_turns, l, ac), al, 0.01,
                       lambda c: contrast(c, bg) >= 3.3 and contrast(c, panel) >= 3.0)
        accent_l = to_oklch(accent)[0]
        accent_soft = hued(accent_turns, max(accent_l * 0.56, 0.30), ac * 0.62)
        glow = hued(accent_turns, min(accent_l + 0.09, 0.93), ac * 0.9)
        hot = hued(row["hot"], 0.70, 0.19)
        accent2 = hued(row["second"], 0.78, 0.14)
        accent3 = hued(row["third"], 0.82, 0.13)
        light_accent = glow

    warning, error, success = status_colours(bg, panel, light, temper, accent_turns, sh, sl)
    colours = dict(bg=bg, panel=panel, panelAlt=panel_alt, line=line, accent=accent, accentSoft=accent_soft,
                   text=text, dim=dim, hot=hot, glow=glow, chrome=chrome, accent2=accent2, accent3=accent3,
                   extra0=accent2, extra1=hot, warning=warning, error=error, success=success, extra5=field,
                   extra6=light_accent)
    return colours


# ------------------------------------------------------------------------------------------------
# The sixteen given colours of a collection theme.

def collection_theme(row):
    key = row["key"]
    sh, sc, sl = row["surface"]
    accent_turns = row["accent"][0] if row["accent"][0] is not None else word_turns(key)
    al, ac = row["accent"][1] + row.get("accent_shift", 0.0), row["accent"][2] * row.get("accent_chroma", 1.0)
    lift = row.get("panel_lift", 0.0)
    ah = oklch_hue_of(accent_turns)
    vivid = row.get("vivid", False)
    bg, sl, sc = background(key, False, sl, sc, sh)

    # The collection themes share one set of status colours; their surfaces stay dark enough to
    # carry them (the red needs the darkest of the three).
    error = parse("0xffff1744")
    bg = reach(lambda l: background(key, False, l, sc, sh)[0], sl, -0.005,
               lambda c: contrast(error, c) >= 3.15)
    sl = to_oklch(bg)[0]
    panel = reach(lambda l: oklch(l, sc * 1.15, sh), sl + 0.045 + lift, -0.005, lambda c: contrast(error, c) >= 3.1)
    panel_alt = oklch(sl + 0.10, sc * 1.35, sh)
    chrome = oklch(max(sl - 0.03, 0.08), sc * 1.2, sh)
    line_chroma = 0.19 if vivid else 0.11
    line = reach(lambda l: oklch(l, line_chroma, ah), to_oklch(panel)[0] + 0.14, 0.01,
                 lambda c: contrast(c, panel) >= 1.75)
    accent = reach(lambda l: hued(accent_turns, l, ac), al, 0.01,
                   lambda c: contrast(c, bg) >= 3.3 and contrast(c, panel) >= 3.0)
    accent_l = to_oklch(accent)[0]
    text = reach(lambda l: oklch(l, 0.012, sh), 0.965, 0.005,
                 lambda c: contrast(c, bg) >= 7.4 and contrast(c, panel_alt) >= 4.8)
    dim = reach(lambda l: oklch(l, 0.035, sh), 0.76, 0.01,
                lambda c: contrast(c, bg) >= 4.7 and contrast(c, panel) >= 4.7)
    accent_soft = hued(accent_turns, 0.40 if vivid else 0.36, ac * 0.8)
    glow = hued(accent_turns, min(accent_l - 0.04, 0.72), ac * 1.2)
    hot = hued(row["hot"], 0.70, 0.17)
    accent2 = hued(row["second"], 0.77, 0.14 if vivid else 0.11)
    accent3 = hued(accent_turns, 0.86, 0.07)
    backdrop1 = oklch(0.44 if vivid else 0.38, sc * 2.2 + 0.03, sh)
    backdrop2 = hued(row["second"], 0.72 if vivid else 0.62, 0.12)
    backdrop3 = oklch(0.33 if vivid else 0.29, sc * 1.9 + 0.02, sh)
    return dict(bg=bg, panel=panel, panelAlt=panel_alt, line=line, accent=accent, accentSoft=accent_soft,
                text=text, dim=dim, hot=hot, glow=glow, chrome=chrome, accent2=accent2, accent3=accent3,
                backdropAccent1=backdrop1, backdropAccent2=backdrop2, backdropAccent3=backdrop3)


# ------------------------------------------------------------------------------------------------
# The design rows.

def P(id, key, name, light, surface, accent, hot, second, third, temper=0):
    return dict(id=id, key=key, name=name, light=light, surface=surface, accent=accent, hot=hot,
                second=second, third=third, temper=temper)


# Surfaces: (OKLCH hue, chroma, OKLab lightness of the background). Dark backgrounds sit between 0.12
# and 0.30, light ones between 0.88 and 0.96. Accents: (HSB hue or None, lightness, chroma).
PALETTE_DESIGNS = [
    # Signature
    P(1, "black-ice", "QuelVORA Black Ice", False, (225, 0.022, 0.150), (None, 0.86, 0.10), 0.93, 0.47, 0.70, -1),
    P(2, "matrix", "QuelVORA Matrix", False, (150, 0.040, 0.165), (0.36, 0.82, 0.21), 0.19, 0.46, 0.22, 0),
    P(3, "royal-violet", "QuelVORA Royal Violet", False, (300, 0.060, 0.215), (None, 0.72, 0.18), 0.90, 0.12, 0.55, 0),
    P(4, "carbon-amber", "QuelVORA Carbon Amber", False, (60, 0.006, 0.215), (None, 0.78, 0.17), 0.01, 0.55, 0.12, 1),
    P(6, "blood-moon", "QuelVORA Blood Moon", False, (18, 0.050, 0.170), (0.985, 0.64, 0.21), 0.06, 0.08, 0.92, 1),
    P(7, "studio-neutral", "QuelVORA Studio Neutral", False, (250, 0.004, 0.275), (0.58, 0.76, 0.11), 0.98, 0.45, 0.11, 0),
    # Night Studio
    P(8, "midnight-circuit", "QuelVORA Midnight Circuit", False, (268, 0.045, 0.150), (0.50, 0.82, 0.13), 0.87, 0.37, 0.60, -1),
    P(9, "neon-abyss", "QuelVORA Neon Abyss", False, (205, 0.045, 0.135), (0.47, 0.84, 0.16), 0.88, 0.78, 0.58, -1),
    P(10, "deep-space", "QuelVORA Deep Space", False, (285, 0.040, 0.135), (0.63, 0.74, 0.14), 0.80, 0.86, 0.13, -1),
    P(11, "oceanic", "QuelVORA Oceanic", False, (222, 0.048, 0.235), (0.53, 0.80, 0.12), 0.04, 0.43, 0.60, -1),
    P(12, "ultraviolet", "QuelVORA Ultraviolet", False, (292, 0.065, 0.175), (None, 0.70, 0.20), 0.87, 0.52, 0.93, 0),
    P(13, "graphite-cyan", "QuelVORA Graphite Cyan", False, (240, 0.008, 0.255), (None, 0.82, 0.12), 0.96, 0.40, 0.13, 0),
    P(14, "titanium-blue", "QuelVORA Titanium Blue", False, (238, 0.018, 0.300), (None, 0.76, 0.13), 0.04, 0.50, 0.70, -1),
    P(15, "emerald-noir", "QuelVORA Emerald Noir", False, (160, 0.025, 0.140), (None, 0.78, 0.17), 0.97, 0.14, 0.48, 0),
    P(16, "crimson-studio", "QuelVORA Crimson Studio", False, (30, 0.012, 0.235), (None, 0.64, 0.20), 0.06, 0.12, 0.55, 1),
    # Colour Editions
    P(17, "sunset-voltage", "QuelVORA Sunset Voltage", False, (350, 0.045, 0.195), (0.06, 0.74, 0.18), 0.93, 0.14, 0.78, 1),
    P(18, "amethyst-smoke", "QuelVORA Amethyst Smoke", False, (310, 0.022, 0.260), (None, 0.74, 0.15), 0.93, 0.45, 0.13, 0),
    P(19, "cobalt-reactor", "QuelVORA Cobalt Reactor", False, (262, 0.060, 0.190), (None, 0.70, 0.17), 0.08, 0.50, 0.20, -1),
    P(20, "teal-foundry", "QuelVORA Teal Foundry", False, (62, 0.014, 0.205), (None, 0.78, 0.12), 0.05, 0.11, 0.55, 1),
    P(21, "rose-quartz-dark", "QuelVORA Rose Quartz Dark", False, (355, 0.028, 0.250), (None, 0.76, 0.13), 0.02, 0.50, 0.80, 0),
    P(22, "golden-console", "QuelVORA Golden Console", False, (68, 0.022, 0.170), (None, 0.80, 0.15), 0.03, 0.55, 0.08, 1),
    P(23, "infrared", "QuelVORA Infrared", False, (8, 0.055, 0.145), (0.99, 0.66, 0.22), 0.07, 0.92, 0.10, 1),
    P(24, "frostbite-dark", "QuelVORA Frostbite Dark", False, (230, 0.032, 0.280), (0.54, 0.86, 0.09), 0.75, 0.60, 0.48, -1),
    P(25, "analog-night", "QuelVORA Analog Night", False, (55, 0.016, 0.120), (0.08, 0.76, 0.15), 0.99, 0.13, 0.48, 1),
    P(26, "void-mono", "QuelVORA Void Mono", False, (260, 0.002, 0.070), (0.60, 0.93, 0.01), 0.99, 0.50, 0.13, 0),
    # Cyberpunk / Vapor
    P(27, "night-city-2099", "QuelVORA Night City 2099", False, (320, 0.035, 0.120), (0.15, 0.88, 0.17), 0.92, 0.50, 0.85, 0),
    P(28, "vapor-grid", "QuelVORA Vapor Grid", False, (302, 0.070, 0.205), (0.50, 0.82, 0.13), 0.90, 0.80, 0.14, 0),
    P(29, "synthwave-sunset", "QuelVORA Synthwave Sunset", False, (285, 0.075, 0.170), (0.03, 0.72, 0.19), 0.88, 0.12, 0.52, 1),
    P(30, "cyber-sakura", "QuelVORA Cyber Sakura", False, (340, 0.040, 0.175), (0.93, 0.76, 0.15), 0.98, 0.50, 0.80, 0),
    P(31, "laser-arcade", "QuelVORA Laser Arcade", False, (272, 0.050, 0.125), (0.33, 0.84, 0.22), 0.90, 0.15, 0.55, 0),
    P(32, "toxic-chrome", "QuelVORA Toxic Chrome", False, (200, 0.010, 0.265), (0.22, 0.86, 0.20), 0.85, 0.50, 0.15, 0),
    P(33, "hologram-blue", "QuelVORA Hologram Blue", False, (252, 0.065, 0.205), (None, 0.72, 0.16), 0.83, 0.50, 0.15, -1),
    P(34, "digital-orchid", "QuelVORA Digital Orchid", False, (330, 0.055, 0.190), (None, 0.72, 0.18), 0.96, 0.45, 0.14, 0),
    P(35, "miami-afterdark", "QuelVORA Miami Afterdark", False, (232, 0.052, 0.165), (0.90, 0.72, 0.19), 0.08, 0.48, 0.14, 0),
    P(36, "glitch-candy", "QuelVORA Glitch Candy", False, (282, 0.025, 0.225), (0.44, 0.84, 0.14), 0.95, 0.82, 0.15, 0),
    # Black / Monochrome
    P(37, "obsidian-mono", "QuelVORA Obsidian Mono", False, (250, 0.006, 0.100), (0.62, 0.70, 0.03), 0.99, 0.50, 0.12, -1),
    P(38, "carbon-mono", "QuelVORA Carbon Mono", False, (70, 0.004, 0.225), (0.10, 0.70, 0.015), 0.02, 0.45, 0.12, 1),
    P(39, "oled-black", "QuelVORA OLED Black", False, (0, 0.000, 0.000), (0.52, 0.84, 0.13), 0.98, 0.48, 0.13, 0),
    P(40, "gunmetal-mono", "QuelVORA Gunmetal Mono", False, (235, 0.016, 0.300), (0.58, 0.80, 0.03), 0.02, 0.50, 0.12, -1),
    P(41, "ink-studio", "QuelVORA Ink Studio", False, (265, 0.035, 0.120), (0.62, 0.82, 0.07), 0.97, 0.48, 0.13, -1),
    # Colorful Editions
    P(42, "colorful-aurora", "QuelVORA Colorful Aurora", False, (205, 0.040, 0.185), (0.42, 0.82, 0.16), 0.85, 0.75, 0.55, -1),
    P(43, "prism-riot", "QuelVORA Prism Riot", False, (270, 0.010, 0.200), (0.85, 0.70, 0.21), 0.13, 0.50, 0.30, 0),
    P(44, "tropical-neon", "QuelVORA Tropical Neon", False, (190, 0.050, 0.200), (0.05, 0.76, 0.18), 0.93, 0.45, 0.15, 1),
    P(45, "candy-spectrum", "QuelVORA Candy Spectrum", False, (330, 0.045, 0.225), (0.95, 0.74, 0.17), 0.12, 0.50, 0.75, 0),
    P(46, "solar-flare", "QuelVORA Solar Flare", False, (40, 0.042, 0.165), (0.11, 0.82, 0.17), 0.02, 0.55, 0.07, 1),
    P(47, "electric-lagoon", "QuelVORA Electric Lagoon", False, (245, 0.060, 0.175), (None, 0.82, 0.14), 0.92, 0.35, 0.70, -1),
    P(48, "chroma-storm", "QuelVORA Chroma Storm", False, (250, 0.030, 0.255), (0.80, 0.72, 0.17), 0.98, 0.48, 0.14, -1),
    P(49, "lime-circuit", "QuelVORA Lime Circuit", False, (140, 0.022, 0.175), (None, 0.86, 0.19), 0.95, 0.50, 0.12, 0),
    P(50, "ultraviolet-pop", "QuelVORA Ultraviolet Pop", False, (318, 0.030, 0.240), (None, 0.70, 0.19), 0.14, 0.48, 0.93, 0),
    P(51, "coral-pulse", "QuelVORA Coral Pulse", False, (220, 0.040, 0.205), (None, 0.72, 0.16), 0.12, 0.48, 0.85, 1),
    # VIP Black Editions
    P(52, "vip-black-amethyst", "QuelVORA VIP Black Amethyst", False, (305, 0.030, 0.125), (None, 0.70, 0.16), 0.12, 0.50, 0.92, 0),
    P(53, "vip-black-ruby", "QuelVORA VIP Black Ruby", False, (10, 0.030, 0.120), (None, 0.62, 0.20), 0.12, 0.08, 0.83, 1),
    P(54, "vip-black-gold", "QuelVORA VIP Black Gold", False, (75, 0.020, 0.115), (None, 0.82, 0.15), 0.03, 0.60, 0.08, 1),
    P(55, "vip-black-emerald", "QuelVORA VIP Black Emerald", False, (165, 0.025, 0.125), (None, 0.74, 0.16), 0.11, 0.50, 0.14, 0),
    P(56, "vip-black-sapphire", "QuelVORA VIP Black Sapphire", False, (258, 0.035, 0.125), (None, 0.66, 0.17), 0.12, 0.50, 0.90, -1),
    P(57, "vip-black-rose", "QuelVORA VIP Black Rose", False, (355, 0.020, 0.130), (None, 0.74, 0.15), 0.11, 0.46, 0.80, 0),
    P(58, "vip-black-platinum", "QuelVORA VIP Black Platinum", False, (240, 0.004, 0.135), (0.13, 0.86, 0.05), 0.12, 0.50, 0.10, -1),
    P(59, "vip-black-copper", "QuelVORA VIP Black Copper", False, (50, 0.022, 0.120), (None, 0.72, 0.14), 0.95, 0.50, 0.12, 1),
    P(60, "vip-black-pearl", "QuelVORA VIP Black Pearl", False, (330, 0.006, 0.140), (0.90, 0.88, 0.03), 0.12, 0.50, 0.55, 0),
    P(61, "vip-black-teal", "QuelVORA VIP Black Teal", False, (195, 0.028, 0.120), (None, 0.78, 0.12), 0.11, 0.60, 0.92, -1),
    # Light Studio
    P(63, "light-silver", "QuelVORA Light Silver", True, (250, 0.006, 0.925), (0.60, 0.50, 0.08), 0.97, 0.45, 0.75, -1),
    P(64, "light-mist", "QuelVORA Light Mist", True, (215, 0.016, 0.945), (0.50, 0.52, 0.09), 0.95, 0.40, 0.72, -1),
    P(65, "light-sand", "QuelVORA Light Sand", True, (80, 0.030, 0.925), (0.05, 0.52, 0.13), 0.97, 0.45, 0.12, 1),
    # Flat Dark
    P(66, "flat-charcoal", "QuelVORA Flat Charcoal", False, (55, 0.006, 0.245), (0.07, 0.74, 0.16), 0.97, 0.48, 0.13, 1),
    P(67, "flat-graphite", "QuelVORA Flat Graphite", False, (250, 0.006, 0.290), (0.58, 0.74, 0.13), 0.97, 0.40, 0.12, 0),
    P(68, "flat-black", "QuelVORA Flat Black", False, (0, 0.000, 0.110), (0.52, 0.80, 0.12), 0.97, 0.38, 0.12, 0),
    P(69, "flat-slate", "QuelVORA Flat Slate", False, (232, 0.020, 0.320), (0.47, 0.80, 0.11), 0.02, 0.60, 0.13, -1),
    # Light Colour Editions
    P(70, "light-graphite", "QuelVORA Light Graphite", True, (250, 0.005, 0.900), (0.60, 0.42, 0.04), 0.98, 0.45, 0.75, 0),
    P(71, "light-crimson", "QuelVORA Light Crimson", True, (20, 0.012, 0.935), (None, 0.50, 0.19), 0.92, 0.55, 0.12, 1),
    P(72, "light-emerald", "QuelVORA Light Emerald", True, (160, 0.018, 0.935), (None, 0.52, 0.13), 0.95, 0.55, 0.12, 0),
    P(73, "light-violet", "QuelVORA Light Violet", True, (300, 0.018, 0.935), (None, 0.50, 0.16), 0.92, 0.48, 0.12, 0),
    P(74, "light-rose", "QuelVORA Light Rose", True, (0, 0.020, 0.940), (None, 0.52, 0.16), 0.98, 0.50, 0.80, 0),
    P(75, "light-azure", "QuelVORA Light Azure", True, (235, 0.018, 0.945), (None, 0.52, 0.13), 0.97, 0.45, 0.78, -1),
    P(76, "light-cocoa", "QuelVORA Light Cocoa", True, (65, 0.025, 0.915), (None, 0.45, 0.08), 0.98, 0.40, 0.12, 1),
    P(77, "light-orange", "QuelVORA Light Orange", True, (70, 0.035, 0.950), (None, 0.55, 0.17), 0.97, 0.55, 0.75, 1),
    P(78, "light-sunshine", "QuelVORA Light Sunshine", True, (95, 0.045, 0.960), (None, 0.55, 0.12), 0.05, 0.58, 0.70, 1),
    # Anthracite Accent Editions
    P(79, "black-accent-red", "QuelVORA Black Red", False, (20, 0.008, 0.135), (None, 0.64, 0.21), 0.08, 0.55, 0.12, 1),
    P(80, "black-accent-green", "QuelVORA Black Green", False, (150, 0.008, 0.130), (None, 0.78, 0.18), 0.12, 0.50, 0.15, 0),
    P(81, "black-accent-purple", "QuelVORA Black Purple", False, (300, 0.010, 0.135), (None, 0.68, 0.18), 0.92, 0.50, 0.13, 0),
    P(82, "black-accent-pink", "QuelVORA Black Pink", False, (340, 0.008, 0.130), (None, 0.72, 0.18), 0.98, 0.50, 0.78, 0),
    P(83, "black-accent-blue", "QuelVORA Black Blue", False, (255, 0.010, 0.135), (None, 0.68, 0.16), 0.02, 0.48, 0.12, -1),
    P(84, "black-accent-orange", "QuelVORA Black Orange", False, (55, 0.008, 0.130), (None, 0.74, 0.18), 0.97, 0.55, 0.13, 1),
    P(85, "black-accent-yellow", "QuelVORA Black Yellow", False, (90, 0.008, 0.135), (None, 0.88, 0.17), 0.03, 0.55, 0.08, 1),
    P(86, "black-accent-brown", "QuelVORA Black Brown", False, (60, 0.012, 0.130), (None, 0.64, 0.10), 0.97, 0.45, 0.12, 1),
    # Rainbow / Cute
    P(113, "rainbow-noir", "QuelVORA Rainbow Noir", False, (280, 0.015, 0.110), (0.88, 0.74, 0.19), 0.12, 0.40, 0.58, 0),
    P(114, "rainbow-cloud", "QuelVORA Rainbow Cloud", True, (290, 0.020, 0.950), (0.70, 0.50, 0.15), 0.95, 0.45, 0.10, 0),
    P(115, "kawaii-pink", "QuelVORA Kawaii Pink", True, (350, 0.035, 0.935), (None, 0.52, 0.18), 0.80, 0.50, 0.75, 0),
    P(116, "kawaii-night", "QuelVORA Kawaii Night", False, (300, 0.040, 0.200), (0.93, 0.80, 0.13), 0.13, 0.48, 0.75, 0),
    P(117, "pastel-party", "QuelVORA Pastel Party", True, (175, 0.022, 0.945), (0.78, 0.50, 0.15), 0.95, 0.48, 0.12, 0),
    # Signature
    P(126, "quelvora-signature", "QuelVORA Signature", False, (290, 0.045, 0.180), (0.49, 0.80, 0.13), 0.90, 0.76, 0.13, 0),
    # Classic Studio
    P(184, "classic-charcoal", "Classic Charcoal", False, (60, 0.004, 0.265), (0.59, 0.68, 0.15), 0.99, 0.40, 0.12, 0),
    P(185, "classic-graphite", "Classic Graphite", False, (250, 0.008, 0.335), (0.08, 0.76, 0.16), 0.97, 0.45, 0.13, 0),
    P(186, "classic-slate", "Classic Slate", False, (230, 0.018, 0.290), (0.44, 0.78, 0.12), 0.02, 0.55, 0.12, -1),
    P(187, "classic-warm", "Classic Warm", False, (65, 0.022, 0.280), (0.11, 0.80, 0.14), 0.02, 0.50, 0.33, 1),
    P(188, "classic-light", "Classic Light", True, (100, 0.004, 0.910), (0.59, 0.50, 0.14), 0.98, 0.40, 0.12, 0),
    # Light Silver
    P(196, "silver-champagne", "Champagne Silver", True, (80, 0.018, 0.905), (0.11, 0.50, 0.11), 0.97, 0.45, 0.75, 1),
    P(197, "silver-blue", "Blue Silver", True, (245, 0.016, 0.895), (None, 0.48, 0.14), 0.02, 0.45, 0.75, -1),
    P(198, "silver-graphite", "Graphite Silver", True, (0, 0.000, 0.880), (0.58, 0.40, 0.03), 0.98, 0.45, 0.12, 0),
]


def C(id, key, name, surface, accent, hot, second, vivid=False):
    return dict(id=id, key=key, name=name, surface=surface, accent=accent, hot=hot, second=second, vivid=vivid)


def collection_designs():
    """The deep and vivid editions of each colour, then the night editions."""
    # colour: (surface OKLCH hue, hot HSB hue, second HSB hue)
    first = [("ocean", 240, 0.74, 0.45), ("lagoon", 215, 0.86, 0.40), ("jade", 180, 0.95, 0.55),
             ("emerald", 160, 0.90, 0.50), ("lime", 135, 0.88, 0.48), ("amber", 70, 0.97, 0.55),
             ("ember", 40, 0.92, 0.12), ("crimson", 15, 0.07, 0.55), ("rose", 355, 0.05, 0.50),
             ("orchid", 330, 0.95, 0.50), ("iris", 290, 0.90, 0.50)]
    names = {"lagoon": "Lagoon", "ocean": "Ocean", "jade": "Jade", "emerald": "Emerald", "lime": "Lime",
             "amber": "Amber", "ember": "Ember", "crimson": "Crimson", "rose": "Rose", "orchid": "Orchid",
             "iris": "Iris", "ruby": "Ruby", "coral": "Coral", "copper": "Copper", "cocoa": "Cocoa",
             "gold": "Gold", "sunshine": "Sunshine", "olive": "Olive", "forest": "Forest", "mint": "Mint",
             "ice": "Ice", "slate": "Slate", "silver": "Silver"}
    second = [("ruby", 8, 0.08, 0.50), ("coral", 30, 0.92, 0.48), ("copper", 48, 0.95, 0.50),
              ("cocoa", 58, 0.97, 0.45), ("gold", 80, 0.02, 0.58), ("sunshine", 95, 0.97, 0.55),
              ("olive", 115, 0.03, 0.55), ("forest", 150, 0.10, 0.52), ("mint", 170, 0.92, 0.58),
              ("ice", 225, 0.82, 0.45), ("slate", 245, 0.02, 0.45), ("silver", 260, 0.95, 0.48)]
    rows = []
    # Deep: darker, quieter surfaces; vivid: brighter, more coloured surfaces and lines.
    for index, (word, hue, hot, other) in enumerate(first):
        rows.append(C(129 + index, f"collection-{word}-deep", f"{names[word]} Deep",
                      (hue, 0.040, 0.190), (None, 0.70, 0.13), hot, other))
    for index, (word, hue, hot, other) in enumerate([("cobalt", 262, 0.80, 0.49)] + first):
        rows.append(C(140 + index, f"collection-{word}-vivid", names.get(word, "Cobalt") + " Vivid",
                      (hue, 0.080, 0.250), (None, 0.80, 0.19), hot, other, vivid=True))
    for index, (word, hue, hot, other) in enumerate(second):
        grey = word in ("slate", "silver")
        rows.append(C(152 + index, f"collection-{word}-deep", f"{names[word]} Deep",
                      (hue, 0.010 if grey else 0.040, 0.195), ({"silver": 0.60, "slate": 0.55}.get(word),
                                                              0.78 if grey else 0.72, 0.05 if grey else 0.13),
                      hot, other))
    for index, (word, hue, hot, other) in enumerate(second):
        grey = word in ("slate", "silver")
        rows.append(C(164 + index, f"collection-{word}-vivid", f"{names[word]} Vivid",
                      (hue, 0.012 if grey else 0.078, 0.260), ({"silver": 0.52, "slate": 0.54}.get(word),
                                                              0.84 if grey else 0.78, 0.08 if grey else 0.19),
                      hot, other, vivid=True))
    night = [(176, "obsidian-night", "Obsidian Night", (270, 0.004, 0.105), (0.75, 0.74, 0.16), 0.95, 0.50),
             (177, "graphite-night", "Graphite Night", (240, 0.006, 0.150), (0.55, 0.80, 0.10), 0.05, 0.45),
             (178, "midnight-navy", "Midnight Navy", (262, 0.045, 0.140), (None, 0.72, 0.14), 0.85, 0.48),
             (179, "petrol-night", "Petrol Night", (210, 0.040, 0.145), (None, 0.78, 0.12), 0.02, 0.12),
             (180, "pine-night", "Pine Night", (160, 0.035, 0.130), (None, 0.76, 0.15), 0.04, 0.12),
             (181, "burgundy-night", "Burgundy Night", (10, 0.045, 0.130), (None, 0.64, 0.18), 0.08, 0.12),
             (182, "plum-night", "Plum Night", (330, 0.040, 0.135), (None, 0.70, 0.15), 0.98, 0.50),
             (183, "espresso-night", "Espresso Night", (50, 0.025, 0.125), (None, 0.74, 0.13), 0.02, 0.50)]
    for id, word, name, surface, accent, hot, other in night:
        rows.append(C(id, f"collection-{word}", name, surface, accent, hot, other))
    return rows


# The entries whose colours are given exactly (entries 0, 5, 62, 195, 211 and 212, the default theme 127
# and 128) are not designed here: their rows are read from the tables and written back unchanged.

def read_table(path):
    with open(path, encoding="utf-8") as table:
        lines = [line.rstrip("\n") for line in table]
    comments = [line for line in lines if line.startswith("#")]
    rows = [line.split("\t") for line in lines if line and not line.startswith("#")]
    return comments, rows[0], rows[1:]


PALETTE_SLOTS = ["bg", "panel", "panelAlt", "line", "accent", "accentSoft", "text", "dim", "hot", "glow",
                 "chrome", "accent2", "accent3"]
EXTRA_SLOTS = ["extra0", "extra1", "warning", "error", "success", "extra5", "extra6"]
BACKDROP_SLOTS = ["backdropAccent1", "backdropAccent2", "backdropAccent3"]


def is_light_silver(id):
    return 195 <= id <= 198


# ------------------------------------------------------------------------------------------------
# Keeping designs apart: no two themes share bg, panel and accent within a CIE76 distance of 12.

TWIN_DISTANCE = 12.0


def twins(a, b):
    return all(delta_e(a[s], b[s]) < TWIN_DISTANCE for s in ("bg", "panel", "accent"))


# The moves tried, in this order, on a design that comes out as a near-twin of a theme before it: the
# accent lighter or darker, its chroma weaker or stronger, the panels lifted. The first move that
# parts the two is kept; each design row below it is thus still what a person wrote, plus one move.
SEPARATING_MOVES = [dict(accent_shift=a, accent_chroma=c, panel_lift=p)
                    for p in (0.0, 0.03, 0.06, 0.09)
                    for c in (1.0, 0.6, 1.35)
                    for a in (0.0, 0.07, -0.07, 0.12, -0.12, 0.18, -0.18)]


def keeps_rules(row, c):
    """The catalogue's house rules for a designed theme (the tests check the same over the built code)."""
    light, key = row.get("light", False), row["key"]
    checks = [hsb(c["bg"])[2] > 0.58 if light else hsb(c["bg"])[2] <= 0.58,
              hsb(c["text"])[2] < 0.5 if light else hsb(c["text"])[2] > 0.5,
              contrast(c["text"], c["bg"]) >= 7.0,
              contrast(c["line"], c["panel"]) >= 1.55,
              contrast(c["accent"], c["bg"]) >= 3.0]
    checks += [contrast(c[t], c[s]) >= 4.5 for t in ("text", "dim") for s in ("bg", "panel")]
    turns = word_turns(key)
    if turns is not None:
        checks += [hue_distance(hsb(c["accent"])[0], turns) <= 0.035, hsb(c["accent"])[1] > 0.28]
    if "warning" in c:
        checks += [contrast(c[s], c[b]) >= 3.0 for s in ("warning", "error", "success") for b in ("bg", "panel")]
        checks += [0.07 <= hsb(c["warning"])[0] <= 0.16 and hsb(c["warning"])[1] > 0.5,
                   hue_distance(hsb(c["error"])[0], 0.98) <= 0.05 and hsb(c["error"])[1] > 0.5,
                   0.25 <= hsb(c["success"])[0] <= 0.55 and hsb(c["success"])[1] > 0.3]
    return all(checks)


def separate(designs, make, others):
    done = []
    for row in designs:
        for move in SEPARATING_MOVES:
            row.update(move)
            colours = make(row)
            if keeps_rules(row, colours) and not any(twins(colours, o) for o in others + done):
                break
        else:
            print(f"warning: {row['key']} stays a near-twin or breaks a rule", file=sys.stderr)
        done.append(colours)
        row["colours"] = colours
    return designs


def read_others(path):
    """The themes this script does not design, from the contact sheet's table."""
    with open(path, encoding="utf-8") as table:
        lines = [line.rstrip("\n").split("\t") for line in table]
    header = lines[0]
    designed = {row["id"] for row in PALETTE_DESIGNS} | {row["id"] for row in collection_designs()}
    others = []
    for cells in lines[1:]:
        entry = dict(zip(header, cells))
        if int(entry["id"]) not in designed:
            others.append({slot: parse(entry[slot]) for slot in ("bg", "panel", "accent")})
    return others


def write_table(path, comments, header, rows):
    with open(path, "w", encoding="utf-8") as out:
        for line in comments:
            out.write(line + "\n")
        out.write("\t".join(header) + "\n")
        for cells in sorted(rows, key=lambda cells: int(cells[0])):
            out.write("\t".join(cells) + "\n")


def main():
    others = read_others(sys.argv[1]) if len(sys.argv) > 1 else []

    palette_rows = sorted(PALETTE_DESIGNS, key=lambda row: row["id"])
    collection_rows = collection_designs()
    palette_path = os.path.join(HERE, "palette_themes.tsv")
    fixed_path = os.path.join(HERE, "fixed_themes.tsv")
    palette_comments, palette_header, palette_table = read_table(palette_path)
    fixed_comments, fixed_header, fixed_table = read_table(fixed_path)

    designed = {row["id"] for row in palette_rows + collection_rows}
    palette_given = [cells for cells in palette_table if int(cells[0]) not in designed]
    fixed_given = [cells for cells in fixed_table if int(cells[0]) not in designed]
    given = [{slot: parse(cells[header.index(slot)]) for slot in ("bg", "panel", "accent")}
             for header, table in ((palette_header, palette_given), (fixed_header, fixed_given)) for cells in table]

    separate(palette_rows, palette_theme, others + given)
    separate(collection_rows, collection_theme, others + given + [row["colours"] for row in palette_rows])

    for row in palette_rows:
        cells = [argb(row["colours"][slot]) for slot in PALETTE_SLOTS + EXTRA_SLOTS]
        if is_light_silver(row["id"]):
            cells[len(PALETTE_SLOTS) + EXTRA_SLOTS.index("extra5")] = "-"
        palette_given.append([str(row["id"]), row["key"], row["name"], "true" if row["light"] else "false"] + cells)
    for row in collection_rows:
        cells = [argb(row["colours"][slot]) for slot in PALETTE_SLOTS + BACKDROP_SLOTS]
        fixed_given.append([str(row["id"]), row["key"], row["name"]] + cells + ["-"] * len(EXTRA_SLOTS))

    write_table(palette_path, palette_comments, palette_header, palette_given)
    write_table(fixed_path, fixed_comments, fixed_header, fixed_given)


if __name__ == "__main__":
    main()
