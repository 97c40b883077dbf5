// A terminal emulator in memory (libvterm) that the tests feed with what the
// program writes, to look at the screen a user would see.
#pragma once

extern "C" {
#include <vterm.h>
}

#include <string>

#include "screen/screen_model.h"

// Runs program output through libvterm and reads the resulting cells back as text, colours and
// widths. The constructor creates the terminal, and each Feed advances its state, so a read shows
// the screen as of the bytes fed so far. Two public flags follow the cursor and alternate screen
// through a callback that libvterm calls while it parses. That callback holds the object's
// address, which is why copying is deleted.
class VtermScreen {
public:
    VtermScreen(int rows, int cols) : rows_(rows), cols_(cols) {
        vt_ = vterm_new(rows, cols);
        // Without UTF-8 mode libvterm would not join the bytes of a multi-byte character into one
        // cell.
        vterm_set_utf8(vt_, 1);
        screen_ = vterm_obtain_screen(vt_);
        callbacks_ = VTermScreenCallbacks{};
        callbacks_.settermprop = [](VTermProp prop, VTermValue* value, void* user) {
            auto* self = static_cast<VtermScreen*>(user);
            if (prop == VTERM_PROP_CURSORVISIBLE) self->cursorVisible = value->boolean != 0;
            if (prop == VTERM_PROP_ALTSCREEN) self->altScreen = value->boolean != 0;
            return 1;
        };
        // libvterm keeps the pointer to the callbacks, not a copy, so they live in a member. They
        // are set before the reset, so that properties it announces reach the flags.
        vterm_screen_set_callbacks(screen_, &callbacks_, this);
        // libvterm refuses a switch to the alternate screen until this is enabled, and altScreen
        // would then stay false.
        vterm_screen_enable_altscreen(screen_, 1);
        vterm_screen_reset(screen_, 1);
    }
    // Frees the screen layer too; screen_ belongs to vt_.
    ~VtermScreen() { vterm_free(vt_); }
    VtermScreen(const VtermScreen&) = delete;
    VtermScreen& operator=(const VtermScreen&) = delete;

    // Row loops up to cols_, so the stored size must change together with libvterm's.
    void Resize(int rows, int cols) {
        rows_ = rows;
        cols_ = cols;
        vterm_set_size(vt_, rows, cols);
    }

    void Feed(const std::string& bytes) { vterm_input_write(vt_, bytes.data(), bytes.size()); }

    // The position must lie on the screen; outside it libvterm does not fill the cell.
    VTermScreenCell CellAt(int row, int col) const {
        VTermScreenCell cell;
        vterm_screen_get_cell(screen_, VTermPos{row, col}, &cell);
        return cell;
    }

    // The row as UTF-8, trailing blanks trimmed; the second cell of a wide
    // character adds nothing.
    std::string Row(int row) const {
        std::string out;
        for (int c = 0; c < cols_; ++c) {
            const VTermScreenCell cell = CellAt(row, c);
            const uint32_t ch = cell.chars[0];
            if (ch == 0xFFFFFFFF) continue;  // the right half of a wide character
            Append(out, ch == 0 ? ' ' : ch);
            if (cell.width == 2) ++c;
        }
        while (!out.empty() && out.back() == ' ')
            out.pop_back();
        return out;
    }

    Rgb Foreground(int row, int col) const { return ToRgb(CellAt(row, col).fg); }
    Rgb Background(int row, int col) const { return ToRgb(CellAt(row, col).bg); }

    int Width(int row, int col) const { return CellAt(row, col).width; }

    bool cursorVisible = true;
    bool altScreen = false;

private:
    static void Append(std::string& out, uint32_t code) {
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            out += static_cast<char>(0xC0 | code >> 6);
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | code >> 12);
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
    }

    // The colour is taken by value because libvterm converts it in place. A cell may hold a
    // palette index, so the rgb fields count only after the conversion.
    Rgb ToRgb(VTermColor colour) const {
        vterm_screen_convert_color_to_rgb(screen_, &colour);
        return Rgb{colour.rgb.red, colour.rgb.green, colour.rgb.blue};
    }

    int rows_;
    int cols_;
    VTerm* vt_;
    VTermScreen* screen_;
    VTermScreenCallbacks callbacks_;
};
