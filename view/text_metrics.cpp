/*
 * Turns a face's font into a TextFont and measures characters, runs, line heights and the text
 * origin from fixed width tables. face_text_font picks the size and monospacing from the face.
 * char_width scales a table entry by the size with rounding, using the small table below size 20
 * and the large one from 20 up. run_width adds widths with the same 2-pixel overlap after the
 * first character that the layout code uses.
 */
#include "text_metrics.h"
#include <cstring>
#include <strings.h>
#include "core/series.h"
#include "face_fields.h"

// Width units of codes 32 to 126: small sizes in twelfths, large sizes in twenty-fourths.
static const uint8_t kUnitsSmall[95] = {
    5, 5, 6, 9, 9, 13, 10, 4, 6, 6, 7, 9, 5, 6, 5, 5,
    9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 5, 5, 9, 9, 9, 9,
    14, 10, 10, 11, 11, 10, 9, 11, 11, 5, 8, 10, 9, 12, 11, 11,
    10, 11, 11, 10, 9, 11, 10, 13, 10, 10, 9, 5, 5, 5, 8, 9,
    6, 9, 9, 8, 9, 9, 5, 9, 9, 5, 5, 8, 5, 12, 9, 9,
    9, 9, 6, 8, 5, 9, 8, 11, 8, 8, 8, 6, 5, 6, 9};
static const uint8_t kUnitsLarge[95] = {
    9, 10, 13, 15, 15, 23, 19, 8, 10, 10, 11, 16, 9, 10, 9, 9,
    15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 10, 10, 16, 16, 16, 17,
    25, 19, 19, 19, 19, 18, 17, 21, 19, 9, 15, 19, 17, 22, 19, 21,
    18, 21, 19, 18, 17, 19, 18, 25, 18, 18, 17, 10, 9, 10, 16, 15,
    10, 15, 17, 15, 17, 15, 10, 17, 17, 9, 9, 15, 9, 23, 17, 17,
    17, 17, 11, 15, 10, 17, 15, 21, 15, 15, 14, 11, 9, 11, 16};

// A case-insensitive substring search over the first n bytes of the name.
static bool mentions(const char* text, size_t n, const char* word) {
    size_t k = strlen(word);
    for (size_t i = 0; i + k <= n; i++)
        if (strncasecmp(text + i, word, k) == 0) return true;
    return false;
}

TextFont face_text_font(const Value& face) {
    TextFont f{12, false};
    Value font = face_field_of(face, "font", T_OBJECT);
    if (font.type != T_OBJECT) return f;
    Value size = face_field(font, "size");
    // Sizes past any screen are held where the width products cannot overflow.
    if (size.type == T_INTEGER && size.i > 0) f.size = size.i < kMaxFontSize ? size.i : kMaxFontSize;
    Value name = face_field_of(font, "name", T_STRING);
    if (name.type == T_STRING) {
        const char* t = val_text(name);
        size_t n = (size_t)val_len(name);
        f.mono = mentions(t, n, "courier") || mentions(t, n, "fixed") || mentions(t, n, "mono");
    }
    return f;
}

// Rounded division: at size 14, 9 twelfths give (9*14 + 6)/12 = 11.
static int64_t scaled(int64_t units, const TextFont& f, int64_t half, int64_t den) {
    return (units * f.size + half) / den;
}

int64_t char_width(uint8_t c, const TextFont& f) {
    // Monospaced faces use 7 twelfths of the size for every byte. Codes outside 32..126 use 6
    // twelfths or 14 twenty-fourths.
    if (f.mono) return scaled(7, f, 6, 12);
    bool known = c >= 32 && c <= 126;
    if (f.size < 20) return scaled(known ? kUnitsSmall[c - 32] : 6, f, 6, 12);
    return scaled(known ? kUnitsLarge[c - 32] : 14, f, 12, 24);
}

// Size 12 gives (14*12 + 6)/12 = 14, and size 24 gives (27*24 + 12)/24 = 27.
int64_t line_height(const TextFont& f) { return f.size < 20 ? scaled(14, f, 6, 12) : scaled(27, f, 12, 24); }

int64_t run_width(const uint8_t* s, int64_t n, const TextFont& f) {
    int64_t w = 0;
    for (int64_t i = 0; i < n; i++) {
        int64_t cw = char_width(s[i], f);
        // The first character counts in full and each later one loses 2 pixels, never below 0.
        w = (int64_t)((uint64_t)w + (uint64_t)(i == 0 ? cw : (cw - 2 > 0 ? cw - 2 : 0)));
    }
    return w;
}

Value text_origin(const Value& face) {
    Value o = face_pair(face_field_of(face, "para", T_OBJECT), "origin", 0, 0);
    Value off = face_field_of(face_field_of(face, "font", T_OBJECT), "offset", T_PAIR);
    if (off.type == T_PAIR)  // wrapping, as integer arithmetic does
        return val_pair((int64_t)((uint64_t)o.pair.x + (uint64_t)off.pair.x),
                        (int64_t)((uint64_t)o.pair.y + (uint64_t)off.pair.y));
    return o;
}
