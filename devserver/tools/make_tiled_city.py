#!/usr/bin/env python3
"""Generates a large city for measuring and testing the transit planner: the demo city tiled k x k.

Usage: python3 devserver/tools/make_tiled_city.py K [--compact] > city.json
K = 1 gives the demo city itself; --compact writes the JSON on one line (the test fixture
tests/data/city/tiled-3x3.json is "3 --compact").

Each tile is the demo city (make_city.py) moved by 9 blocks (13.5 km) per tile, so that the edge streets of
two neighbouring tiles are one block apart. Every name of a tile but the centre one (K odd) starts with the
tile's label, column letter and row number ("B3北站"), and line numbers grow by 1000 per tile ("1113路"), so
names stay unique. Connector lines join neighbouring tiles: between two tiles side by side, 4 lines along the
east-west streets 市府路 ... 黄河路 from one tile's 青年大街 to the other's; between two tiles one above the
other, 3 lines along the north-south streets 兴华街, 和平街 and 青年大街 from one tile's 市府路 to the
other's. A connector stops at every station on its way and adds no station: the city has 169 x K x K
stations and 24 x K x K lines plus 2 x 7 per pair of neighbouring tiles (K = 6: 6,084 stations, 1,284
lines). The output is deterministic; docs/city-format.md describes the file.
"""
import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_city  # noqa: E402

TILE_HALF_BLOCKS = 18       # a tile is 9 blocks across: 18 station spacings
SIDE_ROWS = [-1, 0, 1, 2]   # connectors between tiles side by side, along these rows (in blocks)
STACK_COLUMNS = [-3, -1, 0]  # connectors between tiles one above the other, along these columns


def tile_offset(k, tx, ty):
    """The offset of tile (tx, ty) in half-blocks, the tiles centred on the city's centre."""
    return ((2 * tx - (k - 1)) * TILE_HALF_BLOCKS // 2, (2 * ty - (k - 1)) * TILE_HALF_BLOCKS // 2)


def tile_prefix(k, tx, ty):
    if k % 2 == 1 and tx == ty == (k - 1) // 2:
        return ""
    return "%s%d" % (chr(ord("A") + tx), ty + 1)


def main():
    args = [a for a in sys.argv[1:] if a != "--compact"]
    compact = len(args) < len(sys.argv) - 1
    k = int(args[0]) if len(args) == 1 and args[0].isdigit() else 0
    if k < 1 or k > 26:
        sys.exit("usage: make_tiled_city.py K [--compact]   (K from 1 to 26)")
    stations, lines, places = {}, [], []
    for ty in range(k):
        for tx in range(k):
            prefix = tile_prefix(k, tx, ty)
            base = 1000 * (ty * k + tx + 1) if prefix else 0
            tile_stations, tile_lines, tile_places = make_city.build(
                tile_offset(k, tx, ty), prefix, base)
            stations.update(tile_stations)
            lines += tile_lines
            places += tile_places

    number = 90000
    for ty in range(k):
        for tx in range(k):
            oc, orow = tile_offset(k, tx, ty)
            if tx + 1 < k:
                for row in SIDE_ROWS:
                    points = [(oc + c, orow + 2 * row) for c in range(0, TILE_HALF_BLOCKS + 1)]
                    number += 1
                    lines += make_city.line_pair(str(number), points, stations, "06:00", "22:00")
            if ty + 1 < k:
                for col in STACK_COLUMNS:
                    points = [(oc + 2 * col, orow + r) for r in range(0, TILE_HALF_BLOCKS + 1)]
                    number += 1
                    lines += make_city.line_pair(str(number), points, stations, "06:00", "22:00")

    if len({s["name"] for s in stations.values()}) != len(stations):
        raise ValueError("station names must be unique")
    json.dump(make_city.city_json(stations, lines, places), sys.stdout, ensure_ascii=False,
              indent=None if compact else 1, separators=(",", ":") if compact else None)
    sys.stdout.write("\n")


if __name__ == "__main__":
    main()
