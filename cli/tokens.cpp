/*
 * Lists what ScanLine finds in a line: a Printer is handed to it as the receiver of text runs,
 * controls and escapes, and each call appends one output line to the caller's string.
 */
#include "cli/tokens.h"

#include "interpreter/esc_recognise.h"
#include "interpreter/line_scan.h"
#include "platform/recording.h"

namespace {

struct Printer {
    std::string& out;
    std::string head;  // "<line> "

    void Text(const char* bytes, int16_t count) {
        out += head + "text " + std::to_string(count) + " " + QuoteBytes(bytes, count) + "\n";
    }

    // Whatever is neither 09 nor 0D is printed as LF, so only the three line controls may be
    // passed in.
    void Control(char control) {
        out += head + (control == 0x09 ? "TAB" : control == 0x0D ? "CR" : "LF") + "\n";
    }

    // Returns the length of the recognised sequence, or 0 when it is dropped.
    int16_t Escape(const char* bytes) {
        EscSequence s;
        if (!RecogniseEscSequence(bytes, &s)) {
            out += head + "ESC dropped\n";
            return 0;
        }
        out += head + "ESC " + QuoteBytes(bytes, s.length) + " " + EscFormName(s.form) + " " +
               EscFormPattern(s.form);
        for (int i = 0; i < s.fieldCount; ++i)
            out += " " + std::to_string(s.fields[i].value);
        out += "\n";
        return s.length;
    }
};

}  // namespace

void AppendLineTokens(long line, const char* text, size_t length, std::string& out) {
    Printer printer{out, std::to_string(line) + " "};
    ScanLine(text, length, printer);
}
