#include "text/natural_order.h"

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The key of one character outside the digit runs: "/" first, letters
// folded to small ones, every other byte as it is.
int Key(char c) {
    if (c == '/') return -1;
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 0x20);
    return static_cast<unsigned char>(c);
}

// Compares the digit runs at a[i] and b[j] by value and moves past them;
// equal values with more leading zeros come later.
int CompareNumbers(std::string_view a, size_t& i, std::string_view b, size_t& j) {
    size_t ai = i, bj = j;
    while (ai < a.size() && a[ai] == '0')
        ++ai;
    while (bj < b.size() && b[bj] == '0')
        ++bj;
    size_t ae = ai, be = bj;
    while (ae < a.size() && IsDigit(a[ae]))
        ++ae;
    while (be < b.size() && IsDigit(b[be]))
        ++be;
    int result = 0;
    if (ae - ai != be - bj) {
        result = ae - ai < be - bj ? -1 : 1;
    } else {
        const int c = a.substr(ai, ae - ai).compare(b.substr(bj, be - bj));
        result = c < 0 ? -1 : c > 0 ? 1 : 0;
    }
    if (result == 0 && ae - i != be - j) result = ae - i < be - j ? -1 : 1;
    i = ae;
    j = be;
    return result;
}

}  // namespace

bool NaturalLess(std::string_view a, std::string_view b) {
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (IsDigit(a[i]) && IsDigit(b[j])) {
            const int c = CompareNumbers(a, i, b, j);
            if (c != 0) return c < 0;
            continue;
        }
        const int ka = Key(a[i]), kb = Key(b[j]);
        if (ka != kb) return ka < kb;
        ++i;
        ++j;
    }
    if (i < a.size() || j < b.size()) return j < b.size();
    return a < b;  // equal but for case or zeros: a fixed order all the same
}
