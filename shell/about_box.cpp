#include "shell/about_box.h"

BOOL AboutDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
        case WM_INITDIALOG:
            // The focus goes to the first tab stop, the OK button.
            return TRUE;
        case WM_COMMAND:
            // Esc sends IDCANCEL, which is not handled: the box stays open.
            if (wParam == IDOK) {
                EndDialog(dialog, 0);
                return TRUE;
            }
            return FALSE;
        default:
            return FALSE;
    }
}
