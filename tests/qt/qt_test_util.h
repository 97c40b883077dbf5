// Helpers shared by the Qt platform tests.
#pragma once

#include <QImage>
#include <cstring>
#include <functional>

#include "platform/platform.h"
#include "platform/qt/qt_platform.h"

inline HFONT MakeFont(int width, int height,
                      const char* face = "\x95\x57\x8F\x80\x83\x53\x83\x56\x83\x62\x83\x4E") {
    LOGFONT lf{};
    lf.lfHeight = static_cast<int16_t>(height);
    lf.lfWidth = static_cast<int16_t>(width);
    lf.lfCharSet = DEFAULT_CHARSET;
    lf.lfPitchAndFamily = FIXED_PITCH;
    std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
    return CreateFontIndirect(&lf);
}

inline COLORREF PixelAt(HWND window, int x, int y) {
    const QRgb p = WindowSurface(window)->pixel(x, y);
    return RGB(qRed(p), qGreen(p), qBlue(p));
}

// Turns of the event loop until done() holds, at most turns of them.
inline bool ProcessUntil(const std::function<bool()>& done, int turns = 2000) {
    for (int i = 0; i < turns && !done(); ++i)
        ProcessQtEventsOnce();
    return done();
}
