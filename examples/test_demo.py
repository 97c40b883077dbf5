#!/usr/bin/env python3
"""Checks for the demo's writer: python3 examples/test_demo.py

The comparison with the player itself is `make_demo.py --verify VIDRO`; these
checks need no player.
"""

import os
import sys
import unittest

sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import make_demo  # noqa: E402
from demo_art import Rand  # noqa: E402
from esc_writer import COLS, ROWS, Film, check_file, recognise, row_units  # noqa: E402


class RecogniseTest(unittest.TestCase):
    def test_forms_and_their_overlaps(self):
        cases = [
            (b"[m", 2), (b"[0m", 3), (b"[2J", 3), (b"[*", 2), (b"[0J", 3), (b"[K", 2),
            (b"[s", 2), (b"[u", 2), (b"[5;3H", 5), (b"[05;03H", 7), (b"[5;03H", 6),
            (b"[05;3H", 6), (b"[7;41m", 6), (b"[1;37;44m", 9), (b"[37;44;1m", 9),
            (b"[1L\x1b", 3), (b"[3M\x1b", 3), (b"[04C", 4),
            # A one-digit form followed by a capital letter or a text byte is
            # read as a longer form tried earlier.
            (b"[5CAB", 4), (b"[1mMenu", 4), (b"[37;1mHi", 7),
            (b"[37;44m\n", 0), (b"[1;37;44;5m\n", 0), (b"[A\n", 0), (b"[5H\n", 0),
            (b"[\x81A\n", 0), (b"[", 0), (b"[9X\n", 0),
        ]
        for after, count in cases:
            with self.subTest(after=after):
                self.assertEqual(recognise(after), count)


class CheckFileTest(unittest.TestCase):
    def test_rejects_what_the_player_would_not_read_as_meant(self):
        bad = [
            b"\x1b[1mMenu\r\n",  # [1m taken as delete line
            b"\x1b[9Xx\r\n",  # not a form: shown as text
            b"\x1b[37;44mx\r\n",  # no such form
            b"abc\n",  # LF without CR
            b"a\rb\r\n",  # CR inside a line
            b"x" * 1023 + b"\r\n",  # read in two pieces
            b"abc",  # no line end
        ]
        for data in bad:
            with self.subTest(data=data[:20]):
                with self.assertRaises(ValueError):
                    check_file(data)
        check_file(b"\x1b[2J\x1b[12;30H\x1b[1;33mHello\r\n\x1b[7;41m\x1b[7mx\r\n")


class FilmTest(unittest.TestCase):
    def test_render_settles_over_double_byte_characters(self):
        # Random mixtures of full-width and half-width text drawn over each
        # other at odd and even columns: every render must leave the model
        # equal to the canvas, and the file must read as written.
        rnd = Rand(7)
        f = Film()
        pieces = ["漢字", "●", "ｶﾅ", "x", "ＡＢ", "  ", "★☆"]
        for _ in range(120):
            for _ in range(6):
                r = rnd.below(ROWS)
                text = "".join(rnd.pick(pieces) for _ in range(1 + rnd.below(4)))
                c = rnd.below(COLS - len(text.encode("cp932")) + 1)
                f.put(r, c, text, rnd.pick(["n", "f3", "b4", "d2", "e5"]))
            f.render()
            self.assertEqual(f.model, f.canvas)
            for r in range(ROWS):
                self.assertEqual(row_units(f.model, r), row_units(f.canvas, r))
            f.frame()
        check_file(f.data())

    def test_a_line_feed_on_the_bottom_row_scrolls_only_when_asked(self):
        f = Film()
        f.raw(ROWS - 1, 0, "x", "n")
        f.frame()  # parks the cursor first
        self.assertEqual(f.model[(ROWS - 1) * COLS][0], ord("x"))
        f.goto(ROWS - 1, 0)
        f.frame(scroll=True)
        self.assertEqual(f.model[(ROWS - 2) * COLS][0], ord("x"))
        self.assertEqual(f.canvas, f.model)


class DemoTest(unittest.TestCase):
    def test_the_committed_file_is_what_the_script_makes(self):
        f = make_demo.make(snapshot_every=10 ** 6)
        data = f.data()
        check_file(data)
        with open(os.path.join(HERE, "demo.esc"), "rb") as committed:
            self.assertTrue(committed.read() == data, "demo.esc is stale: run make_demo.py")
        seconds = len(f.lines) / make_demo.LINES_PER_SECOND
        self.assertTrue(20 <= seconds <= 60, seconds)
        self.assertLess(len(data), 150 * 1024)


if __name__ == "__main__":
    unittest.main()
