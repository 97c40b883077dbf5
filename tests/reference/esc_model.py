#!/usr/bin/env python3
"""A second, independent model of VIDRO's character screen and interpreter.

It plays a file the way the player does (reset, start string, then every line
the reader yields) and prints the same --trace and --dump text as `vidro`, so
that the two can be compared line by line. Only the state matters here:
cells, cursor, colours, modes and the saved cursor; nothing is drawn.

Usage: esc_model.py --trace FILE
       esc_model.py --dump FILE [--after N]
"""

import re
import sys

COLS = 80
ROWS = 25
CELLS = 2000
WHITE = (255, 255, 255)
BLACK = (0, 0, 0)
BLANK_CELL = bytes((0x20,) + WHITE + BLACK)
START_STRING = b"\x1b[m\x1b[1;1H"

FNV_OFFSET = 0xCBF29CE484222325
FNV_PRIME = 0x100000001B3
MASK64 = 0xFFFFFFFFFFFFFFFF


def s16(v):
    """Store v in a 16-bit signed field (two's complement wrap)."""
    v &= 0xFFFF
    return v - 0x10000 if v & 0x8000 else v


def s8(b):
    return b - 0x100 if b & 0x80 else b


def is_lead_byte(b):
    return 0x81 <= b <= 0x9F or 0xE0 <= b <= 0xFC


def is_digit(b):
    return 0x30 <= b <= 0x39


def read_lines(data):
    """Pieces the player's text-mode reader hands over, in order."""
    data = data.replace(b"\r", b"")
    z = data.find(b"\x1a")
    if z >= 0:
        data = data[:z]
    pos = 0
    n = len(data)
    while pos < n:
        lf = data.find(b"\n", pos, pos + 1023)
        end = pos + 1023 if lf < 0 else lf + 1
        if end > n:
            end = n
        yield data[pos:end]
        pos = end


class Screen:
    def __init__(self):
        # 7 bytes per cell: ch, fg r g b, bg r g b (low 8 bits).
        self.buf = bytearray(BLANK_CELL * CELLS)
        # prefix[r] is the FNV state before row r; cells before place
        # self.clean are unchanged since it was computed.
        self.prefix = [0] * (ROWS + 1)
        self.prefix[0] = FNV_OFFSET
        self.clean = 0
        self.reset()

    # -- screen model -------------------------------------------------------

    def reset(self):
        self.fg = WHITE
        self.bg = BLACK
        self.fg_mode = 1
        self.bg_mode = 1
        self.saved_fg_mode = 1
        self.saved_bg_mode = 1
        self.cols = COLS
        self.rows = ROWS
        self.col = 0
        self.row = 0
        self.saved_col = 0
        self.saved_row = 0
        self.fill_blank()

    def fill_blank(self):
        self.buf[:] = BLANK_CELL * CELLS
        self.clean = 0

    def char_at(self, place):
        if 0 <= place < CELLS:
            return self.buf[place * 7]
        return 0

    def store_run(self, place, data):
        """Store cells for data at place.. in the current colours."""
        colours = bytes(self.fg + self.bg)
        lo = max(place, 0)
        hi = min(place + len(data), CELLS)
        if lo >= hi:
            return
        new = bytearray()
        for b in data[lo - place:hi - place]:
            new.append(b)
            new += colours
        self.put_cells(lo, bytes(new))

    def put_cells(self, place, raw):
        a = place * 7
        b = a + len(raw)
        if self.buf[a:b] != raw:
            self.buf[a:b] = raw
            if place < self.clean:
                self.clean = place

    # -- text output --------------------------------------------------------

    def put_text(self, data, count):
        count = s16(count)
        if count <= 0:
            return
        c, r = self.col, self.row
        p = r * 80 + c
        repair = is_lead_byte(self.char_at(p + count - 1))
        self.store_run(p, data[:count])
        if repair and 0 <= p + count < CELLS:
            self.put_cells(p + count, BLANK_CELL)
        self.col = s16(c + count)

    def blanks(self, count):
        self.put_text(b" " * 400, count)

    # -- line insertion and deletion ----------------------------------------

    def copy_row(self, src, dst):
        if 0 <= src < ROWS and 0 <= dst < ROWS:
            raw = bytes(self.buf[src * 560:src * 560 + self.cols * 7])
            self.put_cells(dst * 80, raw)

    def delete_lines(self, n):
        n = s16(n)
        r0, c0 = self.row, self.col
        for _ in range(max(n, 0)):
            for r in range(max(r0, -1), self.rows - 1):
                self.copy_row(r + 1, r)
            self.row, self.col = s16(self.rows - 1), 0
            self.fg, self.bg = WHITE, BLACK
            self.blanks(self.cols)
        self.col, self.row = c0, r0

    def insert_lines(self, n):
        n = s16(n)
        r0, c0 = self.row, self.col
        for _ in range(max(n, 0)):
            for r in range(self.rows - 2, max(r0, -1) - 1, -1):
                self.copy_row(r, r + 1)
            self.row, self.col = r0, 0
            self.fg, self.bg = WHITE, BLACK
            self.blanks(self.cols)
        self.col, self.row = c0, r0

    def clear_screen(self):
        self.fill_blank()
        self.col, self.row = 0, 0

    # -- erasures -----------------------------------------------------------

    def run_on_row(self, row, col, count):
        """One erasure run; rows that cannot touch a cell are skipped."""
        self.row, self.col = row, col
        count = s16(count)
        if count <= 0:
            return
        p = row * 80 + col
        if p + count < 0 or p >= CELLS:
            return  # no store, and the old byte read is 0: no repair
        self.blanks(count)

    def erase_line_right(self, r, c):
        count = s16(self.cols - c)
        if count > self.cols:
            count = self.cols
        self.run_on_row(r, c, count)

    def erase_line_left(self, r, c):
        count = s16(c + 1)
        if count > self.cols:
            count = self.cols
        self.run_on_row(r, 0, count)

    def erase(self, kind):
        r, c = self.row, self.col
        if kind == "K0":
            self.erase_line_right(r, c)
        elif kind == "K1":
            self.erase_line_left(r, c)
        elif kind == "K2":
            self.run_on_row(r, 0, self.cols)
        elif kind == "J0":
            self.erase_line_right(r, c)
            row = s16(r + 1)
            while row < self.rows:
                if row < -1:
                    row = -1  # rows above the screen store nothing
                self.run_on_row(row, 0, self.cols)
                row = s16(row + 1)
        elif kind == "J1":
            for row in range(0, min(r, self.rows + 1)):
                self.run_on_row(row, 0, self.cols)
            self.erase_line_left(r, c)
        self.col, self.row = c, r

    # -- attributes and colours ---------------------------------------------

    def apply_attribute(self, code):
        code = s16(code)
        if code == 0:
            self.fg, self.bg = WHITE, BLACK
            self.fg_mode = self.bg_mode = 1
        elif code == 1:
            self.fg_mode = self.bg_mode = 1
        elif code == 7:
            self.fg, self.bg = self.bg, self.fg
            self.fg_mode = self.bg_mode = 7
        elif code == 8:
            self.fg = BLACK

    @staticmethod
    def palette(i, mode, grey):
        if i == 0:
            return (grey,) * 3 if mode == 1 else BLACK
        level = 255 if mode == 1 else 191
        return (level if i & 1 else 0, level if i & 2 else 0, level if i & 4 else 0)

    def apply_colour(self, code):
        code = s16(code)
        if self.fg_mode == 7 and code < 40:
            code = s16(code + 10)
        if 30 <= code <= 37:
            self.fg = self.palette(code - 30, self.fg_mode, 127)
            self.bg = BLACK
        elif 40 <= code <= 47:
            self.bg = self.palette(code - 40, self.bg_mode, 191)
            self.fg = BLACK

    # -- ESC sequence parser ------------------------------------------------

    def parse_esc(self, line, p):
        """Carry out one sequence at line[p:]; return the bytes it used."""
        self.fg_mode = self.bg_mode = 1
        rest = line[p:p + 9]
        for lit, count, action in LITERALS:
            if rest.startswith(lit):
                action(self)
                return count
        avail = len(line) - p
        for length, tests, action in LAYOUTS:
            if avail < length:
                continue
            ok = True
            for pos, want in tests:
                b = line[p + pos]
                if want == "d":
                    if not is_digit(b):
                        ok = False
                        break
                elif b != want:
                    ok = False
                    break
            if ok:
                action(self, line[p:p + length])
                return length
        return 0

    # -- line interpreter ---------------------------------------------------

    def interpret_line(self, line):
        z = line.find(b"\0")
        if z >= 0:
            line = line[:z]
        p = 0
        n = len(line)
        while True:
            m = CONTROL_RE.search(line, p)
            if m is None:
                break
            q = m.start()
            if q > p:
                self.put_text(line[p:q], q - p)
            b = line[q]
            p = q + 1
            if b == 0x09:
                c = self.col
                r = abs(c) % 4
                if c < 0:
                    r = -r
                self.blanks(4 - r)
            elif b == 0x0D:
                self.col = 0
            elif b == 0x0A:
                self.col = 0
                self.row = s16(self.row + 1)
                if self.row >= self.rows:
                    self.row = 0
                    self.delete_lines(1)
                    self.row = s16(self.rows - 1)
            else:
                p += self.parse_esc(line, p)
        if p < n:
            self.put_text(line[p:], n - p)

    # -- output -------------------------------------------------------------

    def digest(self):
        # The state after every row is kept, so only rows from the first
        # changed one on are hashed again. Masking once per cell is enough:
        # the low 64 bits of xor and product depend only on low 64 bits.
        row = self.clean // 80
        h = self.prefix[row]
        buf = self.buf
        pre = self.prefix
        P = FNV_PRIME
        M = MASK64
        while row < ROWS:
            it = iter(buf[row * 560:row * 560 + 560])
            for b0, b1, b2, b3, b4, b5, b6 in zip(it, it, it, it, it, it, it):
                h = ((((((h ^ b0) * P) ^ b1) * P) ^ b2) * P) & M
                h = ((((((((h ^ b3) * P) ^ b4) * P) ^ b5) * P) ^ b6) * P) & M
            row += 1
            pre[row] = h
        self.clean = CELLS
        return h

    def trace_line(self, n):
        return "%d %d %d %s %s %016x" % (n, self.row, self.col, rgb(self.fg),
                                         rgb(self.bg), self.digest())

    def dump(self, n):
        out = ["vidro-cells 1", "line %d" % n,
               "cursor %d %d" % (self.row, self.col),
               "colours %s %s" % (rgb(self.fg), rgb(self.bg)),
               "modes %d %d" % (self.fg_mode, self.bg_mode),
               "saved %d %d %d %d" % (self.saved_row, self.saved_col,
                                      self.saved_fg_mode, self.saved_bg_mode)]
        for r in range(ROWS):
            toks = []
            for c in range(COLS):
                cell = self.buf[(r * 80 + c) * 7:(r * 80 + c + 1) * 7]
                toks.append("%02X/%02X%02X%02X/%02X%02X%02X" % tuple(cell))
            out.append(" ".join(toks))
        return "\n".join(out)


CONTROL_RE = re.compile(b"[\\x1b\\r\\t\\n]")


def rgb(c):
    return "%02X%02X%02X" % (c[0] & 0xFF, c[1] & 0xFF, c[2] & 0xFF)


def pp_value(b0, b1):
    """Two-byte number field read like atoi over just those two bytes."""
    field = [b0, b1]
    i = 0
    while i < 2 and (0x09 <= field[i] <= 0x0D or field[i] == 0x20):
        i += 1
    neg = False
    if i < 2 and field[i] in (0x2B, 0x2D):
        neg = field[i] == 0x2D
        i += 1
    v = 0
    while i < 2 and is_digit(field[i]):
        v = v * 10 + field[i] - 0x30
        i += 1
    return -v if neg else v


def x_value(b):
    return s8(b) - 0x30


def xx_value(b0, b1):
    return 10 * x_value(b0) + x_value(b1)


def _set_default_colours(s):
    s.fg, s.bg = WHITE, BLACK
    s.fg_mode = s.bg_mode = 1


def _save(s):
    s.saved_col, s.saved_row = s.col, s.row
    s.saved_fg_mode, s.saved_bg_mode = s.fg_mode, s.bg_mode


def _restore(s):
    s.col, s.row = s.saved_col, s.saved_row
    s.fg_mode, s.bg_mode = s.saved_fg_mode, s.saved_bg_mode


def _home(s):
    s.col, s.row = 0, 0


def _nothing(s):
    pass


LITERALS = [
    (b"[m", 2, _set_default_colours),
    (b"[s", 2, _save),
    (b"[u", 2, _restore),
    (b"[H", 2, _home),
    (b"[K", 2, lambda s: s.erase("K0")),
    (b"[0K", 3, lambda s: s.erase("K0")),
    (b"[1K", 3, lambda s: s.erase("K1")),
    (b"[2K", 3, lambda s: s.erase("K2")),
    (b"[0J", 3, lambda s: s.erase("J0")),
    (b"[1J", 3, lambda s: s.erase("J1")),
    (b"[2J", 3, Screen.clear_screen),
    (b"[*", 2, Screen.clear_screen),
] + [(lit, len(lit), _nothing) for lit in (
    b"[6n", b"[)0", b"[)3", b"[>3h", b"[>3l", b"[>3n", b"[>5l", b"[>5h",
    b"[>1l", b"[>1h")]


def _up(s, d):
    s.row = s16(s.row - d)
    if s.row < 0:
        s.row = 0


def _down(s, d):
    s.row = s16(s.row + d)


def _forward(s, d):
    s.col = s16(s.col + d)
    if s.col >= s.cols:
        s.col = s16(s.cols - 1)


def _backward(s, d):
    s.col = s16(s.col - d)
    if s.col < 0:
        s.col = 0


def _position(s, row, col):
    s.row = s16(row - 1)
    s.col = s16(col - 1)


def _digit(b):
    return b - 0x30


def _one_digit(final, act):
    return (3, [(0, 0x5B), (1, "d"), (2, ord(final))],
            lambda s, q: act(s, _digit(q[1])))


def _two_pp(final, act):
    return (4, [(0, 0x5B), (3, ord(final))],
            lambda s, q: act(s, pp_value(q[1], q[2])))


LAYOUTS = []
for _final, _act in (("A", _up), ("B", _down), ("C", _forward),
                     ("D", _backward), ("L", Screen.insert_lines),
                     ("M", Screen.delete_lines)):
    LAYOUTS.append(_one_digit(_final, _act))
    LAYOUTS.append(_two_pp(_final, _act))

_SEMI, _H, _M = 0x3B, 0x48, 0x6D
LAYOUTS += [
    (5, [(0, 0x5B), (1, "d"), (2, _SEMI), (3, "d"), (4, _H)],
     lambda s, q: _position(s, _digit(q[1]), _digit(q[3]))),
    (6, [(0, 0x5B), (1, "d"), (2, _SEMI), (5, _H)],
     lambda s, q: _position(s, _digit(q[1]), pp_value(q[3], q[4]))),
    (6, [(0, 0x5B), (3, _SEMI), (4, "d"), (5, _H)],
     lambda s, q: _position(s, pp_value(q[1], q[2]), _digit(q[4]))),
    (7, [(0, 0x5B), (3, _SEMI), (6, _H)],
     lambda s, q: _position(s, pp_value(q[1], q[2]), pp_value(q[4], q[5]))),
    (3, [(0, 0x5B), (1, "d"), (2, _M)],
     lambda s, q: s.apply_attribute(_digit(q[1]))),
    (4, [(0, 0x5B), (1, "d"), (2, "d"), (3, _M)],
     lambda s, q: s.apply_colour(10 * _digit(q[1]) + _digit(q[2]))),
    (6, [(0, 0x5B), (2, _SEMI), (5, _M)],
     lambda s, q: (s.apply_attribute(x_value(q[1])),
                   s.apply_colour(xx_value(q[3], q[4])))),
    (6, [(0, 0x5B), (3, _SEMI), (5, _M)],
     lambda s, q: (s.apply_colour(xx_value(q[1], q[2])),
                   s.apply_attribute(x_value(q[4])))),
    (9, [(0, 0x5B), (2, _SEMI), (5, _SEMI), (8, _M)],
     lambda s, q: (s.apply_attribute(x_value(q[1])),
                   s.apply_colour(xx_value(q[3], q[4])),
                   s.apply_colour(xx_value(q[6], q[7])))),
    (9, [(0, 0x5B), (3, _SEMI), (5, _SEMI), (8, _M)],
     lambda s, q: (s.apply_colour(xx_value(q[1], q[2])),
                   s.apply_attribute(x_value(q[4])),
                   s.apply_colour(xx_value(q[6], q[7])))),
    (9, [(0, 0x5B), (3, _SEMI), (6, _SEMI), (8, _M)],
     lambda s, q: (s.apply_colour(xx_value(q[1], q[2])),
                   s.apply_colour(xx_value(q[4], q[5])),
                   s.apply_attribute(x_value(q[7])))),
]
assert len(LITERALS) == 22 and len(LAYOUTS) == 23


def play(data):
    """Yield (line number, screen) after the start string and every line."""
    s = Screen()
    s.interpret_line(START_STRING)
    yield 0, s
    for n, piece in enumerate(read_lines(data), 1):
        s.interpret_line(piece)
        yield n, s


def trace(data):
    return [s.trace_line(n) for n, s in play(data)]


def dump(data, after=None):
    last = None
    for n, s in play(data):
        last = s.dump(n)
        if after is not None and n == after:
            return last
    return last


def main(argv):
    if len(argv) >= 2 and argv[0] == "--trace":
        with open(argv[1], "rb") as f:
            data = f.read()
        out = sys.stdout
        for n, s in play(data):
            out.write(s.trace_line(n) + "\n")
        return 0
    if len(argv) >= 2 and argv[0] == "--dump":
        after = None
        if len(argv) >= 4 and argv[2] == "--after":
            after = int(argv[3])
        with open(argv[1], "rb") as f:
            data = f.read()
        print(dump(data, after))
        return 0
    sys.stderr.write("usage: esc_model.py --trace FILE | --dump FILE [--after N]\n")
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
