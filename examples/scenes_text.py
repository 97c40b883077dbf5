"""The demo's scenes made of text: the title, the colour palette, the
departure board, the credits and the end.  Rows and columns count from 0."""

from demo_art import RAINBOW, centre, pad, sweep_banner, twinkle, wipe
from esc_writer import COLS, ROWS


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
