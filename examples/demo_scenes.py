"""The scenes of the demo animation, in the order they play.

Each scene takes the Film and the random source and leaves the screen to the
next one.  Rows and columns are counted from 0 here; the Film writes them
from 1 in the positioning sequences.
"""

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


# ----- scenes -----------------------------------------------------------------


def scene_title(f, rnd):
    f.mark("title")
    f.clear()
    f.frame()
    sweep_banner(f, "VIDRO", ["b1", "b3", "b2", "b6", "b5"], "d4", top=1)

    title = "ＶＩＤＲＯ　アニメーション"
    tc = centre(title)
    hues = ["f1", "f3", "f2", "f6", "f4", "f5"]
    for i, ch in enumerate(title):
        f.put(8, tc + 2 * i, ch, hues[i % len(hues)])
        f.render()
        f.frame()
    f.wait(4)
    sub = "シフトＪＩＳの文字と色で遊ぶ　ＥＳＣシーケンス劇場"
    f.put(10, centre(sub), sub, "f7")
    f.render()
    f.wait(3)
    sub = "ｴｽｹｰﾌﾟ ｼｰｹﾝｽ ﾃﾞ ｳｺﾞｸ ﾃｷｽﾄ ｱﾆﾒｰｼｮﾝ ﾉ ｾｶｲ ﾍ ﾖｳｺｿ"
    f.put(11, centre(sub), sub, "f6")
    f.render()
    f.wait(3)
    for i, k in enumerate(RAINBOW):
        f.fill(13, i * 10, 10, "b%d" % k)
        f.fill(14, 70 - i * 10, 10, "d%d" % RAINBOW[7 - i])
        f.render()
        f.frame()
    foot = "DEMO.ESC  80x25  ﾏｲﾋﾞｮｳ ﾔｸ 36 ｷﾞｮｳ"
    f.put(24, centre(foot), foot, "f0")
    f.render()
    f.frame()

    spots = [(r, c) for r in (0, 7, 16, 20, 22) for c in range(2, 78, 6)]
    lines = [
        (17, "ようこそ！　これはＶＩＤＲＯのために描いたデモです。", "f7"),
        (19, "ﾀｲﾏｰ 1ｶｲ ﾆ 2ｷﾞｮｳ ｽﾞﾂ ﾖﾝﾃﾞ ｽｸﾞ ｶｷﾏｽ｡ ﾕｯｸﾘ ﾄﾞｳｿﾞ!", "f3"),
    ]
    for row, text, key in lines:
        f.save_cursor_at(row, centre(text))
        for ch in text:
            twinkle(f, rnd, spots)
            twinkle(f, rnd, spots)
            f.type_on(ch, key)
            f.frame()
        f.type_on("", key, cursor=" ")
        f.frame()
    for i in range(8):
        twinkle(f, rnd, spots)
        if i % 2 == 0:
            f.raw(8, tc, title, "f3", reverse=True)  # [7m: black on yellow
        else:
            f.raw(8, tc, title, "f7")
        f.wait(3)
    for i, ch in enumerate(title):
        f.put(8, tc + 2 * i, ch, hues[i % len(hues)])
    for _ in range(12):
        twinkle(f, rnd, spots)
        twinkle(f, rnd, spots)
        f.render()
        f.frame()
    wipe(f, "b4")


NAMES = ["黒", "赤", "緑", "黄", "青", "紫", "水", "白"]


def scene_palette(f, rnd):
    f.mark("palette")
    f.erase_line(0, 0, "b4")
    f.put(0, 2, "色見本　カラーパレット", "b4")
    f.put(0, 52, "ｺｰﾄﾞ 30-37 ﾓｼﾞ / 40-47 ﾊｲｹｲ", "b4")
    f.render()
    f.frame()
    left = 10

    def at(i):
        return left + 9 * i

    for i in range(8):
        f.put(2, at(i) + 1, "3%d/4%d" % (i, i), "f0")
    f.render()
    f.frame()
    rows = [
        (3, "文字色", lambda i: (NAMES[i] + "■■", "f%d" % i)),
        (4, "背景色", lambda i: (" " + NAMES[i] + "   ", "b%d" % i)),
        (5, "暗い背景", lambda i: (" " + NAMES[i] + "   ", "d%d" % i)),
        (6, "暗い文字", lambda i: (NAMES[i] + "■■", "e%d" % i if i else "f0")),
    ]
    for row, label, sample in rows:
        f.put(row, 0, label, "f7")
        for i in range(8):
            text, key = sample(i)
            if row == 3:
                # The bright attribute and the colour in one sequence.
                f.render()
                f.goto(row, at(i))
                f.colour_as(key, "[1;3%dm" % i)
                f.raw(row, at(i), text, key)
            else:
                f.put(row, at(i), text, key)
                f.render()
            f.frame()
        f.wait(2)
    f.put(7, 0, "反転", "f7")
    f.render()
    for i in range(1, 8):
        f.raw(7, at(i), NAMES[i] + "■■", "f%d" % i, reverse=True)
        f.frame()
    f.wait(6)

    title = "♪　イコライザー　♪"
    tc = centre(title)
    f.put(9, tc, title, "f5")
    base, tall = 21, 11
    heights = [0] * 8
    peaks = [0] * 8
    for k in range(8):
        f.put(base + 1, 6 + 9 * k, NAMES[RAINBOW[k]], "f%d" % RAINBOW[k])
    f.render()
    f.frame()
    for t in range(84):
        for k in range(8):
            h = heights[k] + rnd.below(5) - 2
            if t % 8 == 0:
                h += 3 + rnd.below(3)
            if t > 76:
                h = heights[k] - 2
            heights[k] = h = max(0 if t > 76 else 1, min(tall, h))
            if h >= peaks[k] or t > 76:
                peaks[k] = h
            elif t % 3 == 0:
                peaks[k] -= 1
            colour = RAINBOW[k]
            for j in range(tall + 1):
                row = base - j
                if j < h:
                    f.fill(row, 3 + 9 * k, 8, "b%d" % colour)
                elif j == peaks[k] and j > 0:
                    f.put(row, 3 + 9 * k, "━━━━", "f%d" % colour)
                else:
                    f.fill(row, 3 + 9 * k, 8, "n")
        if t % 12 == 0:
            f.raw(9, tc, title, "f5", reverse=(t % 24 == 0))
        f.render()
        f.frame()
    wipe(f, "b2")


BOARD_TOP = 5
KINDS = {"普通": "f7", "快速": "f3", "急行": "f2", "特急": "f1", "臨時": "f5"}
NOTES = {"定刻": "f2", "まもなく": "f6", "運休": "f1", "臨時": "f5"}


def pad(text, cols):
    return text + " " * (cols - width(text))


def entry_text(e):
    kind, time, dest, track, note = e
    return pad(kind, 6) + pad(time, 7) + pad(dest, 16) + pad(track, 9) + pad(note, 22)


def draw_entry(f, row, e):
    kind, time, dest, track, note = e
    f.fill(row, 0, COLS, "n")
    f.put(row, 2, kind, KINDS[kind])
    f.put(row, 8, time, "f7")
    f.put(row, 15, dest, "f7")
    f.put(row, 31, track, "f7")
    f.put(row, 40, note, NOTES.get(note, "f3"))


def announce(f, text, key):
    f.erase_line(2, 0, "n")  # [K
    f.put(2, 2, text, key)
    f.render()


def scene_station(f, rnd):
    f.mark("station")
    board = [
        ("普通", "10:02", "東京", "１番線", "定刻"),
        ("快速", "10:05", "横浜", "２番線", "定刻"),
        ("特急", "10:09", "大阪", "３番線", "定刻"),
        ("普通", "10:12", "名古屋", "１番線", "３分遅れ"),
        ("急行", "10:15", "京都", "４番線", "定刻"),
        ("普通", "10:18", "仙台", "２番線", "定刻"),
        ("特急", "10:21", "札幌", "３番線", "定刻"),
        ("快速", "10:24", "博多", "１番線", "定刻"),
        ("普通", "10:27", "金沢", "２番線", "定刻"),
        ("急行", "10:30", "広島", "４番線", "定刻"),
        ("普通", "10:33", "長崎", "１番線", "定刻"),
        ("特急", "10:36", "函館", "３番線", "定刻"),
    ]
    later = [
        ("快速", "10:39", "新潟", "２番線", "定刻"),
        ("普通", "10:42", "神戸", "１番線", "定刻"),
        ("急行", "10:45", "鹿児島", "４番線", "定刻"),
        ("特急", "10:48", "富士山", "５番線", "ビドロ号"),
        ("特急", "10:50", "月面基地", "０番線", "ロケット"),
        ("普通", "10:53", "金星", "９番線", "定刻"),
    ]
    clock = [10, 0]

    def tick_clock():
        f.put(0, 72, "%02d:%02d" % tuple(clock), "b6")
        clock[1] += 1

    f.erase_line(0, 0, "b6")
    f.put(0, 2, "ＶＩＤＲＯ駅　発車案内", "b6")
    tick_clock()
    f.render()
    f.frame()
    f.put(1, 2, "ﾎﾝｼﾞﾂﾓ ﾋﾞﾄﾞﾛ ﾃﾂﾄﾞｳ ｦ ｺﾞﾘﾖｳ ｲﾀﾀﾞｷ ｱﾘｶﾞﾄｳ ｺﾞｻﾞｲﾏｽ", "f0")
    f.render()
    f.frame()
    f.erase_line(3, 0, "b7")
    f.put(3, 2, entry_text(("種別", "時刻", "行先", "番線", "備考")), "b7")
    f.render()
    f.frame()
    for i, e in enumerate(board):
        draw_entry(f, BOARD_TOP + i, e)
        f.render()
        f.wait(2)
    f.wait(8)

    def flash(rows, times=3):
        for _ in range(times):
            for i in rows:
                e = board[i]
                f.raw(BOARD_TOP + i, 2, entry_text(e), KINDS[e[0]], reverse=True)
            f.wait(3)
            for i in rows:
                draw_entry(f, BOARD_TOP + i, board[i])
            f.render()
            f.wait(3)

    def depart():
        e = board[0]
        board[0] = e[:4] + ("まもなく",)
        draw_entry(f, BOARD_TOP, board[0])
        announce(f, "まもなく　%s行きが発車します" % e[2], "f6")
        f.wait(4)
        flash([0])
        f.delete_lines(BOARD_TOP, 1)  # [1M: the board moves up
        del board[0]
        tick_clock()
        f.render()
        f.wait(4)
        board.append(later.pop(0))
        draw_entry(f, BOARD_TOP + len(board) - 1, board[-1])
        f.render()
        f.wait(5)

    depart()
    depart()
    announce(f, "お知らせ：　臨時列車を　ご案内します", "f5")
    f.wait(6)
    extra = ("臨時", "10:13", "ＶＩＤＲＯ", "７番線", "臨時")
    f.insert_lines(BOARD_TOP + 2, 1)  # [1L: the rows below make room
    f.wait(4)
    board.insert(2, extra)
    draw_entry(f, BOARD_TOP + 2, extra)
    f.render()
    flash([2], times=2)
    f.wait(6)
    depart()
    announce(f, "強風のため　３本が　運休になりました", "f1")
    for i in (3, 4, 5):
        board[i] = board[i][:4] + ("運休",)
        draw_entry(f, BOARD_TOP + i, board[i])
        f.render()
        f.wait(2)
    flash([3, 4, 5], times=2)
    f.delete_lines(BOARD_TOP + 3, 3)  # [3M: three rows at once
    del board[3:6]
    f.wait(6)
    while later and len(board) < 12:
        board.append(later.pop(0))
        draw_entry(f, BOARD_TOP + len(board) - 1, board[-1])
        f.render()
        f.wait(3)
    depart()
    announce(f, "ビドロ号が　まいります　ご注意ください", "f3")
    f.wait(20)
    wipe(f, "b6")


def train_sprite():
    """The rows of the little train, front on the right, with a colour per cell."""

    def car(label, key):
        rows = [" " + "_" * 11 + " ", "|" + pad(label, 11) + "|", "|_ﾛ_ﾛ_ﾛ_ﾛ__|", "  (|)   (|)  "]
        return [""] + rows, key

    def loco():
        rows = ["        ||    ", "  ____ _||__  ", " |ﾛﾛ| VIDRO |>", " |__|_______| ", "  (|)(|)(|)   "]
        return rows, "f1"

    parts = [car("ﾋﾞﾄﾞﾛ  1ｺﾞｳ", "f6"), (["", " ", "=", "=", " "], "f0"),
             car("ｱﾆﾒ    2ｺﾞｳ", "f2"), (["", " ", "=", "=", " "], "f0"), loco()]
    sprite = []
    for r in range(5):
        line = []
        for rows, key in parts:
            cols = max(width(x) for x in rows)
            text = pad(rows[r], cols)
            for ch in text:
                k = key
                if ch == "ﾛ" or (rows is parts[-1][0] and ch in "VIDRO"):
                    k = "f3"
                elif ch in "()|" and r == 4:
                    k = "f7"
                elif ch == "|" and r == 0:
                    k = "f0"
                line.append((ch, k))
        sprite.append(line)
    return sprite


def draw_sprite(f, top, x, sprite, spoke):
    """Draws a sprite whose leading and trailing blanks are transparent."""
    for r, line in enumerate(sprite):
        chars = [ch for ch, _ in line]
        first = next((i for i, ch in enumerate(chars) if ch != " "), None)
        if first is None:
            continue
        last = max(i for i, ch in enumerate(chars) if ch != " ")
        for i in range(first, last + 1):
            c = x + i
            if 0 <= c < COLS:
                ch, key = line[i]
                if ch == "|" and r == 4:
                    ch = spoke
                f.put(top + r, c, ch, key)


def scene_train(f, rnd):
    f.mark("train")
    f.erase_below(19, 0, "b2")  # [0J in green: the ground
    f.frame()
    f.put(18, 0, "=" * COLS, "f0")
    f.render()
    f.frame()
    for r, (c, n) in enumerate([(8, 4), (6, 8), (6, 8), (8, 4)]):
        f.fill(1 + r, c, n, "b3")
    f.render()
    f.frame()
    peak = 60
    for i in range(10):
        w = 2 + 4 * i
        left = peak - w // 2
        key = "b7" if i < 3 else "b4"
        f.fill(5 + i, left, w, key)
        if i == 3:
            for c in range(left, left + w, 4):
                f.fill(5 + i, c, 2, "b7")
        f.render()
        f.frame()
    f.put(12, peak - 3, "富士山", "b4")
    f.put(21, 4, "ＶＩＤＲＯ駅", "b2")
    f.put(22, 4, "ﾌｼﾞｻﾝ ﾏﾃﾞ ｱﾄ 3ｴｷ", "b2")
    f.put(21, 56, "ｼｭｯﾊﾟﾂ ｼﾝｺｳ!", "b2")
    f.render()
    f.wait(6)
    background = list(f.canvas)

    sprite = train_sprite()
    length = len(sprite[1])
    chimney = 27 + 9  # the column of the chimney within the sprite
    smoke = []
    spokes = ["|", "/", "-"]
    for t, x in enumerate(range(-length, COLS + 1)):
        f.canvas = list(background)
        if t % 3 == 0 and 0 <= x + chimney < COLS:
            smoke.append([12, x + chimney, 0])
        for puff in smoke:
            puff[2] += 1
            if puff[2] % 2 == 0:
                puff[0] -= 1
        smoke = [p for p in smoke if p[2] < 14 and p[0] >= 1]
        for row, col, age in smoke:
            ch = "@" if age < 4 else "O" if age < 7 else "o" if age < 10 else "."
            behind = background[row * COLS + col][2]
            # Text over a colour can only be black on that colour.
            key = {(0, 0, 255): "b4", (255, 255, 255): "b7"}.get(behind)
            f.put(row, col, ch, key or ("f7" if age < 7 else "f0"))
        draw_sprite(f, 13, x, sprite, spokes[t % 3])
        sound = "ｶﾞﾀﾝ" if (t // 6) % 2 == 0 else "ｺﾞﾄﾝ"
        if 0 <= x + 14 and x + 18 <= COLS:
            f.put(20, x + 14, sound, "b2")
        f.render()
        f.frame()
    f.canvas = list(background)
    f.render()
    f.wait(8)
    wipe(f, "b0")


def scene_pacman(f, rnd):
    f.mark("double-byte")
    f.put(0, 2, "全角文字の上書き", "f3")
    f.put(1, 2, "ﾊﾝｶｸ 1ﾊﾞｲﾄ ｶﾞ ｾﾞﾝｶｸ ﾓｼﾞ ﾉ ﾏｴﾊﾝﾌﾞﾝ ｦ ｳﾜｶﾞｷ ｽﾙﾄ, ｳｼﾛﾊﾝﾌﾞﾝ ﾓ ｷｴﾙ", "f7")
    f.render()
    f.frame()
    rows = [6, 11, 16]
    food = [
        "・" * 40,
        "漢字も　ひらがなも　カタカナも　ぜんぶ　パクパク　食べちゃうぞ！",
        "ＡＢＣＤＥＦＧＨＩＪＫＬＭＮＯＰＱＲＳＴＵＶＷＸＹＺ",
    ]
    food = [text + "・" * ((COLS - width(text)) // 2) for text in food]
    food[-1] = food[-1][:-1] + "★"  # the power pellet comes last
    keys = ["f7", "f6", "f2"]
    for r in (4, 8, 9, 13, 14, 18):
        f.put(r, 0, "━" * 40, "f4")
        f.render()
        f.frame()
    for r, text, key in zip(rows, food, keys):
        assert width(text) == COLS, text
        f.put(r, 0, text, key)
        f.render()
        f.frame()
    f.wait(10)

    path = [(r, c) for r in rows for c in range(0, COLS, 2)]
    actors = [(0, "f3", "Cc"), (5, "f1", "&&"), (9, "f5", "&&")]
    for t in range(len(path)):
        for delay, key, looks in actors:
            i = t - delay
            if i < 0:
                continue
            r, c = path[i]
            look = looks[t % 2]
            if i > 0 and path[i - 1][0] == r:
                # One run from the old cell: the byte that lands on the first
                # half of a double-byte character blanks its second half.
                f.raw(r, c - 2, "  " + look, key)
            else:
                if i > 0:
                    f.raw(path[i - 1][0], path[i - 1][1], " ", "n")
                f.raw(r, c, look, key)
        f.frame()

    # The pellet is eaten: the ghosts turn blue and run, and are caught.
    row = rows[-1]
    pac = COLS - 2
    ghosts = [[path[-1 - delay][1], None] for delay, _, _ in actors[1:]]
    points = 200
    for t in range(42):
        f.fill(row, 0, COLS, "n")
        for ghost in ghosts:
            if ghost[1] is None:
                if pac <= ghost[0]:
                    ghost[1] = (points, t)
                    points *= 2
                else:
                    ghost[0] -= t % 2
                    f.put(row, ghost[0], "&", "f4" if t < 30 or t % 4 < 2 else "f7")
            if ghost[1] and t - ghost[1][1] < 12:
                f.put(row, ghost[0] + 1, str(ghost[1][0]), "f6")
        if pac >= 0:
            f.put(row, pac, ">-"[t % 2], "f3")
        pac -= 2
        f.render()
        f.frame()
    f.put(21, centre("ﾊﾟｸﾊﾟｸ... ｺﾞﾁｿｳｻﾏ ﾃﾞｼﾀ!"), "ﾊﾟｸﾊﾟｸ... ｺﾞﾁｿｳｻﾏ ﾃﾞｼﾀ!", "f3")
    f.render()
    f.wait(24)
    wipe(f, "b5")


def scene_breakout(f, rnd):
    f.mark("breakout")
    f.put(0, 2, "ブロック崩し", "f3")
    f.put(0, 16, "ﾎﾞｰﾙ ｶﾞ ﾊﾈﾙ!", "f7")
    f.put(1, 0, "┏" + "━" * 38 + "┓", "f4")
    for r in range(2, 18):
        f.put(r, 0, "┃", "f4")
        f.put(r, 78, "┃", "f4")
    note = "ﾎﾞｰﾙ ﾊ ｾﾞﾝｶｸ ﾉ ●: 1ｺﾏ ﾆ 2ｹﾀ ｽｽﾐ, ｹｽﾄｷ ﾊ ｽﾍﾟｰｽ 2ﾊﾞｲﾄ"
    f.put(20, centre(note), note, "f0")
    f.render()
    f.frame()
    brick_rows = {4: 1, 5: 3, 6: 2, 7: 6, 8: 5}
    bricks = {}
    for r, colour in brick_rows.items():
        for k in range(19):
            bricks[(r, k)] = True
            f.fill(r, 2 + 4 * k, 3, "b%d" % colour)
        f.render()
        f.frame()
    score = [0]

    def show_score():
        f.put(0, 50, "得点 %04d  残り %02d" % (score[0], len(bricks)), "f7")

    show_score()
    bx, by, dx, dy = 38, 15, 2, -1
    paddle_row, paddle_w = 16, 12
    px = bx - paddle_w // 2 + 1
    def hit(r, c):
        """Takes the brick at the cell if there is one."""
        if r not in brick_rows or not bricks.pop((r, (c - 2) // 4), None):
            return False
        f.fill(r, 2 + 4 * ((c - 2) // 4), 4, "n")
        score[0] += 10 * (10 - r)
        show_score()
        return True

    def aim(x, y, d):
        """How many bricks are left in the column that the ball would reach first
        going up with the step d; -1 when it would get above them all."""
        for _ in range(60):
            if not 2 <= x + d <= 76:
                d = -d
            x, y = x + d, y - 1
            if y < 2:
                return -1
            k = (x - 2) // 4
            if (y, k) in bricks:
                return sum((r, k) in bricks for r in brick_rows)
        return 99

    for t in range(250):
        if by + dy >= paddle_row:
            dy = -1
            # The paddle sends the ball where it digs deepest, so that it soon
            # breaks through and bounces about above the wall.
            dx = min((2, -2), key=lambda d: (aim(bx, by, d), rnd.below(2)))
        if not 2 <= bx + dx <= 76:
            dx = -dx
        if by + dy < 2:
            dy = -dy
        if hit(by + dy, bx + dx):
            dy = -dy
        elif hit(by, bx + dx):
            dx = -dx
        nx, ny = bx + dx, by + dy
        if hit(ny, nx) or not 2 <= nx <= 76:
            nx, ny = bx, by
        f.fill(by, bx, 2, "n")
        bx, by = nx, ny
        f.put(by, bx, "●", "f7")
        # The paddle follows the ball, two columns a step at most.
        want = max(2, min(78 - paddle_w, bx - paddle_w // 2 + 1))
        px += max(-2, min(2, want - px))
        f.fill(paddle_row, 2, 76, "n")
        f.fill(paddle_row, px, paddle_w, "b7")
        f.render()
        f.frame()
    f.fill(by, bx, 2, "n")
    msg = "ナイスプレー！"
    for i in range(6):
        f.raw(13, centre(msg), msg, "f6", reverse=(i % 2 == 0))
        f.wait(3)
    f.wait(10)
    wipe(f, "b1")


ROCKET = [
    ("    ##    ", "b1"),
    ("   ####   ", "b1"),
    ("  ######  ", "b7"),
    ("  ######  ", "b7"),
    ("  ######  ", "b7"),
    ("  ######  ", "b7"),
    (" ######## ", "b1"),
    ("##  ##  ##", "b1"),
]
ROCKET_TEXT = [(3, 3, "ＶＩ"), (4, 3, "ＤＲ"), (5, 4, "Ｏ")]


def draw_rocket(f, top, left, rnd, flame):
    for r, (shape, key) in enumerate(ROCKET):
        for i, ch in enumerate(shape):
            if ch == "#":
                f.fill(top + r, left + i, 1, key)
    for r, c, text in ROCKET_TEXT:
        f.put(top + r, left + c, text, "b7")
    f.fill(top + 7, left + 4, 2, "b0")
    if flame:
        f.put(top + 8, left + 3, rnd.pick(["vVVv", "VvvV", "VVVV"]), rnd.pick(["f1", "f3"]))
        f.put(top + 9, left + 4, rnd.pick([":.", ".:", "::"]), "f1")


def scene_rocket(f, rnd):
    f.mark("rocket")
    top, left = 10, 35
    f.erase_below(20, 0, "b2")
    f.frame()
    f.fill(19, 28, 24, "b0")
    for r in range(9, 19):
        f.put(r, 28, "|=|", "f0")
    draw_rocket(f, top, left, rnd, flame=False)
    f.put(1, 2, "月面基地行き　ロケット　ビドロ２号", "f6")
    f.render()
    f.frame()
    for n in "５４３２１":
        f.put(4, 50, "発射まで　あと　" + n, "f3")
        f.render()
        f.wait(7)
    f.raw(4, 50, "発射！　　　　　　", "f1", reverse=True)
    draw_rocket(f, top, left, rnd, flame=True)
    f.render()
    f.wait(6)
    f.erase_line(4, 50, "n")
    moon = [12, 20, 24, 26, 26, 24, 20, 12]
    flight = 70
    for t in range(flight + len(moon) + 2):
        f.insert_lines(0, 1)  # [1L at the top: everything moves down a row
        k = t - flight
        if 0 <= k < len(moon):
            w = moon[len(moon) - 1 - k]
            f.fill(0, 40 - w // 2, w, "b3")
            if k in (2, 5):
                f.fill(0, 40 - w // 2 + 4, 2, "d3")
                f.fill(0, 40 + w // 2 - 8, 4, "d3")
            if k == 4:
                f.put(0, 36, "月面", "b3")
        else:
            for _ in range(1 + rnd.below(3)):
                f.put(0, rnd.below(COLS), rnd.pick([".", "*", "+", "･", "."]), "f%d" % rnd.below(8))
        for r in range(top + 1, top + 11):
            f.fill(r, left - 1, 12, "n")
        draw_rocket(f, top, left, rnd, flame=True)
        f.render()
        f.frame()
    for r in range(top + 8, top + 10):
        f.fill(r, left, 10, "n")
    f.render()
    msg = "月に　到着しました！"
    for i in range(6):
        f.raw(21, centre(msg), msg, "f3", reverse=(i % 2 == 0))
        f.wait(3)
    f.wait(12)
    wipe(f, "b4")


CREDITS = [
    ("ＶＩＤＲＯ　デモ　アニメーション", "f3"),
    ("", ""),
    ("企画・構成　　　ＶＩＤＲＯ　プロジェクト", "f7"),
    ("台本　　　　　　make_demo.py", "f7"),
    ("文字　　　　　　シフトＪＩＳ", "f7"),
    ("画面　　　　　　８０桁　×　２５行", "f7"),
    ("速さ　　　　　　毎秒　約３６行", "f7"),
    ("", ""),
    ("出演", "f6"),
    ("機関車　ビドロ号", "f2"),
    ("食いしん坊の　Ｃ君", "f3"),
    ("追いかける　＆と＆", "f1"),
    ("はねる　ボール", "f7"),
    ("ロケット　ビドロ２号", "f5"),
    ("お月さま", "f3"),
    ("", ""),
    ("ｽﾍﾟｼｬﾙ ｻﾝｸｽ", "f6"),
    ("ｺﾞﾗﾝ ｸﾀﾞｻｯﾀ ｱﾅﾀ", "f7"),
]


def scene_credits(f, rnd):
    f.mark("credits")
    for text, key in CREDITS + [("", "")] * 8:
        if text:
            # Roles and names line up; the other lines are centred.
            f.raw(ROWS - 1, 18 if "　　　" in text else centre(text), text, key)
        if rnd.below(2):
            f.put(ROWS - 1, rnd.pick([2, 6, 70, 76]), rnd.pick(["☆", "・"]), "f%d" % (1 + rnd.below(7)))
        f.goto(ROWS - 1, 0)
        f.frame(scroll=True)  # the line feed on the bottom row scrolls
        f.wait(2)


def scene_end(f, rnd):
    f.mark("end")
    f.clear()
    f.frame()
    sweep_banner(f, "END", ["b1", "b3", "b2"], "d4", top=3)
    thanks = "ご覧いただき　ありがとうございました"
    f.save_cursor_at(12, centre(thanks))
    for ch in thanks:
        f.type_on(ch, "f7")
        f.frame()
    f.type_on("", "f7", cursor=" ")
    f.frame()
    bye = "ﾏﾀ ｱｿﾋﾞﾆ ｷﾃﾈ!"
    f.put(14, centre(bye), bye, "f6")
    f.render()
    f.wait(6)
    hint = "ﾓｳ 1ﾄﾞ ﾐﾙﾆﾊ ｼｽﾃﾑ ﾒﾆｭｰ ﾉ RePlay ｦ ﾄﾞｳｿﾞ"
    f.put(22, centre(hint), hint, "f0")
    f.render()
    last = "ＶＩＤＲＯ　アニメーション　おわり"
    for i in range(9):
        f.raw(17, centre(last), last, "f3", reverse=(i % 2 == 0))
        f.wait(4)
    f.wait(20)


SCENES = (scene_title, scene_palette, scene_station, scene_train, scene_pacman,
          scene_breakout, scene_rocket, scene_credits, scene_end)
