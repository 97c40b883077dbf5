// Records behind the handles of the Qt platform layer, shared by its files.
#pragma once

#include <QImage>
#include <QPointer>
#include <QRegion>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/backend.h"

class QDialog;
struct QtWindow;

// GDI objects: fonts, brushes, icons and cursors share one handle type.
struct QtObject {
    enum Kind { kFont, kBrush, kIcon, kCursor } kind;
    bool stock = false;
    explicit QtObject(Kind k) : kind(k) {}
    virtual ~QtObject() = default;
};

struct QtBrush : QtObject {
    COLORREF colour;
    explicit QtBrush(COLORREF c) : QtObject(kBrush), colour(c) {}
};

struct QtIcon : QtObject {
    QImage image;
    QtIcon() : QtObject(kIcon) {}
};

// Glyphs rendered for one device pixel ratio: alpha masks per character and
// finished cells per character and colour pair.
struct GlyphCache {
    std::unordered_map<uint32_t, QImage> masks;                    // code -> Grayscale8
    std::unordered_map<uint64_t, std::vector<uint32_t>> coloured;  // code|fg|bg -> pixels
};

struct QtFont : QtObject {
    LOGFONT logFont{};
    QFont qfont;     // the family and weight, pixel size = cell height
    int cellWidth;   // a single-byte character's cell
    int cellHeight;  //
    int ascent;      // of the scaled glyphs, in cell pixels
    bool antialias;
    std::unordered_map<int, GlyphCache> caches;  // by device pixel ratio x 100
    QtFont() : QtObject(kFont) {}
};

struct QtMenuItem {
    UINT id;
    UINT flags;  // MF_SEPARATOR, MF_GRAYED
    std::string text;
};

struct QtMenu {
    QtWindow* owner;
    std::vector<QtMenuItem> items;  // the appended ones
};

struct QtWindowClass {
    std::string name;
    UINT style;
    WNDPROC_T procedure;
    HBRUSH background;
    HICON icon;
};

#include "platform/qt/surface_widget.h"

struct QtWindow {
    WNDPROC_T procedure = nullptr;
    UINT classStyle = 0;
    COLORREF background = RGB(0, 0, 0);
    QPointer<SurfaceWidget> widget;  // none for a surface window
    QImage surface;                  // client size x dpr
    QSize client;                    // logical pixels
    QRegion update;                  // logical pixels
    QRect shownPending;              // asked of the widget since its last paint
    bool destroyed = false;
    // The last size notification, so an unchanged size sends none.
    int lastSizeKind = -1;
    QSize lastSize;
    QSize normalClient;  // the client size of the normal (restored) state
    QtMenu systemMenu;
    QPointer<QDialog> dialog;  // set for a dialog's handle
    bool dialogEnded = false;
    int dialogResult = 0;
    DLGPROC dialogProcedure = nullptr;
    QString overlayText;  // drawn over the surface when shown, never into it
    unsigned overlaySerial = 0;
    // The status overlay as ShowStatusOverlay set it last; also drawn over
    // the surface only.
    QString statusText;
    QRect statusBar;
    int statusProgress = -1;
    int statusOpacity = 0;
    bool pauseMark = false;
};

struct QtContext {
    QtWindow* window;
    QtFont* font;
    COLORREF text = RGB(0, 0, 0);
    COLORREF back = RGB(255, 255, 255);
};

inline QtWindow* ToWindow(HWND h) {
    return reinterpret_cast<QtWindow*>(h);
}
inline HWND ToHandle(QtWindow* w) {
    return reinterpret_cast<HWND>(w);
}
inline QtObject* ToObject(HGDIOBJ h) {
    return reinterpret_cast<QtObject*>(h);
}
inline HGDIOBJ ToHandle(QtObject* o) {
    return reinterpret_cast<HGDIOBJ>(o);
}
inline QtContext* ToContext(HDC h) {
    return reinterpret_cast<QtContext*>(h);
}

// qt_window_list.cpp
QtWindow* NewWindowRecord();  // a record for a window's or a dialog's handle
bool IsLiveWindow(QtWindow* window);
void DeleteWindowWidgets();

// qt_window.cpp
void SendSizeNotification(QtWindow* window);
void ResizeSurface(QtWindow* window, QSize client, qreal dpr);
void FillWindowTable(PlatformBackend& table);

// qt_messages.cpp
void KickMessagePump();     // something may be due: a message, a paint, a tick
void RestartMessagePump();  // for a new application
void ForgetWindowMessages(QtWindow* window);
void NoteUpdateRegion(QtWindow* window);  // the window may now have a WM_PAINT due
void FillMessageTable(PlatformBackend& table);

// qt_surface.cpp
void InvalidateWindow(QtWindow* window, const QRegion& region);
void FillSurfaceTable(PlatformBackend& table);

// qt_fonts.cpp
QtFont* StockFont();
HFONT CreateQtFont(const LOGFONT* logFont);
// Draws count bytes of Shift_JIS text, one cell per single-byte character,
// two per double-byte character, each cell opaque in back; with clip, only
// inside that rectangle (in the surface's logical pixels).
void DrawText(QImage& surface, QtFont* font, int x, int y, const char* bytes, int count,
              COLORREF text, COLORREF back, const QRect* clip = nullptr);
// Face names are kept in code page 932; text/ converts them both ways.
QString DecodeShiftJis(const QByteArray& bytes);
QByteArray EncodeShiftJis(const QString& text);
// The texts that the program hands over (captions, message texts, menu
// items, names of files): UTF-8 when they are valid UTF-8, else code page
// 932, as text/ shows names everywhere. Null shows as no text.
QString ShownText(const char* text);
QString FamilyForFace(const QString& face);

// qt_box_drawing.cpp: a box-drawing character's arms as whole pixels over
// the mask (a Grayscale8 image of its two cells, 0 clear, 255 ink).
struct BoxArms;
void DrawBoxMask(QImage& mask, const BoxArms& arms);

// qt_menu.cpp
void FillMenuTable(PlatformBackend& table);
QMenu* PopupSystemMenu(QtWindow* window, QPoint globalPos);
LRESULT SystemCommand(QtWindow* window, WPARAM command);

// qt_dialogs.cpp
void FillDialogTable(PlatformBackend& table);

// qt_open_file.cpp
BOOL QtGetOpenFileName(OPENFILENAME* record);

// qt_choose_font.cpp
BOOL ChooseQtFont(CHOOSEFONT* record);

// qt_extras.cpp: dropped files, the clipboard, overlay notes
class QPainter;
void FillExtrasTable(PlatformBackend& table);
void DrawOverlay(QPainter& painter, const QtWindow* window, const QRegion& dirty);
// What the status overlay covers now: its panel and the pause mark.
QRegion StatusOverlayRegion(const QtWindow* window);
