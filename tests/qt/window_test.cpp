// Windows: outer sizes and metrics, size notifications, closing, the system
// menu, and the open-file and font dialogs.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QLineEdit>
#include <QListWidget>
#include <QScreen>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "tests/qt/open_file_box.h"
#include "tests/qt/qt_test_util.h"

namespace {

// Drives a Win32-style window interface that runs on Qt and checks it from both sides: the
// messages, return values and structures a program sees, and the widget the user sees. LoggingProc
// appends chosen messages to g_log, which the fixture empties before it creates each window and
// which tests empty again so that their indices count from the step under test. Posted messages
// and window system events need turns of the event loop, so those tests run ProcessUntil before
// they look. The dialog tests block inside a modal call, so their steps are queued on a zero timer
// beforehand and run in the dialog's own event loop.
struct Seen {
    UINT message;
    WPARAM wParam;
    int width;
    int height;
};
std::vector<Seen> g_log;
// Filled in during WM_CREATE, so it can be compared with the instance given to CreateWindow once
// that call has returned.
HINSTANCE g_createInstance = nullptr;

LRESULT LoggingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CREATE) {
        const CREATESTRUCT* create = CreateStructFromParam(lParam);
        g_createInstance = create != nullptr ? create->hInstance : nullptr;
    }
    // Tests read g_log by index and by exact count, so adding a message here can shift their
    // expectations. Paint and mouse messages, for example, stay out of the log.
    if (message == WM_SIZE || message == WM_SYSCOMMAND || message == WM_CREATE ||
        message == WM_DESTROY || message == WM_CLOSE || message == WM_KEYDOWN ||
        message == WM_CHAR) {
        // For WM_SIZE the two halves of lParam are the client width and height, such as 316 and
        // 197. For the other messages they are just the halves of whatever lParam carries.
        g_log.push_back({message, wParam, LOWORD(lParam), HIWORD(lParam)});
    }
    // The system's own commands start at 0xF000, so smaller ids belong to items a program
    // appended, such as 2 for Pause. Those end here once logged, while SC_MAXIMIZE goes on to
    // DefWindowProc, which carries it out.
    if (message == WM_SYSCOMMAND && wParam < 0xF000) return 0;
    return DefWindowProc(window, message, wParam, lParam);
}

struct WindowFixture : testing::Test {
    HWND window = nullptr;
    // Used purely as a value to compare: it goes in through CreateWindow and must come back in the
    // CREATESTRUCT.
    HINSTANCE instance = reinterpret_cast<HINSTANCE>(uintptr_t{0x42});
    void SetUp() override {
        // The static initialiser registers the class for the first test that runs. Later tests
        // reuse the stored result instead of registering the same name again.
        static const bool registered = [] {
            WNDCLASS wc{};
            wc.style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;
            wc.lpfnWndProc = LoggingProc;
            static HBRUSH black = CreateSolidBrush(RGB(0, 0, 0));  // kept for the whole run
            wc.hbrBackground = black;
            wc.lpszClassName = "WindowTest";
            return RegisterClass(&wc) != 0;
        }();
        ASSERT_TRUE(registered);
        // Must come before CreateWindow, because WM_CREATE and the first WM_SIZE are sent during
        // that call and the metrics test expects them at indices 0 and 1.
        g_log.clear();
        // 81 x 25 cells of 4 x 9, the start-up size on a 640 x 480 screen.
        window = CreateWindow("WindowTest", "VIDRO", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                              CW_USEDEFAULT, 324, 225, nullptr, nullptr, instance, nullptr);
        ASSERT_NE(window, nullptr);
    }
    void TearDown() override {
        DestroyWindow(window);
        // The condition never holds, so this runs exactly five turns, giving events still queued a
        // chance to be handled before the next test starts.
        ProcessUntil([] { return false; }, 5);
    }
    // Filters the log afresh on each call, so it can be polled inside ProcessUntil. The result may
    // be empty, and callers must know there is an entry before using back() or an index.
    std::vector<Seen> Sizes() {
        std::vector<Seen> sizes;
        for (const Seen& s : g_log)
            if (s.message == WM_SIZE) sizes.push_back(s);
        return sizes;
    }
};

TEST_F(WindowFixture, MetricsAreFixedAndTheClientIsTheOuterSizeLessThem) {
    EXPECT_EQ(GetSystemMetrics(SM_CXFRAME), 4);
    EXPECT_EQ(GetSystemMetrics(SM_CYFRAME), 4);
    EXPECT_EQ(GetSystemMetrics(SM_CYCAPTION), 20);
    // The screen metrics are tied to the available geometry, so space reserved by the desktop is
    // not counted as screen.
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), available.width());
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), available.height());

    ASSERT_GE(g_log.size(), 2u);
    EXPECT_EQ(g_log[0].message, WM_CREATE);
    EXPECT_EQ(g_createInstance, instance);
    EXPECT_EQ(g_log[1].message, WM_SIZE);
    EXPECT_EQ(g_log[1].wParam, SIZE_RESTORED);
    // The outer width 324 less two frames of 4 gives 316. The outer height 225 less two frames of
    // 4 and the caption of 20 gives 197.
    EXPECT_EQ(g_log[1].width, 316);
    EXPECT_EQ(g_log[1].height, 197);
    RECT client;
    GetClientRect(window, &client);
    EXPECT_EQ(client.right, 316);
    EXPECT_EQ(client.bottom, 197);
    EXPECT_EQ(WindowSurface(window)->size(), QSize(316, 197));
    EXPECT_TRUE(GetUpdateRect(window, nullptr, FALSE));  // the new window needs its first paint
}

TEST_F(WindowFixture, SetWindowPosNotifiesOnlyARealChangeAndInvalidatesEverything) {
    ShowWindow(window, SW_SHOWNORMAL);
    ProcessUntil([] { return false; }, 10);
    // Clears the update region left from showing the window, so what is found below comes from the
    // resize alone.
    ValidateRect(window, nullptr);
    g_log.clear();
    SetWindowPos(window, nullptr, 0, 0, 80 * 8 + 8, 25 * 16,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_DRAWFRAME);
    RECT update;
    // Read before the event loop turns again, since a repaint would empty the region. The outer
    // 648 x 400 less 8 and 28 gives the client area of 640 x 372.
    ASSERT_TRUE(GetUpdateRect(window, &update, FALSE));
    EXPECT_EQ(update.left, 0);
    EXPECT_EQ(update.top, 0);
    EXPECT_EQ(update.right, 640);
    EXPECT_EQ(update.bottom, 372);
    // The window system's own resize event that follows adds no second notification.
    ProcessUntil([] { return false; }, 10);
    ASSERT_EQ(Sizes().size(), 1u);
    EXPECT_EQ(Sizes()[0].width, 640);
    EXPECT_EQ(Sizes()[0].height, 400 - 28);
    EXPECT_EQ(WindowWidget(window)->size(), QSize(640, 372));

    g_log.clear();
    // The same outer size a second time changes nothing, so no WM_SIZE may follow, neither at once
    // nor after ten turns.
    SetWindowPos(window, nullptr, 0, 0, 80 * 8 + 8, 25 * 16, SWP_NOMOVE | SWP_NOZORDER);
    ProcessUntil([] { return false; }, 10);
    EXPECT_TRUE(Sizes().empty());
}

TEST_F(WindowFixture, MaximiseAndRestoreNotifyTheirKinds) {
    ShowWindow(window, SW_SHOWNORMAL);
    ProcessUntil([] { return false; }, 10);
    g_log.clear();
    PostMessage(window, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    // Waits for the width as well as the kind, so a maximised notification that still carries the
    // old width of 316 does not end the wait.
    ASSERT_TRUE(ProcessUntil([this] {
        return !Sizes().empty() && Sizes().back().wParam == SIZE_MAXIMIZED &&
               Sizes().back().width > 316;
    }));
    ShowWindow(window, SW_SHOWNORMAL);
    // back() needs no empty check here: the wait above found an entry, and the log has not been
    // cleared since.
    ASSERT_TRUE(ProcessUntil(
        [this] { return Sizes().back().wParam == SIZE_RESTORED && Sizes().back().width == 316; }));
    EXPECT_EQ(Sizes().back().height, 197);
}

TEST_F(WindowFixture, ASizeSetWhileMaximisedTakesEffectWhenShownNormal) {
    ShowWindow(window, SW_SHOWMAXIMIZED);
    ASSERT_TRUE(ProcessUntil(
        [this] { return !Sizes().empty() && Sizes().back().wParam == SIZE_MAXIMIZED; }));
    // What the font change does: fit the window, then show it normal.
    SetWindowPos(window, nullptr, 0, 0, 80 * 8 + 8, 25 * 16, SWP_NOMOVE | SWP_NOZORDER);
    ShowWindow(window, SW_SHOWNORMAL);
    // Runs a fixed number of turns rather than stopping at the first match, so a late event that
    // brought back the maximised size would show up as the last entry.
    ProcessUntil([] { return false; }, 50);
    EXPECT_EQ(Sizes().back().wParam, SIZE_RESTORED);
    EXPECT_EQ(Sizes().back().width, 640);
    EXPECT_EQ(Sizes().back().height, 372);
    EXPECT_EQ(WindowWidget(window)->size(), QSize(640, 372));
}

TEST_F(WindowFixture, ClosingTheWidgetGoesThroughWmCloseToWmDestroy) {
    ShowWindow(window, SW_SHOWNORMAL);
    g_log.clear();
    // No event loop turn follows, so both messages must have been delivered by the time close()
    // returns.
    WindowWidget(window)->close();
    ASSERT_GE(g_log.size(), 2u);
    EXPECT_EQ(g_log[0].message, WM_CLOSE);
    EXPECT_EQ(g_log[1].message, WM_DESTROY);
    // Once the window is destroyed, asking for its surface must give null.
    EXPECT_EQ(WindowSurface(window), nullptr);
}

TEST_F(WindowFixture, KeysArriveAsKeyDownAndChar) {
    ShowWindow(window, SW_SHOWNORMAL);
    g_log.clear();
    QTest::keyClick(WindowWidget(window), Qt::Key_P);
    QTest::keyClick(WindowWidget(window), Qt::Key_F5);
    // Three entries are expected from two keys: P gives a key-down with the key code 'P' and then
    // the character 'p', while F5 gives a key-down and no character.
    ProcessUntil([] { return g_log.size() >= 3; });
    ASSERT_EQ(g_log.size(), 3u);
    EXPECT_EQ(g_log[0].message, WM_KEYDOWN);
    EXPECT_EQ(g_log[0].wParam, 'P');
    EXPECT_EQ(g_log[1].message, WM_CHAR);
    EXPECT_EQ(g_log[1].wParam, 'p');
    EXPECT_EQ(g_log[2].wParam, VK_F1 + 4);
}

TEST_F(WindowFixture, SystemMenuHoldsThePlatformItemsThenTheAppendedOnes) {
    ShowWindow(window, SW_SHOWNORMAL);
    HMENU menu = GetSystemMenu(window, FALSE);
    AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenu(menu, MF_STRING, 2, "Pause");
    AppendMenu(menu, MF_STRING, 3, "Continue");
    // EnableMenuItem returns the state the item had before the call: enabled the first time,
    // grayed the second. An id that is not in the menu gives -1.
    EXPECT_EQ(EnableMenuItem(menu, 3, MF_GRAYED), MF_ENABLED);
    EXPECT_EQ(EnableMenuItem(menu, 3, MF_GRAYED), MF_GRAYED);
    EXPECT_EQ(EnableMenuItem(menu, 99, MF_GRAYED), -1);

    QMenu* popup = OpenSystemMenu(window, QPoint(10, 10));
    ASSERT_NE(popup, nullptr);
    std::vector<std::string> texts;
    for (QAction* a : popup->actions())
        texts.push_back(a->isSeparator() ? "-" : a->text().toStdString());
    EXPECT_EQ(texts, (std::vector<std::string>{"Restore", "Move", "Size", "Minimize", "Maximize",
                                               "-", "Close", "-", "Pause", "Continue"}));
    // Positions count separators: seven platform entries take 0 to 6, the appended separator is 7,
    // so Pause is 8 and Continue is 9.
    QAction* pause = popup->actions()[8];
    QAction* cont = popup->actions()[9];
    EXPECT_TRUE(pause->isEnabled());
    EXPECT_FALSE(cont->isEnabled());
    EXPECT_FALSE(popup->actions()[0]->isEnabled());  // Restore, the window being normal

    g_log.clear();
    // A real click at the item's position, rather than a trigger of the action, tests that the
    // popup itself refuses a grayed item. The popup has to stay open afterwards, because the next
    // click uses it too.
    QTest::mouseClick(popup, Qt::LeftButton, Qt::NoModifier, popup->actionGeometry(cont).center());
    ProcessUntil([] { return false; }, 10);
    EXPECT_TRUE(g_log.empty()) << "a grayed item was chosen";
    QTest::mouseClick(popup, Qt::LeftButton, Qt::NoModifier, popup->actionGeometry(pause).center());
    ASSERT_TRUE(ProcessUntil([] { return !g_log.empty(); }));
    EXPECT_EQ(g_log[0].message, WM_SYSCOMMAND);
    // The id given to AppendMenu comes back as wParam.
    EXPECT_EQ(g_log[0].wParam, 2);
}

// Captions and menu items of Shift_JIS bytes show as every other name does
// (text/), also where Qt's own converter decided otherwise: it dropped a
// lead byte at the end and made U+001A of a bad second byte.
TEST_F(WindowFixture, CaptionsAndMenuItemsOfShiftJisDecodeAsNamesDo) {
    // Three whole double-byte characters, then a lone lead byte 0x83, which must show as U+FFFD
    // instead of vanishing.
    const char* caption = "VIDRO - \x83\x65\x83\x58\x83\x67\x83";
    SetWindowText(window, caption);
    EXPECT_EQ(WindowWidget(window)->windowTitle().toStdString(), "VIDRO - テスト\uFFFD");
    // After one whole character, 0x81 is a lead byte but 0x25 cannot be its second byte. The lead
    // becomes U+FFFD and 0x25 is kept as the character it is by itself, "%".
    AppendMenu(GetSystemMenu(window, FALSE), MF_STRING, 2, "\x83\x65\x81\x25");
    QMenu* popup = OpenSystemMenu(window, QPoint(10, 10));
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->actions().back()->text().toStdString(), "テ\uFFFD%");
    popup->close();
}

TEST_F(WindowFixture, RightClickOpensTheSystemMenu) {
    ShowWindow(window, SW_SHOWNORMAL);
    QTest::mouseClick(WindowWidget(window), Qt::RightButton, Qt::NoModifier, QPoint(5, 5));
    // The popup is a child of the window's widget, and the last child menu is taken as the one
    // just opened.
    auto menus = WindowWidget(window)->findChildren<QMenu*>();
    ASSERT_FALSE(menus.isEmpty());
    EXPECT_TRUE(menus.back()->isVisible());
    menus.back()->close();
}

// Runs the open-file dialog over a fresh temporary folder for each test. The request in ofn points
// at path and title, which serve as input and output, and a test may run the dialog several times,
// each run starting from the path the last one left.
struct OpenFileDialog : testing::Test {
    QTemporaryDir dir;
    std::string path = "unchanged", title = "unchanged";
    OPENFILENAME ofn{};
    void SetUp() override {
        // The names are picked for what they separate: 9 and 10 for numeric order, "a" and "B" for
        // order and matching regardless of case, a leading dot for hidden files, and a file within
        // a subfolder.
        for (const char* name :
             {"a.esc", "B.ESC", "10.esc", "9.esc", "c.txt", "d.LZH", ".hidden.esc", "sub/e.esc"}) {
            // Creates the parent folder first, which matters for "sub/e.esc", since opening a file
            // does not create its folder.
            QDir(dir.path()).mkpath(QFileInfo(dir.filePath(QString::fromLatin1(name))).path());
            QFile f(dir.filePath(QString::fromLatin1(name)));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
        // Pairs of label and pattern, each ended by a NUL. The literal's own terminator supplies
        // the second NUL that ends the list. It is static because ofn keeps the pointer after
        // SetUp returns.
        static const char kFilter[] = "(*.ESC)\0*.ESC\0(*.*)\0*.*\0(Archives)\0*.LZH;*.ZIP\0";
        ofn.lpstrFilter = kFilter;
        // Filter indices count from 1, so this selects the first pair, "(*.ESC)", which is index 0
        // in the combo box.
        ofn.nFilterIndex = 1;
        ofn.lpstrFile = &path;
        ofn.lpstrFileTitle = &title;
        ofn.lpstrTitle = "VIDRO";
        ofn.Flags = OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST;
    }
    // Qt cannot remove a name that does not decode.
    void TearDown() override { std::filesystem::remove_all(dir.path().toStdString()); }
    std::string InDir(const char* name) const {
        return QDir(dir.path()).absoluteFilePath(QString::fromLatin1(name)).toStdString();
    }
    // Runs the dialog with the steps run once it shows.
    BOOL Run(const std::function<void(const OpenFileBox&)>& steps) {
        // Must be queued before GetOpenFileName, which does not return until the dialog closes.
        // That blocking also keeps the locals captured by reference alive while the steps run.
        QTimer::singleShot(0, [&] {
            const OpenFileBox box = OpenFileBox::Shown();
            ASSERT_TRUE(box);
            steps(box);
            // Closes a dialog that the steps left open, including when a failed ASSERT returned
            // from them early. Without this GetOpenFileName would wait for ever. Steps that choose
            // nothing therefore make Run return FALSE.
            if (OpenFileBox::Shown()) box.Click(QStringLiteral("Cancel"));
        });
        return GetOpenFileName(&ofn);
    }
};

TEST_F(OpenFileDialog, ListsFoldersThenFilesInNaturalOrderThroughEachFilter) {
    path = InDir("c.txt");  // the box starts in the current file's folder, with its name
    QStringList esc, all, archives;
    QString named, folder, caption;
    EXPECT_FALSE(Run([&](const OpenFileBox& box) {
        // Everything is copied out while the dialog is open and compared after Run, when its
        // widgets are no longer at hand.
        caption = box.dialog->windowTitle();
        named = box.Name()->text();
        folder = box.Folder();
        EXPECT_EQ(box.Type()->currentText(), QStringLiteral("(*.ESC)"));
        EXPECT_EQ(box.Type()->count(), 3);
        esc = box.Items();
        box.Type()->setCurrentIndex(1);
        all = box.Items();
        box.Type()->setCurrentIndex(2);
        archives = box.Items();
    }));
    EXPECT_EQ(caption, QStringLiteral("VIDRO"));
    EXPECT_EQ(named, QStringLiteral("c.txt"));
    EXPECT_EQ(folder, dir.path());
    // Order is by number and without regard to case: 9 before 10, "a" before "B". The pattern
    // "*.ESC" takes both cases, folders pass each filter, and the hidden file is missing even
    // under "*.*".
    EXPECT_EQ(esc, QStringList({"../", "sub/", "9.esc", "10.esc", "a.esc", "B.ESC"}));
    EXPECT_EQ(all,
              QStringList({"../", "sub/", "9.esc", "10.esc", "a.esc", "B.ESC", "c.txt", "d.LZH"}));
    EXPECT_EQ(archives, QStringList({"../", "sub/", "d.LZH"}));
    // Cancel leaves both fields as they were.
    EXPECT_EQ(path, InDir("c.txt"));
    EXPECT_EQ(title, "unchanged");
}

TEST_F(OpenFileDialog, ChoosesAFileByTheListOrByNameAcrossFoldersAndOnlyOneThatExists) {
    path = InDir("a.esc");
    QString note;
    EXPECT_TRUE(Run([&](const OpenFileBox& box) {
        box.Name()->setText(QStringLiteral("missing.esc"));
        box.Click(QStringLiteral("OK"));
        // Read while the dialog is still up, since a refused name must leave it open with the
        // reason shown.
        note = box.Note();
        ASSERT_TRUE(OpenFileBox::Shown()) << "a name that does not exist was accepted";
        box.DoubleClick(QStringLiteral("sub/"));
        EXPECT_EQ(box.Items(), QStringList({"../", "e.esc"}));
        // Row 0 is "../", so row 1 is e.esc. Selecting it must copy its name into the name field.
        box.List()->setCurrentRow(1);
        EXPECT_EQ(box.Name()->text(), QStringLiteral("e.esc"));
        box.List()->setFocus();
        QTest::keyClick(box.List(), Qt::Key_Return);
    }));
    EXPECT_TRUE(note.contains(QStringLiteral("missing.esc")));
    EXPECT_EQ(path, InDir("sub/e.esc"));
    EXPECT_EQ(title, "e.esc");

    // A name typed with a folder part, from the folder listed; then a folder.
    EXPECT_TRUE(Run([&](const OpenFileBox& box) {
        // The previous run left path at sub/e.esc, so this dialog starts in sub and has to go up
        // first.
        box.DoubleClick(QStringLiteral("../"));
        box.Name()->setText(QStringLiteral("sub/../B.ESC"));
        QTest::keyClick(box.Name(), Qt::Key_Return);
    }));
    // The typed "sub/../B.ESC" comes back with the ".." resolved.
    EXPECT_EQ(path, InDir("B.ESC"));
    EXPECT_EQ(title, "B.ESC");
    EXPECT_TRUE(Run([&](const OpenFileBox& box) {
        // OK on a folder's name opens that folder and keeps the dialog up. Choosing the folder
        // itself takes the separate button, which returns the one now listed.
        box.Name()->setText(QStringLiteral("sub"));
        box.Click(QStringLiteral("OK"));  // goes into it
        box.Click(QStringLiteral("Choose Folder"));
    }));
    EXPECT_EQ(path, InDir("sub"));
    EXPECT_EQ(title, "sub");

    // Shift_JIS names typed as their characters: データ/テスト.esc.
    const std::string folder = dir.path().toStdString() + "/\x83\x66\x81\x5B\x83\x5E";
    // Built from raw Shift_JIS bytes, as the name is stored on disk. The path returned must hold
    // these same bytes, not the UTF-8 form of the characters typed.
    const std::string file = folder + "/\x83\x65\x83\x58\x83\x67.esc";
    std::filesystem::create_directory(folder);
    std::ofstream(file) << "x\n";
    EXPECT_TRUE(Run([&](const OpenFileBox& box) {
        // The last run chose the folder sub, so this dialog starts inside it and the name needs
        // the leading "../".
        box.Name()->setText(QStringLiteral("../データ/テスト.esc"));
        QTest::keyClick(box.Name(), Qt::Key_Return);
    }));
    EXPECT_EQ(path, file);
    EXPECT_EQ(title, "\x83\x65\x83\x58\x83\x67.esc");
}

TEST(ChooseFontDialog, OffersMeasuredFixedPitchFamiliesAndWritesTheChoiceBack) {
    const QStringList families = FixedPitchFamilies();
    EXPECT_TRUE(families.contains(QStringLiteral("IPAGothic")));
    EXPECT_TRUE(families.contains(QStringLiteral("VL Gothic")));
    EXPECT_FALSE(families.contains(QStringLiteral("VL PGothic")));
    EXPECT_FALSE(families.contains(QStringLiteral("IPAPGothic")));
    // Fixed pitch, but without kanji (Nimbus Mono PS comes from two foundries
    // where it is installed); kanji, but Latin only from other fonts.
    for (const char* without : {"DejaVu Sans Mono", "Nimbus Mono PS", "Droid Sans Fallback"}) {
        // Compares prefixes, so a family listed with a suffix after its name, such as a foundry,
        // is caught as well.
        for (const QString& family : families)
            EXPECT_FALSE(family.startsWith(QLatin1String(without))) << without;
    }
    // Each family once.
    EXPECT_EQ(std::set<QString>(families.begin(), families.end()).size(),
              static_cast<size_t>(families.size()));

    LOGFONT lf{};
    lf.lfHeight = 9;
    lf.lfWidth = 4;
    std::strcpy(lf.lfFaceName, "\x95\x57\x8F\x80\x83\x53\x83\x56\x83\x62\x83\x4E");
    CHOOSEFONT cf{};
    cf.lpLogFont = &lf;
    cf.Flags = CF_SCREENFONTS | CF_INITTOLOGFONTSTRUCT | CF_FIXEDPITCHONLY | CF_FORCEFONTEXIST;
    QString startedOn;
    // Queued ahead of ChooseFont for the same reason as in Run: the call blocks until the dialog
    // is closed.
    QTimer::singleShot(0, [&] {
        QWidget* dialog = QApplication::activeModalWidget();
        ASSERT_NE(dialog, nullptr);
        auto* list = dialog->findChild<QListWidget*>();
        // Noted before the selection changes, to show which family the dialog picks for the face
        // name in lf.
        startedOn = list->currentItem()->text();
        dialog->findChild<QSpinBox*>()->setValue(20);
        list->setCurrentItem(
            list->findItems(QStringLiteral("VL Gothic"), Qt::MatchExactly).first());
        qobject_cast<QDialog*>(dialog)->accept();
    });
    EXPECT_TRUE(ChooseFont(&cf));
    EXPECT_EQ(startedOn, QStringLiteral("IPAGothic"));
    EXPECT_STREQ(lf.lfFaceName, "VL Gothic");
    EXPECT_EQ(lf.lfHeight, 20);
    // The width was 4 on entry, so a value from 9 to 11 shows it was measured anew for the chosen
    // face, about half the height of 20.
    EXPECT_GE(lf.lfWidth, 9);
    EXPECT_LE(lf.lfWidth, 11);

    // Cancel leaves the description alone.
    const LOGFONT before = lf;
    QTimer::singleShot(0,
                       [] { qobject_cast<QDialog*>(QApplication::activeModalWidget())->reject(); });
    EXPECT_FALSE(ChooseFont(&cf));
    // Compares the whole structure byte for byte, so a cancelled dialog may not touch any field of
    // the caller's description.
    EXPECT_EQ(std::memcmp(&before, &lf, sizeof lf), 0);
}

}  // namespace
