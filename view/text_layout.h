// The one text layout of a face: where its lines break and where each character sits.
// Painting (windows and buttons), size-text and the caret natives all read it, so what is
// measured is what is drawn.
#pragma once
#include <cstdint>
#include <vector>
#include "core/value.h"
#include "text_metrics.h"

struct TextLayout {
    TextFont font;
    int64_t tab = 40;    // tab stops, in pixels (0 or less: a tab does not move the pen)
    int64_t wrap = 0;    // wrap width; 0: lines break only at LF
    int64_t line_h = 14;
};

// A laid-out line: bytes [start, end) of the text and its measured width.
struct TextLine {
    int64_t start, end;
    int64_t width;
};

// The layout parameters of a face: its font, para/tabs, and a wrap width when para/wrap?
// is true and the face is wider than 8 (size/x - origin/x - margin/x, at least 16).
TextLayout face_layout(const Value& face);

// Breaks s[0..n) into lines at LF and, with a wrap width, after the last space before the
// width is passed (or before the character that passes it). A final LF ends one more line.
std::vector<TextLine> layout_lines(const uint8_t* s, int64_t n, const TextLayout& l);

// Carets along one line, relative to its start: `visit(i, x)` for every byte i with the
// caret before it, where its cell starts (2 pixels inside its predecessor's, the measured
// overlap; a tab moves the measure to the next stop). The caret after the last byte is
// answered.
template <class Visit>
int64_t walk_line(const uint8_t* s, const TextLine& line, const TextLayout& l, Visit visit);

// The measure of a line taken as a whole (its own first character counted in full).
int64_t line_measure(const uint8_t* s, const TextLine& line, const TextLayout& l);

// The caret before byte k (start <= k <= end) of a line.
int64_t caret_x(const uint8_t* s, const TextLine& line, const TextLayout& l, int64_t k);

// ---- implementation of the template

inline int64_t add_wrapping(int64_t a, int64_t b) { return (int64_t)((uint64_t)a + (uint64_t)b); }

// Width after a tab at `width`: the next stop.
inline int64_t tab_stop(int64_t width, int64_t tab) {
    return tab > 0 ? (int64_t)((uint64_t)(width / tab + 1) * (uint64_t)tab) : width;
}

template <class Visit>
int64_t walk_line(const uint8_t* s, const TextLine& line, const TextLayout& l, Visit visit) {
    // `width` is the measure so far. A character's cell starts 2 pixels back inside its
    // predecessor's, at the caret; the first one starts at 0.
    int64_t width = 0;
    for (int64_t i = line.start; i < line.end; i++) {
        bool first = i == line.start;
        int64_t caret = first ? 0 : (width - 2 > 0 ? width - 2 : 0);
        if (s[i] == '\t') {
            width = tab_stop(width, l.tab);
        } else {
            int64_t w = char_width(s[i], l.font);
            width = add_wrapping(width, first ? w : (w - 2 > 0 ? w - 2 : 0));
        }
        visit(i, caret);
    }
    return line.end > line.start && width - 2 > 0 ? width - 2 : 0;
}
