#!/usr/bin/env python3
"""Generates demo.esc, the demo animation that comes with VIDRO.

    python3 examples/make_demo.py                  # writes examples/demo.esc
    python3 examples/make_demo.py --verify VIDRO   # also compares the screen that
                                                   # `VIDRO --dump` shows after
                                                   # every 25th line with ours
                                                   # (--every N: every Nth)

The scenes are in scenes_text.py and scenes_motion.py, the writing of
sequences in esc_writer.py.
The output depends on nothing else: the same bytes on every run and machine.
"""

import argparse
import os
import subprocess
import sys

sys.dont_write_bytecode = True  # leave no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from demo_art import Rand  # noqa: E402
from esc_writer import COLS, ROWS, Film, check_file  # noqa: E402
from scenes_motion import scene_breakout, scene_pacman, scene_rocket, scene_train  # noqa: E402
from scenes_text import (scene_credits, scene_end, scene_palette, scene_station,  # noqa: E402
                         scene_title)

SCENES = (scene_title, scene_palette, scene_station, scene_train, scene_pacman,
          scene_breakout, scene_rocket, scene_credits, scene_end)

LINES_PER_SECOND = 2 / 0.054925  # two lines per tick of the old timer


def make(snapshot_every):
    f = Film(snapshot_every)
    rnd = Rand(1993)
    for scene in SCENES:
        scene(f, rnd)
    return f


def rgb(text):
    return tuple(int(text[i:i + 2], 16) for i in (0, 2, 4))


def player_state(vidro, path, line):
    """Cells, cursor and colours from `VIDRO --dump` after the line."""
    out = subprocess.run([vidro, "--dump", path, "--after", str(line)], check=True,
                         capture_output=True, text=True).stdout.splitlines()
    head = dict(row.split(" ", 1) for row in out[:-ROWS])
    cells = []
    for row in out[-ROWS:]:
        for item in row.split():
            ch, fg, bg = item.split("/")
            cells.append((int(ch, 16), rgb(fg), rgb(bg)))
    cursor = tuple(int(x) for x in head["cursor"].split())
    colours = tuple(rgb(x) for x in head["colours"].split())
    return cells, cursor, colours


def verify(f, vidro, path):
    bad = 0
    for line, (cells, cursor, colours) in sorted(f.snapshots.items()):
        got, got_cursor, got_colours = player_state(vidro, path, line)
        diff = [i for i in range(ROWS * COLS) if got[i] != cells[i]]
        if diff or got_cursor != cursor or got_colours != colours:
            bad += 1
            print("line %d: cursor %r / %r, colours %r / %r (player / script)"
                  % (line, got_cursor, cursor, got_colours, colours))
        if diff:
            i = diff[0]
            print("  %d cells differ, first at row %d column %d: player %r, script %r"
                  % (len(diff), i // COLS, i % COLS, got[i], cells[i]))
    print("verified %d screens against %s: %s" % (len(f.snapshots), vidro,
                                                 "all equal" if not bad else "%d differ" % bad))
    return bad == 0


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("-o", "--output", default=os.path.join(here, "demo.esc"))
    parser.add_argument("--verify", metavar="VIDRO", help="compare with the player's --dump")
    parser.add_argument("--every", metavar="N", type=int, default=25,
                        help="with --verify: compare after every Nth line (default 25)")
    args = parser.parse_args()
    f = make(max(1, args.every))
    data = f.data()
    check_file(data)
    with open(args.output, "wb") as out:
        out.write(data)
    lines = len(f.lines)
    print("%s: %d lines, %d bytes, %.1f s at %.1f lines a second"
          % (args.output, lines, len(data), lines / LINES_PER_SECOND, LINES_PER_SECOND))
    if f.split_lines:
        print("  %d pictures took more than one line" % f.split_lines)
    for line, name in f.marks:
        print("  line %5d  %5.1f s  %s" % (line, (line - 1) / LINES_PER_SECOND, name))
    if args.verify and not verify(f, args.verify, args.output):
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
