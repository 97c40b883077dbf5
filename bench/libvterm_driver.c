/* libvterm_driver [--utf8] FILE: feeds FILE to a 25 x 80 libvterm terminal
 * with a screen, in 64 KB pieces as they are read, then prints the final
 * screen's characters, one line per row: the same work as "vidro --dump",
 * done by libvterm, for a side-by-side timing. */
#include <stdio.h>
#include <string.h>
#include <vterm.h>

static void Discard(const char* bytes, size_t len, void* user) {
    (void)bytes;
    (void)len;
    (void)user;
}

int main(int argc, char** argv) {
    int utf8 = 0;
    int i = 1;
    if (i < argc && strcmp(argv[i], "--utf8") == 0) {
        utf8 = 1;
        ++i;
    }
    if (argc - i != 1) {
        fputs("usage: libvterm_driver [--utf8] FILE\n", stderr);
        return 2;
    }
    FILE* file = fopen(argv[i], "rb");
    if (file == NULL) {
        perror(argv[i]);
        return 1;
    }

    VTerm* vt = vterm_new(25, 80);
    vterm_set_utf8(vt, utf8);
    /* Answers to status requests go nowhere, as in vidro. */
    vterm_output_set_callback(vt, Discard, NULL);
    VTermScreen* screen = vterm_obtain_screen(vt);
    vterm_screen_reset(screen, 1);

    static char chunk[64 * 1024];
    size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, file)) > 0)
        vterm_input_write(vt, chunk, n);
    fclose(file);

    for (int row = 0; row < 25; ++row) {
        for (int col = 0; col < 80; ++col) {
            VTermScreenCell cell;
            VTermPos pos = {row, col};
            vterm_screen_get_cell(screen, pos, &cell);
            const uint32_t c = cell.chars[0];
            putchar(c >= 0x20 && c < 0x7F ? (int)c : (c == 0 ? ' ' : '?'));
        }
        putchar('\n');
    }
    vterm_free(vt);
    return 0;
}
