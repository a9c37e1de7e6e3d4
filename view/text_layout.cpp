/*
 * Works out where a face's text breaks into lines and where carets fall. face_layout gathers the
 * font, line height, tab width and an optional wrap width from the face. layout_lines uses these
 * to split the bytes into TextLine ranges with widths. caret_x and line_measure both go through
 * walk_line, so the positions they give agree with those widths. Width arithmetic wraps rather
 * than overflowing.
 */
#include "text_layout.h"
#include "face_fields.h"

TextLayout face_layout(const Value& face) {
    TextLayout l;
    l.font = face_text_font(face);
    l.line_h = line_height(l.font);
    Value para = face_field_of(face, "para", T_OBJECT);
    if (para.type != T_OBJECT) return l;
    Value tabs = face_field(para, "tabs");
    if (tabs.type == T_INTEGER) l.tab = tabs.i;
    Value wrap = face_field(para, "wrap?");
    Value size = face_field(face, "size");
    if (wrap.type == T_LOGIC && wrap.i && size.type == T_PAIR && size.pair.x > 8) {
        Value o = face_pair(para, "origin", 0, 0), m = face_pair(para, "margin", 0, 0);
        // Unsigned subtraction lets huge origins or margins wrap instead of overflowing. The
        // result is raised to at least 16: size 100 with origin 4 and margin 90 gives 6, which
        // becomes 16.
        l.wrap = (int64_t)((uint64_t)size.pair.x - (uint64_t)o.pair.x - (uint64_t)m.pair.x);
        if (l.wrap < 16) l.wrap = 16;
    }
    return l;
}

std::vector<TextLine> layout_lines(const uint8_t* s, int64_t n, const TextLayout& l) {
    std::vector<TextLine> lines;
    int64_t start = 0, width = 0;
    int64_t space = -1;       // the current line's last space
    int64_t after_space = 0;  // the measure of what follows it
    for (int64_t i = 0; i < n; i++) {
        uint8_t c = s[i];
        if (c == '\n') {
            lines.push_back({start, i, width});
            start = i + 1;
            width = 0;
            space = -1;
            after_space = 0;
            continue;
        }
        if (c == '\t') {
            width = tab_stop(width, l.tab);
            continue;
        }
        int64_t w = char_width(c, l.font);
        // Each character after a line's first adds its width minus 2, never below 0, the same
        // overlap walk_line uses.
        int64_t step = i == start ? w : (w - 2 > 0 ? w - 2 : 0);
        width = add_wrapping(width, step);
        // A line keeps at least one character, so a glyph wider than the wrap stays whole.
        if (l.wrap && width > l.wrap && i > start) {
            // With a space on the line, the line ends after that space, and the part after it
            // moves down carrying its measured width. With no space, the line ends before the
            // current character, which starts the next line.
            int64_t moved = space >= 0 ? after_space : 0;
            int64_t cut = space >= 0 ? space + 1 : i;
            lines.push_back({start, cut, add_wrapping(width, -add_wrapping(step, moved))});
            start = cut;
            width = add_wrapping(moved, step);
            space = -1;
            after_space = width;
        } else if (c == ' ') {
            space = i;
            after_space = 0;
        } else {
            after_space = add_wrapping(after_space, step);
        }
    }
    // The last line is always pushed, so empty text gives one empty line and a trailing LF gives
    // an empty final line.
    lines.push_back({start, n, width});
    return lines;
}

int64_t caret_x(const uint8_t* s, const TextLine& line, const TextLayout& l, int64_t k) {
    int64_t at = 0;
    int64_t end = walk_line(s, line, l, [&](int64_t i, int64_t x) { if (i == k) at = x; });
    // A k at or past the line's end takes the caret after the last byte, which walk_line returns.
    return k >= line.end ? end : at;
}

int64_t line_measure(const uint8_t* s, const TextLine& line, const TextLayout& l) {
    if (line.end <= line.start) return 0;
    // Adds back the 2 pixels that walk_line removes from its answer, so the result matches the
    // width layout_lines records for the same line.
    return add_wrapping(walk_line(s, line, l, [](int64_t, int64_t) {}), 2);
}
