"""Writes ESC animation files one line at a time.

A Film keeps two pictures of the 80 x 25 screen.  `model` is what the player
will hold after the lines written so far: every sequence written here is also
carried out on it, with the player's own rules (a run of text is stored cell by
cell and the cursor is not wrapped; a byte that lands on the first half of a
double-byte character blanks its second half; insert, delete and the line feed
on the bottom row leave white on black as the current colours).  `canvas` is
the picture the scene wants next; `render` writes only the cells that differ,
which makes the model equal to it.  Scenes either draw on the canvas and render, or write
sequences directly when the effect of a sequence is the point (an erasure, a
scroll, a half-width byte over a double-byte character); the canvas then takes
the model's picture.

Only sequences that the player recognises are written, and `check_file`
confirms that every ESC of the finished file starts one, with the length that
was meant.
"""

import re

ROWS, COLS = 25, 80
ESC = b"\x1b"
MAX_LINE = 1023  # the player reads at most this many bytes of a line at once

BLACK = (0, 0, 0)
WHITE = (255, 255, 255)


def hue(i, level):
    """Colour i of the eight (0 black ... 7 white) at the given level."""
    red = level if i in (1, 3, 5, 7) else 0
    green = level if i in (2, 3, 6, 7) else 0
    blue = level if i in (4, 5, 6, 7) else 0
    return (red, green, blue)


def _palette():
    """Colour keys: the (foreground, background) they give and how to get there."""
    keys = {"n": ((WHITE, BLACK), "[m")}
    for i in range(8):
        fg = (127, 127, 127) if i == 0 else hue(i, 255)
        keys["f%d" % i] = ((fg, BLACK), "[3%dm" % i)  # colour text on black
        bg = (191, 191, 191) if i == 0 else hue(i, 255)
        keys["b%d" % i] = ((BLACK, bg), "[4%dm" % i)  # black text on colour
        # Reverse mode within the sequence: the colour at level 191.
        keys["d%d" % i] = ((BLACK, hue(i, 191)), "[7;4%dm" % i)
        if i:
            # The same, swapped back by a reverse in the next sequence.
            keys["e%d" % i] = ((hue(i, 191), BLACK), "[7;4%dm\x1b[7m" % i)
    return keys


KEYS = _palette()
BLANK = (0x20, WHITE, BLACK)


def is_lead(byte):
    return 0x81 <= byte <= 0x9F or 0xE0 <= byte <= 0xFC


def sjis(text):
    return text.encode("cp932")


def width(text):
    """Columns that text takes: one per byte in Shift_JIS."""
    return len(sjis(text))


def row_units(cells, row):
    """(start, width) of the characters of a row, read as the player paints it."""
    units = []
    c = 0
    while c < COLS:
        w = 2 if is_lead(cells[row * COLS + c][0]) and c < COLS - 1 else 1
        units.append((c, w))
        c += w
    return units


class Film:
    def __init__(self, snapshot_every=25):
        self.snapshot_every = snapshot_every
        self.lines = []
        self.buf = bytearray()
        self.model = [BLANK] * (ROWS * COLS)
        self.canvas = list(self.model)
        self.row = self.col = 0
        self.fg, self.bg = WHITE, BLACK
        self.saved = (0, 0)
        self.pending = bytearray()  # text not yet stored in the model
        self.marks = []  # (line number, scene name)
        self.snapshots = {}  # line number -> (cells, cursor, colours) after that line
        self.split_lines = 0

    # ----- the model: the player's rules -------------------------------------

    def _store(self, place, cell):
        if 0 <= place < ROWS * COLS:
            self.model[place] = cell

    def _byte_at(self, place):
        return self.model[place][0] if 0 <= place < ROWS * COLS else 0

    def _put_text(self, data, bounded=True):
        n = len(data)
        if n <= 0:
            return
        if bounded and not (0 <= self.row < ROWS and 0 <= self.col and self.col + n <= COLS):
            raise ValueError("text %r at row %d, column %d leaves the screen"
                             % (bytes(data), self.row, self.col))
        p = self.row * COLS + self.col
        lead = is_lead(self._byte_at(p + n - 1))
        for i, b in enumerate(data):
            self._store(p + i, (b, self.fg, self.bg))
        if lead:
            self._store(p + n, BLANK)
        self.col += n

    def _move_rows(self, top, n, down):
        r0, c0 = self.row, self.col
        for _ in range(n):
            if down:
                for r in range(ROWS - 2, top - 1, -1):
                    if 0 <= r < ROWS:
                        self.model[(r + 1) * COLS:(r + 2) * COLS] = self.model[r * COLS:(r + 1) * COLS]
                self.row = top
            else:
                for r in range(top, ROWS - 1):
                    if 0 <= r < ROWS:
                        self.model[r * COLS:(r + 1) * COLS] = self.model[(r + 1) * COLS:(r + 2) * COLS]
                self.row = ROWS - 1
            self.col = 0
            self.fg, self.bg = WHITE, BLACK
            self._put_text(b" " * COLS)
        self.row, self.col = r0, c0

    def _line_feed(self, scroll):
        self.col = 0
        self.row += 1
        if self.row >= ROWS:
            if not scroll:
                raise ValueError("unplanned scroll at line %d" % (len(self.lines) + 1))
            self.row = 0
            self._move_rows(0, 1, down=False)
            self.row = ROWS - 1

    # ----- writing ----------------------------------------------------------

    def _flush(self):
        if self.pending:
            self._put_text(self.pending)
            self.buf += self.pending
            self.pending = bytearray()

    def seq(self, body):
        """Writes ESC + body; the caller carries out its effect on the model."""
        self._flush()
        self.buf += ESC + body.encode("ascii")

    def text(self, data):
        self.pending += data

    def goto(self, r, c):
        self._flush()
        if (r, c) == (self.row, self.col):
            return
        forms = ["[%d;%dH" % (r + 1, c + 1)]
        if (r, c) == (0, 0):
            forms.append("[H")
        # Two-digit counts: a one-digit move followed by a capital letter
        # would be read as a longer form.
        if r == self.row and 0 < c - self.col <= 99:
            forms.append("[%02dC" % (c - self.col))
        if r == self.row and 0 < self.col - c <= 99 and self.col <= COLS:
            forms.append("[%02dD" % (self.col - c))
        self.seq(min(forms, key=len))
        self.row, self.col = r, c

    def colour(self, key):
        pair, body = KEYS[key]
        if pair != (self.fg, self.bg):
            self._flush()
            self.buf += ESC + body.encode("ascii")
            self.fg, self.bg = pair

    def frame(self, scroll=False):
        """Ends the current line; the player shows it as one step.  With scroll
        the line feed on the bottom row scrolls the screen up."""
        if scroll:
            self._sync()
        self._flush()
        if self.row >= ROWS - 1 and not scroll:
            self.seq("[H")  # park the cursor so that the line feed cannot scroll
            self.row = self.col = 0
        self._line_feed(scroll)
        if scroll:
            self._adopt()
        line = bytes(self.buf)
        if len(line) + 1 > MAX_LINE:
            raise ValueError("line %d is %d bytes long" % (len(self.lines) + 1, len(line) + 1))
        self.lines.append(line)
        self.buf = bytearray()
        if len(self.lines) % self.snapshot_every == 0:
            self.snapshots[len(self.lines)] = (list(self.model), (self.row, self.col),
                                               (self.fg, self.bg))

    def wait(self, n):
        for _ in range(n):
            self.frame()

    def mark(self, name):
        self.marks.append((len(self.lines) + 1, name))

    # ----- sequences written directly ----------------------------------------

    def _sync(self):
        self.render()

    def _adopt(self):
        self.canvas = list(self.model)

    def clear(self):
        """[2J: every cell white on black, cursor home."""
        self._sync()
        self.seq("[2J")
        self.model = [BLANK] * (ROWS * COLS)
        self.row = self.col = 0
        self._adopt()

    def erase_line(self, r, c, key):
        """[K: blanks from the column to the end of the row in the colour."""
        self._sync()
        self.goto(r, c)
        self.colour(key)
        self.seq("[K")
        self._put_text(b" " * (COLS - c))
        self.col = c
        self._adopt()

    def erase_below(self, r, c, key):
        """[0J: blanks from the cell to the end of the screen in the colour."""
        self._sync()
        self.goto(r, c)
        self.colour(key)
        self.seq("[0J")
        self._put_text(b" " * (COLS - c))
        for rr in range(r + 1, ROWS):
            self.row, self.col = rr, 0
            self._put_text(b" " * COLS)
        self.row, self.col = r, c
        self._adopt()

    def insert_lines(self, r, n):
        """[nL at row r: the rows from r down move down n rows."""
        self._sync()
        self.goto(r, 0)
        self.seq("[%dL" % n if n < 10 else "[%02dL" % n)
        self._move_rows(r, n, down=True)
        self._adopt()

    def delete_lines(self, r, n):
        """[nM at row r: the rows below move up n rows."""
        self._sync()
        self.goto(r, 0)
        self.seq("[%dM" % n if n < 10 else "[%02dM" % n)
        self._move_rows(r, n, down=False)
        self._adopt()

    def colour_as(self, key, body):
        """Sets the colours of key with another sequence of the same effect."""
        self._flush()
        self.buf += ESC + body.encode("ascii")
        self.fg, self.bg = KEYS[key][0]

    def raw(self, r, c, text, key, reverse=False):
        """Writes text as one run at (r, c), optionally after [7m."""
        self._sync()
        self.goto(r, c)
        self.colour(key)
        if reverse:
            self.seq("[7m")
            self.fg, self.bg = self.bg, self.fg
        self.text(sjis(text))
        self._flush()
        self._adopt()

    def save_cursor_at(self, r, c):
        """[s with the cursor at (r, c)."""
        self._sync()
        self.goto(r, c)
        self.seq("[s")
        self.saved = (r, c)

    def type_on(self, text, key, cursor="_"):
        """[u, the text, [s, then a cursor mark: typing that goes on where the
        previous line left off, whatever the line feeds did to the cursor."""
        self._sync()
        self.seq("[u")
        self.row, self.col = self.saved
        self.colour(key)
        self.text(sjis(text))
        self._flush()
        self.seq("[s")
        self.saved = (self.row, self.col)
        if cursor:
            self.text(sjis(cursor))
            self._flush()
        self._adopt()

    # ----- the canvas ----------------------------------------------------------

    def put(self, r, c, text, key):
        """Draws text on the canvas; nothing is written until render."""
        pair = KEYS[key][0]
        for ch in text:
            data = sjis(ch)
            if not (0 <= r < ROWS and 0 <= c and c + len(data) <= COLS):
                raise ValueError("%r at row %d, column %d leaves the screen" % (text, r, c))
            for b in data:
                self.canvas[r * COLS + c] = (b, pair[0], pair[1])
                c += 1
        return c

    def fill(self, r, c, n, key):
        if n > 0:
            self.put(r, c, " " * n, key)

    def render(self):
        """Writes what makes the model equal to the canvas."""
        for _ in range(6):
            changed = False
            for r in range(ROWS):
                for s, e in self._runs(r):
                    if len(self.buf) > MAX_LINE - 300:
                        # Too much for one line: the picture takes two steps.
                        self.split_lines += 1
                        self.frame()
                    self._write_run(r, s, e)
                    changed = True
            if not changed:
                return
        raise RuntimeError("render did not settle")

    def _runs(self, r):
        base = r * COLS
        model, canvas = self.model, self.canvas
        if model[base:base + COLS] == canvas[base:base + COLS]:
            return []
        units = row_units(canvas, r)
        unit_at = {}
        for s, w in units:
            for k in range(w):
                unit_at[s + k] = (s, s + w)
        model_units = row_units(model, r)
        model_trail = {s + 1 for s, w in model_units if w == 2}
        runs = []
        for s, w in units:
            if model[base + s:base + s + w] == canvas[base + s:base + s + w]:
                continue
            e = s + w
            # Never leave the first half of a double-byte character without its
            # second half, and take in the second half that the player would
            # otherwise blank behind the run.
            while s in model_trail and s > 0:
                s = unit_at[s - 1][0]
            while e < COLS and is_lead(model[base + e - 1][0]):
                e = unit_at[e][1]
            if runs and s - runs[-1][1] <= 3:
                runs[-1] = (min(s, runs[-1][0]), max(e, runs[-1][1]))
            else:
                runs.append((s, e))
        return runs

    def _write_run(self, r, s, e):
        self.goto(r, s)
        c = s
        while c < e:
            b, fg, bg = self.canvas[r * COLS + c]
            if (fg, bg) != (self.fg, self.bg):
                self.colour(_key_of(fg, bg))
            self.text(bytes([b]))
            c += 1
        self._flush()

    def data(self):
        return b"".join(line + b"\r\n" for line in self.lines)


_BY_PAIR = {}
for _key, (_pair, _body) in sorted(KEYS.items(), key=lambda kv: len(kv[1][1])):
    _BY_PAIR.setdefault(_pair, _key)


def _key_of(fg, bg):
    return _BY_PAIR[(fg, bg)]


# ----- the player's recognition of sequences, for checking the file -----------

LITERALS = ["[m", "[s", "[u", "[H", "[K", "[0K", "[1K", "[2K", "[0J", "[1J", "[2J", "[*",
            "[6n", "[)0", "[)3", "[>3h", "[>3l", "[>3n", "[>5l", "[>5h", "[>1l", "[>1h"]
LAYOUTS = ["[dA", "[ppA", "[dB", "[ppB", "[dC", "[ppC", "[dD", "[ppD", "[dL", "[ppL",
           "[dM", "[ppM", "[d;dH", "[d;ppH", "[pp;dH", "[pp;ppH", "[dm", "[ddm",
           "[x;xxm", "[xx;xm", "[x;xx;xxm", "[xx;x;xxm", "[xx;xx;xm"]


def _layout_tests(layout):
    tests = []
    i = 0
    while i < len(layout):
        if layout.startswith("pp", i) or layout.startswith("xx", i):
            tests += [None, None]
            i += 2
        elif layout[i] == "x":
            tests.append(None)
            i += 1
        elif layout[i] == "d":
            tests.append("digit")
            i += 1
        else:
            tests.append(layout[i].encode("ascii")[0])
            i += 1
    return tests


_LAYOUT_TESTS = [(layout, _layout_tests(layout)) for layout in LAYOUTS]


def recognise(after):
    """Length of the form that the bytes after an ESC start, 0 for none."""
    for literal in LITERALS:
        if after.startswith(literal.encode("ascii")):
            return len(literal)
    for _layout, tests in _LAYOUT_TESTS:
        if len(after) < len(tests):
            continue
        if all(t is None or (after[i] in b"0123456789" if t == "digit" else after[i] == t)
               for i, t in enumerate(tests)):
            return len(tests)
    return 0


_INTENDED = re.compile(rb"\x1b(\[[0-9;]*[A-Za-z*])")


def check_file(data):
    """Raises unless every ESC starts a recognised form of the meant length."""
    lines = data.split(b"\n")
    if lines[-1] != b"":
        raise ValueError("the file does not end with a line end")
    for number, line in enumerate(lines[:-1], 1):
        if not line.endswith(b"\r") or b"\r" in line[:-1]:
            raise ValueError("line %d does not end in CR-LF" % number)
        body = line[:-1] + b"\n"  # what the player's reader hands on
        if len(body) > MAX_LINE or b"\x00" in body or b"\x1a" in body or b"\t" in body:
            raise ValueError("line %d cannot be read as one line" % number)
        for m in re.finditer(rb"\x1b", body):
            meant = _INTENDED.match(body, m.start())
            got = recognise(body[m.start() + 1:])
            if not meant or got != len(meant.group(1)):
                raise ValueError("line %d: ESC at byte %d read as %d bytes: %r"
                                 % (number, m.start(), got, body[m.start():m.start() + 12]))
