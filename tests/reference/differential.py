#!/usr/bin/env python3
"""Compare `vidro --trace` with the reference model, line by line.

Inputs: every file of the shared corpus beside the repository (when it
exists), examples/demo.esc, tests/data/*.esc, and deterministic random inputs
built to reach the corners: odd ESC forms, Shift_JIS pairs, CR/LF/TAB/NUL,
Ctrl-Z, lines longer than the reader's 1023 bytes, the cursor far off the
screen and 16-bit wrap-around of the cursor.

On the first differing line of an input it prints both trace lines, the
header of both --dump outputs and the cells that differ, then moves on.
Exit status: 0 when everything agrees, 1 otherwise, 2 on bad usage.

Usage: differential.py VIDRO SRCDIR [--random N] [--seed S] [--keep DIR]
                                   [--random-only]
"""

import glob
import os
import random
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import esc_model  # noqa: E402

ESC = b"\x1b"


def vidro_out(vidro, args, stdin=None):
    r = subprocess.run([vidro] + args, input=stdin, stdout=subprocess.PIPE,
                       stderr=subprocess.PIPE, timeout=120)
    return r.returncode, r.stdout.decode("latin-1"), r.stderr.decode("latin-1")


def report_difference(vidro, path, data, lineno, mine, theirs):
    out = ["DIFFERENT: %s line %d" % (path, lineno),
           "  vidro: %s" % theirs, "  model: %s" % mine]
    name, stdin = played_as(path, data)
    rc, vdump, err = vidro_out(vidro, ["--dump", name, "--after", str(lineno)], stdin)
    mdump = esc_model.dump(data, lineno)
    vl, ml = vdump.splitlines(), mdump.splitlines()
    for i in range(1, 6):
        a = vl[i] if i < len(vl) else "<missing>"
        b = ml[i] if i < len(ml) else "<missing>"
        out.append("  %-6s vidro: %-34s model: %s" % (
            "" if a == b else "DIFF", a, b))
    shown = 0
    for r in range(25):
        va = vl[6 + r].split(" ") if 6 + r < len(vl) else []
        ma = ml[6 + r].split(" ")
        for c in range(80):
            v = va[c] if c < len(va) else "<missing>"
            if v != ma[c]:
                if shown < 24:
                    out.append("  cell row %d col %d: vidro %s model %s"
                               % (r, c, v, ma[c]))
                shown += 1
    if shown > 24:
        out.append("  ... %d differing cells in all" % shown)
    pieces = list(esc_model.read_lines(data))
    if 1 <= lineno <= len(pieces):
        out.append("  line bytes: %r" % pieces[lineno - 1][:300])
    print("\n".join(out))


def played_as(path, data):
    """The name vidro plays path by, and its standard input: an archive
    named as a file is refused (its members are named ARCHIVE::MEMBER), so
    its own bytes come on standard input."""
    if os.path.basename(os.path.dirname(path)) == "archives":
        return "-", data
    return path, None


def compare(vidro, path, data=None):
    if data is None:
        with open(path, "rb") as f:
            data = f.read()
    try:
        name, stdin = played_as(path, data)
        rc, text, err = vidro_out(vidro, ["--trace", name], stdin)
    except subprocess.TimeoutExpired:
        print("FAILED: vidro --trace %s took more than 120 s" % path)
        return False
    if rc != 0:
        print("FAILED: vidro --trace %s exited %d: %s" % (path, rc, err.strip()))
        return False
    theirs = text.splitlines()
    n = 0
    for n, s in esc_model.play(data):
        mine = s.trace_line(n)
        t = theirs[n] if n < len(theirs) else "<missing>"
        if mine != t:
            report_difference(vidro, path, data, n, mine, t)
            return False
    if len(theirs) != n + 1:
        print("DIFFERENT: %s: vidro printed %d lines, model %d"
              % (path, len(theirs), n + 1))
        return False
    return True


# -- random inputs -----------------------------------------------------------

FINALS = b"ABCDHLMKJmsu*n)>;hl"
FIELD = b"0123456789012345 +-;;" + b"\x81\x0a\x09ABm"


def esc_form(rng):
    """One ESC sequence, well formed or nearly so."""
    kind = rng.random()
    if kind < 0.25:
        lit = rng.choice([b"[m", b"[s", b"[u", b"[H", b"[K", b"[0K", b"[1K",
                          b"[2K", b"[0J", b"[1J", b"[2J", b"[*", b"[6n",
                          b"[)0", b"[)3", b"[>3h", b"[>5l", b"[>1h", b"[>3n"])
        return ESC + lit
    if kind < 0.6:
        # A layout with digits in its fields, sometimes odd bytes.
        def num(width):
            if rng.random() < 0.15:
                return bytes(rng.choice(FIELD) for _ in range(width))
            return b"".join(b"%d" % rng.randrange(10) for _ in range(width))
        shape = rng.choice(["1", "2", "1;1H", "1;2H", "2;1H", "2;2H",
                            "1m", "2m", "1;2m", "2;1m", "1;2;2m", "2;1;2m",
                            "2;2;1m"])
        if shape in ("1", "2"):
            body = num(int(shape)) + bytes([rng.choice(b"ABCDLM")])
        else:
            body = b""
            for ch in shape:
                body += num(int(ch)) if ch.isdigit() else ch.encode()
        return ESC + b"[" + body
    if kind < 0.8:
        # Off-screen cursor and signed counts.
        return ESC + rng.choice([b"[99B", b"[-9A", b"[-9D", b"[99C", b"[99;99H",
                                 b"[0;0H", b"[00;00H", b"[-9;-9H", b"[99D",
                                 b"[ 9B", b"[+9L", b"[-5M", b"[99M", b"[99L",
                                 b"[25;80H", b"[26;1H", b"[1;81H", b"[9L"])
    # Anything: a bracket followed by random bytes, or a bare ESC.
    tail = bytes(rng.choice(FIELD + FINALS) for _ in range(rng.randrange(0, 8)))
    return ESC + (b"[" if rng.random() < 0.8 else b"") + tail


def sjis_pair(rng):
    lead = rng.choice([rng.randrange(0x81, 0xA0), rng.randrange(0xE0, 0xFD)])
    return bytes([lead, rng.randrange(0x40, 0xFD)])


def token(rng):
    k = rng.random()
    if k < 0.30:
        return esc_form(rng)
    if k < 0.50:
        return bytes(rng.randrange(0x20, 0x7F) for _ in range(rng.randrange(1, 12)))
    if k < 0.62:
        return b"".join(sjis_pair(rng) for _ in range(rng.randrange(1, 5)))
    if k < 0.64:
        return bytes([rng.choice([0x81, 0x9F, 0xE0, 0xFC])])  # lone lead byte
    if k < 0.80:
        return rng.choice([b"\n", b"\n", b"\r\n", b"\r", b"\t", b"\t\t", b"\x07"])
    if k < 0.82:
        return rng.choice([b"\0", b"\x1a"])
    if k < 0.86:
        return ESC + b"[" + b"%d" % rng.randrange(10) + b";" \
            + b"%02d" % rng.randrange(100) + b"H"
    if k < 0.88:
        return b"X" * rng.randrange(70, 90)
    return ESC + b"[%dm" % rng.choice([0, 1, 7, 8, 4]) \
        + ESC + b"[%02dm" % rng.randrange(28, 50)


def random_input(rng, i):
    style = i % 8
    parts = []
    if style == 0:
        # Rows past 32767: many [99B on one line, then erasures and text.
        parts.append(ESC + b"[99B" * rng.randrange(328, 335))
        for _ in range(rng.randrange(3, 12)):
            parts.append(rng.choice([ESC + b"[0J", ESC + b"[1J", ESC + b"[K",
                                     ESC + b"[1K", ESC + b"[L", ESC + b"[2L",
                                     ESC + b"[3M", b"abc", b"\t", b"\n",
                                     ESC + b"[9A", ESC + b"[-9A"]))
            parts.append(token(rng))
    elif style == 1:
        # A line far longer than 1023 bytes: the column passes 32767.
        n = rng.choice([1500, 33000, 32760 + rng.randrange(0, 40)])
        parts.append(ESC + b"[%d;%dH" % (rng.randrange(1, 10), rng.randrange(1, 10)))
        parts.append(bytes(rng.choice(b"ab\x82\xa0\t") for _ in range(n)))
        for _ in range(rng.randrange(2, 8)):
            parts.append(rng.choice([ESC + b"[K", ESC + b"[0K", ESC + b"[1K",
                                     ESC + b"[0J", ESC + b"[1J", b"\t", b"Z",
                                     ESC + b"[5C", ESC + b"[5D", ESC + b"[2K",
                                     ESC + b"[s", ESC + b"[u"]))
        parts.append(b"\n" + bytes(rng.choice(b"cd\r\n") for _ in range(40)))
    elif style == 2:
        # A sequence cut by the 1023-byte limit of the reader.
        pad = 1023 - rng.randrange(1, 9)
        parts.append(b"y" * pad + ESC + b"[12;34H" + b"tail\n")
        parts += [token(rng) for _ in range(rng.randrange(5, 30))]
    else:
        parts += [token(rng) for _ in range(rng.randrange(10, 120))]
    data = b"".join(parts)
    if rng.random() < 0.5:
        data += b"\n"
    return data


def pack(*atoms):
    """Join atoms so that none straddles the reader's 1023-byte pieces: a
    piece that an atom would overrun is filled up with the byte P first."""
    out = bytearray()
    for atom in atoms:
        used = len(out) - (out.rfind(b"\n") + 1)
        used %= 1023
        if len(atom) <= 1023 and used + len(atom) > 1023:
            out += b"P" * (1023 - used)
        out += atom
    return bytes(out)


def fixed_inputs():
    """Hand-made inputs for corners that random bytes reach too rarely."""
    down = [ESC + b"[H"] + [ESC + b"[99B"] * 330 + [ESC + b"[97B"]  # row 32767
    text_rows = [ESC + b"[%d;1H" % r + b"row %d" % r for r in range(1, 25)]
    coloured = [ESC + b"[44m"] + text_rows
    # Row 410, then 32768 + 10 text bytes: the column wraps to -32758, where
    # a run from the cursor lands inside the screen again (place 42).
    wrap_col = [ESC + b"[1;1H"] + [ESC + b"[99B"] * 4 + [ESC + b"[14B", ESC + b"[43m",
                                                        b"w" * (32768 + 10)]
    at_32767 = [ESC + b"[41m", ESC + b"[5;1H", b"a" * 32767]
    return [
        ("lf-on-row-32767", pack(*coloured, *down, b"\nafter\n", ESC + b"[s\n")),
        ("ed0-on-row-32767", pack(*coloured, *down, ESC + b"[0J\n")),
        ("ed1-on-row-32767", pack(*coloured, *down, ESC + b"[1J\n")),
        ("el-on-row-32767", pack(*coloured, *down, ESC + b"[K", ESC + b"[1K",
                                 ESC + b"[2K", b"\t\n")),
        ("el1-on-col-32767", pack(*at_32767, ESC + b"[1K\n")),
        ("el0-on-col-32767", pack(*at_32767, ESC + b"[K", ESC + b"[0J\n")),
        ("el0-on-col-minus-32758", pack(*wrap_col, ESC + b"[K\n")),
        ("el0-0k-on-col-minus-32758", pack(*wrap_col, ESC + b"[0K\n")),
        ("ed0-on-col-minus-32758", pack(*wrap_col, ESC + b"[0J\n")),
        ("el1-ed1-on-col-minus-32758", pack(*wrap_col, ESC + b"[1K", ESC + b"[1J\n")),
        ("tab-on-col-minus-32758", pack(*wrap_col, b"\t\t\n")),
        # Cursor moves across the 16-bit edge; no final LF, so the last trace
        # line shows where the cursor ended.
        ("up-from-row-minus-32768", pack(*down, b"\n", ESC + b"[5A")),
        ("up-by-minus-9-from-row-32767", pack(*down, ESC + b"[-9A")),
        ("down-from-row-32767", pack(*down, ESC + b"[9B")),
        ("forward-from-col-32767", pack(*at_32767, ESC + b"[5C")),
        ("backward-from-col-minus-32765", pack(*wrap_col[:-1], b"w" * (32768 + 3),
                                               ESC + b"[9D")),
        ("insert-below-lead-at-col-79", ESC + b"[3;80H\x82" + ESC + b"[3;1H" + ESC
         + b"[L" + ESC + b"[5;80H\x82" + ESC + b"[5;1H" + ESC + b"[2M\n"),
        ("reader-limits", b"q" * 1022 + b"\n" + b"r" * 1023 + b"\n" + b"s" * 1024
         + b"\r\n" + b"t\rt\0hidden\n" + b"u" * 2100 + b"\x1avanished\n"),
    ]


def main(argv):
    if len(argv) < 2:
        sys.stderr.write(__doc__)
        return 2
    vidro, srcdir = argv[0], argv[1]
    count, seed, keep, random_only = 300, 1, None, False
    rest = argv[2:]
    while rest:
        opt = rest.pop(0)
        if opt == "--random" and rest:
            count = int(rest.pop(0))
        elif opt == "--seed" and rest:
            seed = int(rest.pop(0))
        elif opt == "--random-only":
            random_only = True
        elif opt == "--keep" and rest:
            keep = rest.pop(0)
        else:
            sys.stderr.write("unknown option %s\n" % opt)
            return 2

    files = []
    corpus = os.path.join(os.path.dirname(os.path.abspath(srcdir)), "shared", "corpus")
    if os.path.isdir(corpus):
        for root, _dirs, names in sorted(os.walk(corpus)):
            files += [os.path.join(root, n) for n in sorted(names) if not n.endswith(".md")]
    else:
        print("no corpus at %s: skipped" % corpus)
    files.append(os.path.join(srcdir, "examples", "demo.esc"))
    files += sorted(glob.glob(os.path.join(srcdir, "tests", "data", "*.esc")))

    if random_only:
        files = []
    failures = 0
    for path in files:
        if os.path.exists(path) and not compare(vidro, path):
            failures += 1

    rng = random.Random(seed)
    with tempfile.TemporaryDirectory() as tmp:
        for name, data in fixed_inputs():
            path = os.path.join(keep or tmp, name + ".esc")
            with open(path, "wb") as f:
                f.write(data)
            if not compare(vidro, path, data):
                failures += 1
        for i in range(count):
            data = random_input(rng, i)
            path = os.path.join(keep or tmp, "random-%d-%03d.esc" % (seed, i))
            with open(path, "wb") as f:
                f.write(data)
            if not compare(vidro, path, data):
                failures += 1
                if keep is None:
                    print("  (rerun with --keep DIR to keep the input)")
    total = len(files) + len(fixed_inputs()) + count
    print("%d of %d inputs differ" % (failures, total))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
