#!/usr/bin/env python3
"""Turns the two theme design tables into the rows that theme/ThemeCatalogue.cpp builds the catalogue
from. Run by the build:

    make_theme_table.py <palette_themes.tsv> <fixed_themes.tsv> <output.inc>

A table row names its theme and gives its colour slots under the column names of the table's header;
"-" marks a colour the catalogue derives from the others. Any malformed row stops the build with the
row's line number, so a typing slip in a table never reaches the program.
"""
import re
import sys

PALETTE_SLOTS = ["bg", "panel", "panelAlt", "line", "accent", "accentSoft", "text", "dim", "hot", "glow",
                 "chrome", "accent2", "accent3"]
EXTRA_SLOTS = ["extra0", "extra1", "warning", "error", "success", "extra5", "extra6"]
BACKDROP_SLOTS = ["backdropAccent1", "backdropAccent2", "backdropAccent3"]

OPAQUE = re.compile(r"^0xff[0-9a-f]{6}$")
KEY = re.compile(r"^[a-z0-9]+(-[a-z0-9]+)*$")
NAME = re.compile(r"^[A-Za-z0-9 ]+$")


def fail(path, line, message):
    sys.exit(f"{path}:{line}: {message}")


def read(path, columns):
    rows = []
    header = None
    with open(path, encoding="utf-8") as table:
        for number, text in enumerate(table, 1):
            text = text.rstrip("\n")
            if not text or text.startswith("#"):
                continue
            cells = text.split("\t")
            if header is None:
                if cells != columns:
                    fail(path, number, "the header must name the columns " + " ".join(columns))
                header = cells
                continue
            if len(cells) != len(header):
                fail(path, number, f"{len(cells)} cells where the header has {len(header)}")
            row = dict(zip(header, cells))
            if not row["id"].isdigit() or not KEY.match(row["key"]) or not NAME.match(row["name"]):
                fail(path, number, "a malformed id, key or name")
            row["@line"] = number
            rows.append(row)
    return rows


def colour(path, row, slot, derived_allowed):
    value = row[slot]
    if value == "-" and derived_allowed:
        return "notGiven"
    if not OPAQUE.match(value):
        fail(path, row["@line"], f"{slot} must be an opaque colour 0xffrrggbb, not {value}")
    return value


def string(text):
    return '"' + text + '"'


def main():
    if len(sys.argv) != 4:
        sys.exit("usage: make_theme_table.py <palette_themes.tsv> <fixed_themes.tsv> <output.inc>")
    palette_path, fixed_path, output = sys.argv[1:]

    palette = read(palette_path, ["id", "key", "name", "isLight"] + PALETTE_SLOTS + EXTRA_SLOTS)
    fixed = read(fixed_path, ["id", "key", "name"] + PALETTE_SLOTS + BACKDROP_SLOTS + EXTRA_SLOTS)

    lines = ["// Made by theme/make_theme_table.py from theme/palette_themes.tsv and theme/fixed_themes.tsv.",
             "// Edit the tables (or theme/design_themes.py, which writes them), not this file.", "",
             "constexpr PaletteRow paletteRows[] = {"]
    for row in palette:
        if row["isLight"] not in ("true", "false"):
            fail(palette_path, row["@line"], "isLight must be true or false")
        # Only the silver themes derive a colour (their darker field, extra5, from the background).
        silver = 195 <= int(row["id"]) <= 198
        colours = [colour(palette_path, row, slot, False) for slot in PALETTE_SLOTS]
        extras = [colour(palette_path, row, slot, silver and slot == "extra5") for slot in EXTRA_SLOTS]
        lines.append(f"    {{ {row['id']}, {string(row['key'])}, {string(row['name'])}, {row['isLight']},")
        lines.append("      { " + ", ".join(colours) + " },")
        lines.append("      { " + ", ".join(extras) + " } },")
    lines += ["};", "", "constexpr FixedRow fixedRows[] = {"]
    for row in fixed:
        colours = [colour(fixed_path, row, slot, False) for slot in PALETTE_SLOTS + BACKDROP_SLOTS]
        extras = [colour(fixed_path, row, slot, True) for slot in EXTRA_SLOTS]
        if len(set(e == "notGiven" for e in extras)) != 1:
            fail(fixed_path, row["@line"], "the extras are either all given or all derived (\"-\")")
        lines.append(f"    {{ {row['id']}, {string(row['key'])}, {string(row['name'])},")
        lines.append("      { " + ", ".join(colours) + " },")
        lines.append("      { " + ", ".join(extras) + " } },")
    lines += ["};", ""]

    with open(output, "w", encoding="utf-8") as out:
        out.write("\n".join(lines))


if __name__ == "__main__":
    main()
