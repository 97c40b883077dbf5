// Recognising an ESC sequence, apart from carrying it out: which of the 45
// forms the bytes after an ESC take, how many bytes that is, and the values
// of its fields. The line interpreter carries the sequence out
// (ParseEscSequence); `vidro --tokens` prints it.
#pragma once

#include <cstdint>

inline constexpr int kEscFormCount = 45;

// What a form does.
enum class EscAction : uint8_t {
    ResetColours,    // SGR with no parameter
    SaveCursor,      // SCOSC
    RestoreCursor,   // SCORC
    Home,            // CUP with no parameter
    EraseLineEnd,    // EL 0
    EraseLineStart,  // EL 1
    EraseLine,       // EL 2
    ErasePageEnd,    // ED 0
    ErasePageStart,  // ED 1
    ClearPage,       // ED 2
    Ignore,          // DSR and the PC-9801 console modes
    CursorUp,        // CUU
    CursorDown,      // CUD
    CursorForward,   // CUF
    CursorBackward,  // CUB
    InsertLine,      // IL
    DeleteLine,      // DL
    CursorPosition,  // CUP
    Graphic,         // SGR: a 1-byte field is an attribute, a 2-byte field a colour
};

struct EscField {
    int16_t value;
    uint8_t
        width;  // 1 or 2 bytes: SGR takes a 1-byte field as an attribute, a 2-byte one as a colour
};

struct EscSequence {
    int16_t form;  // 0 to kEscFormCount - 1, in the order the forms are tried
    EscAction action;
    int16_t length;  // the bytes after the ESC that it takes
    uint8_t fieldCount;
    EscField fields[3];  // in the order written
};

// The sequence at bytes (the byte after an ESC, in a NUL-terminated line);
// false when no form fits, and the ESC is then dropped.
bool RecogniseEscSequence(const char* bytes, EscSequence* sequence);

// The form's ECMA-48 mnemonic ("CUP", "SGR"), or the console's own name,
// and its pattern as the table writes it ("[d;ppH").
const char* EscFormName(int16_t form);
const char* EscFormPattern(int16_t form);
