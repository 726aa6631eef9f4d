#!/usr/bin/env python3
"""Turns the catalogue table of the theme-engine design document into the test data that the catalogue
tests compare the built-in themes against.

Run once, by hand, when the design document's tables change:

    tests/theme/make_catalogue_expectations.py <design-document.md> tests/theme/data

It writes two tab-separated files:
- catalogue_entries.tsv, from the rows of the form
      | 17 | "sunset-voltage" | "QuelVORA Sunset Voltage" | 2 | `makePalette` | false |
  one line per entry: index, key, display name, category, builder, light flag;
- catalogue_full_colours.tsv, from the table of entries given colour by colour (its header row starts
  with "| slot |" and entry numbers): the header with the entry indices, then one line per slot with its cells as written.
- catalogue_maker_rows.tsv, from the tables of the entries that a maker derives from a few numbers
  (colour rooms, noir, dark colour, colourful, default variations): one line per entry, the maker's name,
  the entry index, then the numbers of its row as written.
Nothing is typed by hand, so the tests check the code's own tables against an independent copy.
"""
import re
import sys

ROW = re.compile(r'^\|\s*(\d+)\s*\|\s*"([^"]*)"\s*\|\s*"([^"]*)"\s*\|\s*(\d+)\s*\|\s*`?([^|`]+?)`?\s*\|\s*(true|false)\s*\|\s*$')


def cells(line):
    return [cell.strip() for cell in line.strip().strip("|").split("|")]


def full_colour_table(lines):
    for start, line in enumerate(lines):
        if line.startswith("| slot |") and cells(line)[1].isdigit():
            table = [cells(line)]
            for row in lines[start + 2:]:
                if not row.startswith("|"):
                    break
                table.append(cells(row))
            return table
    sys.exit("no table of full colours found")


HEX = r"(0x[0-9a-f]{8})"
NUMBER = r"(-?[0-9.]+)"


def row_pattern(*columns):
    return re.compile(r"^\|\s*" + r"\s*\|\s*".join(columns) + r"\s*\|$")


ROOM = row_pattern(r"([a-z]+)", NUMBER, r"(\d+)", r"(\d+)")
NOIR = row_pattern(r"(\d+)", NUMBER, *([HEX] * 7))
DARK_COLOUR = row_pattern(r"(\d+)", NUMBER, NUMBER)
COLOURFUL = row_pattern(r"(\d+)", NUMBER, HEX, HEX, HEX)
VARIATION = row_pattern(r"(\d+)", NUMBER)


def maker_rows(lines):
    rows = []
    for line in lines:
        if match := ROOM.match(line):
            name, hue, dark, light = match.groups()
            rows.append(("colourSurfaceDescriptor", dark, hue, "false"))
            rows.append(("colourSurfaceDescriptor", light, hue, "true"))
        elif (match := NOIR.match(line)) and 118 <= int(match.group(1)) <= 125:
            rows.append(("makeNoirAccentPalette",) + match.groups())
        elif (match := COLOURFUL.match(line)) and 205 <= int(match.group(1)) <= 210:
            rows.append(("colourfulDescriptor",) + match.groups())
        elif (match := DARK_COLOUR.match(line)) and 189 <= int(match.group(1)) <= 194:
            rows.append(("darkColourDescriptor",) + match.groups())
        elif (match := VARIATION.match(line)) and 199 <= int(match.group(1)) <= 204:
            rows.append(("defaultVariation",) + match.groups())
    rows.sort(key=lambda row: int(row[1]))
    if len(rows) != 26 + 8 + 6 + 6 + 6:
        sys.exit(f"expected 52 maker rows, found {len(rows)}")
    return rows


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: make_catalogue_expectations.py <design-document.md> <output-folder>")

    with open(sys.argv[1], encoding="utf-8") as document:
        lines = document.read().splitlines()

    rows = [match.groups() for match in map(ROW.match, lines) if match]

    indices = [int(row[0]) for row in rows]
    if indices != list(range(213)):
        sys.exit(f"expected the rows 0 to 212 in order, found {len(rows)} rows")

    folder = sys.argv[2]
    with open(f"{folder}/catalogue_entries.tsv", "w", encoding="utf-8") as out:
        out.write("# index\tkey\tdisplay name\tcategory\tbuilder\tisLight\n")
        for row in rows:
            out.write("\t".join(row) + "\n")

    with open(f"{folder}/catalogue_maker_rows.tsv", "w", encoding="utf-8") as out:
        out.write("# maker\tindex\targuments...\n")
        for row in maker_rows(lines):
            out.write("\t".join(row) + "\n")

    with open(f"{folder}/catalogue_full_colours.tsv", "w", encoding="utf-8") as out:
        for row in full_colour_table(lines):
            out.write("\t".join(row) + "\n")


if __name__ == "__main__":
    main()
