"""The demo's scenes that move: the train, the eaters of double-byte text,
the bouncing ball and the rocket.  Rows and columns count from 0."""

from demo_art import centre, pad, wipe
from esc_writer import COLS, width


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
