// Text measuring natives: sizes of face text and the mapping between pixels and characters.
#include "core/frame.h"
#include "core/series.h"
#include "core/symbol.h"
#include "face_fields.h"
#include "natives/registry.h"
#include "text_metrics.h"

static inline int64_t wrap_add(int64_t a, int64_t b) { return (int64_t)((uint64_t)a + (uint64_t)b); }
static inline int64_t wrap_sub(int64_t a, int64_t b) { return (int64_t)((uint64_t)a - (uint64_t)b); }
static inline int64_t wrap_mul(int64_t a, int64_t b) { return (int64_t)((uint64_t)a * (uint64_t)b); }

// Where the tab width and the wrap width of size-text come from.
struct TextLayout {
    int64_t tab = 40;
    int64_t wrap = 0;  // 0: no wrapping
};

static TextLayout size_text_layout(const Value& face) {
    TextLayout l;
    Value para = face_field_of(face, "para", T_OBJECT);
    if (para.type != T_OBJECT) return l;
    Value tabs = face_field(para, "tabs");
    if (tabs.type == T_INTEGER) l.tab = tabs.i;
    Value wrap = face_field(para, "wrap?");
    Value size = face_field(face, "size");
    if (wrap.type == T_LOGIC && wrap.i && size.type == T_PAIR && size.pair.x > 8) {
        Value o = face_pair(para, "origin", 0, 0), m = face_pair(para, "margin", 0, 0);
        l.wrap = wrap_sub(wrap_sub(size.pair.x, o.pair.x), m.pair.x);
        if (l.wrap < 16) l.wrap = 16;
    }
    return l;
}

NATIVE(n_size_text) {
    const Value& face = a[0];
    Value text = face_field_of(face, "text", T_STRING);
    TextFont font = face_text_font(face);
    TextLayout lay = size_text_layout(face);
    const uint8_t* s = text.type == T_STRING ? val_bytes(text) : nullptr;
    int64_t n = s ? val_len(text) : 0;
    int64_t width = 0, widest = 0, lines = 1;
    bool line_start = true;
    bool has_space = false;
    int64_t after_space = 0;  // width of what follows the line's last space
    for (int64_t i = 0; i < n; i++) {
        uint8_t c = s[i];
        if (c == '\n') {
            if (width > widest) widest = width;
            width = 0;
            lines++;
            line_start = true;
            has_space = false;
            after_space = 0;
            continue;
        }
        if (c == '\t') {
            if (lay.tab > 0) width = wrap_mul(width / lay.tab + 1, lay.tab);
            line_start = false;
            continue;
        }
        int64_t w = char_width(c, font);
        int64_t step = line_start ? w : (w - 2 > 0 ? w - 2 : 0);
        line_start = false;
        width = wrap_add(width, step);
        if (lay.wrap && width > lay.wrap) {
            int64_t moved = has_space ? after_space : 0;
            int64_t old = wrap_sub(wrap_sub(width, step), moved);
            if (old > widest) widest = old;
            lines++;
            width = wrap_add(moved, step);
            has_space = false;
            after_space = width;
        } else if (c == ' ') {
            has_space = true;
            after_space = 0;
        } else {
            after_space = wrap_add(after_space, step);
        }
    }
    *out = val_pair(width > widest ? width : widest, wrap_mul(line_height(font), lines));
}

// Index of the start of line `row` (0 is the first) in s[0..n), or of the last line.
static int64_t line_start_at(const uint8_t* s, int64_t n, int64_t row) {
    int64_t start = 0;
    for (int64_t i = 0; i < n && row > 0; i++)
        if (s[i] == '\n') { start = i + 1; row--; }
    return start;
}

NATIVE(n_offset_to_caret) {
    const Value& face = a[0];
    Value text = face_field(face, "text");
    if (text.type != T_STRING) { *out = text; return; }
    TextFont font = face_text_font(face);
    Value origin = text_origin(face);
    Value p = a[1].type == T_PAIR ? a[1] : val_pair(0, 0);
    int64_t dy = wrap_sub(p.pair.y, origin.pair.y);
    int64_t dx = wrap_sub(p.pair.x, origin.pair.x);
    const uint8_t* s = val_bytes(text);
    int64_t n = val_len(text);
    int64_t i = line_start_at(s, n, (dy > 0 ? dy : 0) / line_height(font));
    int64_t sum = 0;
    for (; i < n && s[i] != '\n'; i++) {
        int64_t w = char_width(s[i], font);
        if (dx < wrap_add(sum, w / 2)) break;
        sum = wrap_add(sum, w);
    }
    *out = text;
    out->index = (int32_t)(val_pos(text) + i);
}

NATIVE(n_caret_to_offset) {
    const Value& face = a[0];
    Value text = face_field(face, "text");
    if (text.type != T_STRING) { *out = val_pair(0, 0); return; }
    TextFont font = face_text_font(face);
    Value origin = text_origin(face);
    const Value& q = a[1];
    int64_t n;
    if (q.type == T_STRING && q.ser == text.ser) n = (int64_t)q.index - val_pos(text);
    else if (q.type == T_INTEGER) n = q.i - 1;
    else { *out = origin; return; }
    int64_t left = val_len(text);
    n = n < 0 ? 0 : n > left ? left : n;
    const uint8_t* s = val_bytes(text);
    int64_t lfs = 0, x = 0;
    for (int64_t i = 0; i < n; i++) {
        if (s[i] == '\n') { lfs++; x = 0; }
        else x = wrap_add(x, char_width(s[i], font));
    }
    *out = val_pair(wrap_add(origin.pair.x, x), wrap_add(origin.pair.y, wrap_mul(lfs, line_height(font))));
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
    for (int64_t i = start; i < n && s[i] != '\n'; i++, count++) width = wrap_add(width, char_width(s[i], font));
    Value at = text;
    at.index = (int32_t)(val_pos(text) + start);
    set_field(info, "start", at);
    set_field(info, "num-chars", val_int(count));
    set_field(info, "offset", origin);
    set_field(info, "size", val_pair(width, line_height(font)));
}

extern const NativeImpl lib_text_metrics[] = {
    {"size-text", n_size_text}, {"offset-to-caret", n_offset_to_caret},
    {"caret-to-offset", n_caret_to_offset}, {"textinfo", n_textinfo}, {nullptr, nullptr}};
