"""Small pieces that the demo's scenes share: a fixed random source, text
placement, big letters and the curtain between scenes."""

from esc_writer import COLS, ROWS, width


class Rand:
    """A small linear congruential generator, so that the file never changes."""

    def __init__(self, seed):
        self.state = seed

    def below(self, n):
        self.state = (self.state * 1103515245 + 12345) & 0x7FFFFFFF
        return (self.state >> 8) % n

    def pick(self, items):
        return items[self.below(len(items))]


def centre(text):
    return (COLS - width(text)) // 2


def pad(text, cols):
    return text + " " * (cols - width(text))


RAINBOW = [1, 3, 2, 6, 4, 5, 7, 0]  # red, yellow, green, cyan, blue, magenta, white, grey

BIG = {
    "V": ["#   #", "#   #", "#   #", " # # ", "  #  "],
    "I": ["#####", "  #  ", "  #  ", "  #  ", "#####"],
    "D": ["#### ", "#   #", "#   #", "#   #", "#### "],
    "R": ["#### ", "#   #", "#### ", "#  # ", "#   #"],
    "O": [" ### ", "#   #", "#   #", "#   #", " ### "],
    "E": ["#####", "#    ", "#### ", "#    ", "#####"],
    "N": ["#   #", "##  #", "# # #", "#  ##", "#   #"],
}


def banner(word, keys, shadow):
    """Big letters as {(row, pixel column): colour key}; a pixel is two cells."""
    grid = {}
    for k, ch in enumerate(word):
        for r, line in enumerate(BIG[ch]):
            for x, p in enumerate(line):
                if p == "#":
                    grid[(r + 1, k * 7 + x + 1)] = shadow
    for k, ch in enumerate(word):
        for r, line in enumerate(BIG[ch]):
            for x, p in enumerate(line):
                if p == "#":
                    grid[(r, k * 7 + x)] = keys[k % len(keys)]
    return grid, len(word) * 7 - 1


def sweep_banner(f, word, keys, shadow, top, per_frame=1):
    """Draws big letters column by column, left to right."""
    grid, pixels = banner(word, keys, shadow)
    left = (COLS - 2 * pixels) // 2
    for px in range(pixels):
        for r in range(6):
            key = grid.get((r, px))
            if key:
                f.fill(top + r, left + 2 * px, 2, key)
        if px % per_frame == per_frame - 1:
            f.render()
            f.frame()
    f.render()
    f.frame()


def wipe(f, key):
    """A curtain of colour rises from the bottom ([0J), then the screen clears."""
    for r in range(ROWS - 1, -1, -2):
        f.erase_below(r, 0, key)
        f.frame()
    f.erase_below(0, 0, key)
    f.frame()
    f.clear()
    f.frame()


def twinkle(f, rnd, spots):
    r, c = rnd.pick(spots)
    f.put(r, c, rnd.pick(["★", "☆", "＊", "・", "　", "　"]), "f%d" % (1 + rnd.below(7)))
