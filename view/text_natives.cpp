// Text measuring natives: sizes of face text and the mapping between pixels and characters.
#include "core/frame.h"
#include "core/series.h"
#include "core/symbol.h"
#include "face_fields.h"
#include "natives/registry.h"
#include "text_layout.h"
#include "text_metrics.h"

// Wrapping helpers keep pixel arithmetic on huge sizes or offsets defined.
static inline int64_t wrap_add(int64_t a, int64_t b) { return (int64_t)((uint64_t)a + (uint64_t)b); }
static inline int64_t wrap_sub(int64_t a, int64_t b) { return (int64_t)((uint64_t)a - (uint64_t)b); }
static inline int64_t wrap_mul(int64_t a, int64_t b) { return (int64_t)((uint64_t)a * (uint64_t)b); }

// The text of a face as the layout reads it: its string from the index, else nothing.
struct FaceChars {
    Value text;
    const uint8_t* s = nullptr;
    int64_t n = 0;
};

// Only a string text counts. Any other value leaves s null and n at 0, which layout_lines turns
// into one empty line.
static FaceChars face_chars(const Value& face) {
    FaceChars c{face_field_of(face, "text", T_STRING)};
    if (c.text.type == T_STRING) {
        c.s = val_bytes(c.text);
        c.n = val_len(c.text);
    }
    return c;
}

NATIVE(n_size_text) {
    FaceChars c = face_chars(a[0]);
    TextLayout lay = face_layout(a[0]);
    int64_t widest = 0;
    std::vector<TextLine> lines = layout_lines(c.s, c.n, lay);
    // The width is the widest line and the height is line_h times the line count, so empty text
    // still measures one line high.
    for (const TextLine& l : lines) widest = l.width > widest ? l.width : widest;
    *out = val_pair(widest, wrap_mul(lay.line_h, (int64_t)lines.size()));
}

// The line that holds the caret before byte k: the last one starting at or before it.
static size_t line_of(const std::vector<TextLine>& lines, int64_t k) {
    // A linear scan; the first line always qualifies, because row 0 is the fallback.
    size_t row = 0;
    while (row + 1 < lines.size() && lines[row + 1].start <= k) row++;
    return row;
}

NATIVE(n_offset_to_caret) {
    const Value& face = a[0];
    FaceChars c = face_chars(face);
    // Without string text, the text field is answered as it is.
    if (c.text.type != T_STRING) { *out = face_field(face, "text"); return; }
    TextLayout lay = face_layout(face);
    Value origin = text_origin(face);
    Value p = a[1].type == T_PAIR ? a[1] : val_pair(0, 0);
    int64_t dy = wrap_sub(p.pair.y, origin.pair.y);
    int64_t dx = wrap_sub(p.pair.x, origin.pair.x);
    std::vector<TextLine> lines = layout_lines(c.s, c.n, lay);
    // The row comes from the distance below the origin. Points above the origin take row 0, rows
    // past the end take the last line, and a line height of 0 or less divides by 1.
    uint64_t row = (uint64_t)(dy > 0 ? dy : 0) / (uint64_t)(lay.line_h > 0 ? lay.line_h : 1);
    const TextLine& line = lines[row < lines.size() ? row : lines.size() - 1];
    // The first character whose middle is right of the point, else the line's end.
    int64_t at = line.end;
    walk_line(c.s, line, lay, [&](int64_t i, int64_t x) {
        // at is set once, at the first byte whose cell middle lies right of dx. With 8-pixel cells
        // starting at 0 and 7, dx = 5 is not below 4 but is below 11, so at = 1.
        if (at == line.end && dx < wrap_add(x, char_width(c.s[i], lay.font) / 2)) at = i;
    });
    *out = c.text;
    // The answer is the face's text series, positioned at the byte found.
    out->index = (int32_t)(val_pos(c.text) + at);
}

NATIVE(n_caret_to_offset) {
    const Value& face = a[0];
    FaceChars c = face_chars(face);
    if (c.text.type != T_STRING) { *out = val_pair(0, 0); return; }
    TextLayout lay = face_layout(face);
    Value origin = text_origin(face);
    const Value& q = a[1];
    int64_t k;
    // A position in the same series gives its offset from the text's own position, and an integer
    // is taken as 1-based. Anything else answers the origin.
    if (q.type == T_STRING && q.ser == c.text.ser) k = (int64_t)q.index - val_pos(c.text);
    else if (q.type == T_INTEGER) k = q.i - 1;
    else { *out = origin; return; }
    // Clamped to 0..n, so a caret past the end sits after the last byte.
    k = k < 0 ? 0 : k > c.n ? c.n : k;
    std::vector<TextLine> lines = layout_lines(c.s, c.n, lay);
    size_t row = line_of(lines, k);
    // The x comes from caret_x and the y is the row times line_h, both added to the origin.
    int64_t x = caret_x(c.s, lines[row], lay, k);
    *out = val_pair(wrap_add(origin.pair.x, x), wrap_add(origin.pair.y, wrap_mul((int64_t)row, lay.line_h)));
}

// Index of the start of line `row` (0 is the first) in s[0..n), or of the last line.
static int64_t line_start_at(const uint8_t* s, int64_t n, int64_t row) {
    // Counts only LFs, so wrapping plays no part here; a row past the last line gives the start of
    // the last line.
    int64_t start = 0;
    for (int64_t i = 0; i < n && row > 0; i++)
        if (s[i] == '\n') { start = i + 1; row--; }
    return start;
}

static void set_field(const Value& obj, const char* name, const Value& v) { frm_set(obj.obj, sym_intern(name), v); }

NATIVE(n_textinfo) {
    const Value& face = a[0];
    const Value& info = a[1];
    const Value& line = a[2];
    *out = val_none();
    Value text = face_field(face, "text");
    if (text.type != T_STRING || info.type != T_OBJECT) return;
    TextFont font = face_text_font(face);
    Value origin = text_origin(face);
    const uint8_t* s = val_bytes(text);
    int64_t n = val_len(text);
    int64_t row = 0;
    if (line.type == T_INTEGER) row = line.i < 1 ? 0 : line.i;
    else if (line.type == T_STRING && line.ser == text.ser) {
        // A position in the text itself: the line that holds it.
        int64_t upto = (int64_t)line.index - val_pos(text);
        for (int64_t i = 0; i < upto && i < n; i++) row += s[i] == '\n';
    }
    int64_t start = line_start_at(s, n, row);
    int64_t count = 0, width = 0;
    // Counts the line's bytes up to the next LF or the end, summing each full char_width.
    for (int64_t i = start; i < n && s[i] != '\n'; i++, count++) width = wrap_add(width, char_width(s[i], font));
    Value at = text;
    at.index = (int32_t)(val_pos(text) + start);
    // start is the text series positioned at the line's first byte, so it shares the face's text.
    set_field(info, "start", at);
    set_field(info, "num-chars", val_int(count));
    set_field(info, "offset", origin);
    set_field(info, "size", val_pair(width, line_height(font)));
}

// The table ends with a null pair.
extern const NativeImpl lib_text_metrics[] = {
    {"size-text", n_size_text}, {"offset-to-caret", n_offset_to_caret},
    {"caret-to-offset", n_caret_to_offset}, {"textinfo", n_textinfo}, {nullptr, nullptr}};
