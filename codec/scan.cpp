// The scanner: source text to values, and the text and file loaders.
//
// Every character sequence yields some value; nothing here reports a syntax
// error. The text is read in place through a cursor and never modified or
// read past its terminating zero. Spellings are interned straight from the
// text, so no token is copied on the way to a word.
#include "scan.h"
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>
#include "core/raise.h"
#include "core/gc.h"
#include "core/series.h"
#include "core/symbol.h"
#include "scan_impl.h"

static constexpr size_t kWordMax = 510;
static constexpr size_t kFileMax = 510;
static constexpr size_t kIssueMax = 60;
static constexpr size_t kConstructMax = 30;
static constexpr ptrdiff_t kUrlMax = 500;  // URL and email tokens are shorter than this

// Per-load state.
struct ScanCtx {
    // Elements of the nested blocks being read, innermost last. Each series
    // is made once its length is known, so none grows while loading.
    std::vector<Value> stack;
    GcRootCells stack_kept{&stack};  // fresh blocks no other root reaches
    // Memo of the last search for ">", so that many "<" with no tag close
    // cost one pass over the text rather than one each.
    const char* gt_from = nullptr;
    const char* gt_at = nullptr;  // first ">" at or after gt_from, or null
};

// Moves the elements above base into a new series of exactly that size (loaded data is
// mostly read; a block that is appended to later grows by doubling like any other).
static Series* take_block(ScanCtx& cx, size_t base) {
    size_t n = cx.stack.size() - base;
    Series* s = ser_new_packed(SK_VALUES, cx.stack.data() + base, (int64_t)n);
    cx.stack.resize(base);
    return s;
}

static Value scan_value(ScanCtx& cx, const char*& p);

static int hex_value(char c) {
    if (c <= '9') return c - '0';
    return (c | 0x20) - 'a' + 10;
}

static const char* skip_space(const char* p) {
    for (;;) {
        while (scan_is(*p, SC_SPACE)) p++;
        if (*p != ';') return p;
        while (*p && *p != '\n') p++;
    }
}

// A token's end, and the classes of the characters it holds.
struct Token {
    const char* end;
    uint8_t classes;
};

static Token token_at(const char* p) {
    uint8_t seen = 0;
    for (uint8_t k; !((k = scan_class[(uint8_t)*p]) & SC_DELIM); p++) seen |= k;
    return {p, seen};
}

static Value text_value(uint8_t type, const char* s, size_t n) {
    return val_series(type, ser_new_packed(SK_TEXT, s, (int64_t)n));
}

static Value word_value(uint8_t type, const char* s, size_t n) {
    return val_word_sym(type, sym_intern(s, n));
}

// ---- Escapes -------------------------------------------------------------

static int named_char(const char* s, size_t n) {
    static const struct { const char* name; int code; } names[] = {
        {"null", 0}, {"back", 8}, {"tab", 9}, {"line", 10}, {"page", 12},
        {"esc", 27}, {"del", 127}, {"space", 32}, {"cr", 13}};
    for (const auto& e : names) {
        size_t i = 0;
        while (i < n && e.name[i] && (s[i] | 0x20) == e.name[i]) i++;
        if (i == n && !e.name[i]) return e.code;
    }
    return -1;
}

// "^(...)" with p just after the "(": a hex code or a character name of 1 to
// 14 characters. Anything else yields "(" and leaves p where it was.
static int paren_escape(const char*& p) {
    size_t n = 0;
    while (n < 15 && p[n] && p[n] != ')') n++;
    if (n == 0 || n == 15 || p[n] != ')') return '(';
    bool hex = true;
    for (size_t i = 0; i < n; i++) hex = hex && scan_is(p[i], SC_HEX);
    int code;
    if (hex) {
        uint64_t v = 0;  // at most 14 digits: no overflow
        for (size_t i = 0; i < n; i++) v = v * 16 + (uint64_t)hex_value(p[i]);
        code = (int)(v & 0xFF);
    } else {
        code = named_char(p, n);
        if (code < 0) return '(';
    }
    p += n + 1;
    return code;
}

// The escape after a "^", p on the character following it. Answers -1 at
// the end of the text, without moving p.
static int scan_escape(const char*& p) {
    uint8_t c = (uint8_t)*p;
    if (!c) return -1;
    p++;
    switch (c) {
        case '/': return '\n';
        case '-': return '\t';
        case '^': case '"': case '{': case '}': return c;
        case '~': return 127;
        case '(': return paren_escape(p);
    }
    if (c >= 64 && c <= 95) return c - 64;
    if (c >= 'a' && c <= 'z') return c - 96;
    return c;
}

// Decodes [s, e) into a new text series. Escapes only ever shrink the text,
// so e - s bytes always suffice.
static Value decode_text(const char* s, const char* e, bool escapes) {
    size_t room = (size_t)(e - s);
    if (!escapes) return text_value(T_STRING, s, room);
    Series* ser = ser_new(SK_TEXT, (int64_t)room);
    char* out = ser_text(ser);
    size_t n = 0;
    if (!escapes) {
        memcpy(out, s, room);
        n = room;
    } else {
        while (s < e) {
            char c = *s++;
            if (c == '^') {
                int x = scan_escape(s);
                if (x < 0) break;
                c = (char)x;
            }
            out[n++] = c;
        }
    }
    out[n] = 0;
    ser->len = (int32_t)n;
    return val_series(T_STRING, ser);
}

// ---- Strings, characters, binaries ---------------------------------------

static Value scan_quoted(const char*& p) {
    const char* s = p + 1;
    const char* e = s;
    bool escapes = false;
    for (;; e++) {
        char c = *e;
        if (c == '"' || !c) break;
        if (c == '^') {
            escapes = true;
            if (!*++e) break;
        }
    }
    p = e + (*e == '"');
    return decode_text(s, e, escapes);
}

static Value scan_braced(const char*& p) {
    const char* s = p + 1;
    const char* e = s;
    bool escapes = false;
    for (int depth = 1;; e++) {
        char c = *e;
        if (!c) break;
        if (c == '^') {
            escapes = true;
            if (!*++e) break;
        } else if (c == '{') {
            depth++;
        } else if (c == '}' && --depth == 0) {
            break;
        }
    }
    p = e + (*e == '}');
    return decode_text(s, e, escapes);
}

// p on "#" followed by a double quote.
static Value scan_char(const char*& p) {
    const char* s = p + 2;
    if (*s == '"') {
        p = s + 1;
        return val_char(0);
    }
    int c = (uint8_t)*s;
    if (c == '^') {
        s++;
        c = scan_escape(s);
    } else if (c) {
        s++;
    } else {
        c = -1;
    }
    if (c < 0) {  // the text ended inside the literal
        p = s;
        return val_char(0);
    }
    p = s + (*s == '"');
    return val_char((uint8_t)c);
}

// "#{...}": non-hex characters are skipped; a lone digit is a byte by itself.
static Value scan_hex_binary(const char*& p) {
    const char* s = p + 2;
    const char* e = s;
    while (*e && *e != '}') e++;
    Series* ser = ser_new(SK_BYTES, (e - s) / 2 + 1);
    uint8_t* out = ser_bytes(ser);
    int32_t n = 0;
    while (s < e) {
        if (!scan_is(*s, SC_HEX)) { s++; continue; }
        int b = hex_value(*s++);
        if (s < e && scan_is(*s, SC_HEX)) b = b * 16 + hex_value(*s++);
        out[n++] = (uint8_t)b;
    }
    ser->len = n;
    p = e + (*e == '}');
    return val_series(T_BINARY, ser);
}

static int base64_value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

// "64#" then an optional "{" or double quote; runs to a double quote or "}".
static Value scan_base64(const char*& p) {
    const char* s = p + 3;
    if (*s == '{' || *s == '"') s++;
    const char* e = s;
    while (*e && *e != '"' && *e != '}') e++;
    Series* ser = ser_new(SK_BYTES, (e - s) * 3 / 4 + 1);
    uint8_t* out = ser_bytes(ser);
    int32_t n = 0;
    uint32_t acc = 0;
    int bits = 0;
    for (; s < e; s++) {
        int v = base64_value(*s);
        if (v < 0) continue;
        acc = (acc << 6) | (uint32_t)v;
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out[n++] = (uint8_t)(acc >> bits);
            acc &= (1u << bits) - 1;
        }
    }
    ser->len = n;
    p = e + (*e != 0);
    return val_series(T_BINARY, ser);
}

// "#[...]": the four literal constructs; any other text is an issue.
static Value scan_construct(const char*& p) {
    const char* s = p + 2;
    size_t n = 0;
    while (n < kConstructMax && s[n] && s[n] != ']') n++;
    p = s + n + (s[n] == ']');
    auto is = [&](const char* w) { return strlen(w) == n && memcmp(s, w, n) == 0; };
    if (is("none")) return val_none();
    if (is("true")) return val_logic(true);
    if (is("false")) return val_logic(false);
    if (is("unset")) return val_unset();
    return text_value(T_ISSUE, s, n);
}

// "#" and up to 60 token characters; six hex digits are a colour tuple.
static Value scan_issue(const char*& p) {
    const char* s = p + 1;
    size_t n = 0;
    while (n < kIssueMax && !scan_is(s[n], SC_DELIM)) n++;
    p = s + n;
    if (n == 6) {
        bool hex = true;
        for (size_t i = 0; i < 6; i++) hex = hex && scan_is(s[i], SC_HEX);
        if (hex) {
            uint8_t c[3];
            for (int i = 0; i < 3; i++) c[i] = (uint8_t)(hex_value(s[2 * i]) * 16 + hex_value(s[2 * i + 1]));
            return val_tuple4(c[0], c[1], c[2], 255);
        }
    }
    return text_value(T_ISSUE, s, n);
}

static Value scan_file(const char*& p) {
    const char* s = p + 1;
    size_t n = 0;
    while (n < kFileMax && !scan_is(s[n], SC_DELIM)) n++;
    p = s + n;
    return text_value(T_FILE, s, n);
}

// ---- Tags, URLs, words, paths --------------------------------------------

static const char* find_gt(ScanCtx& cx, const char* from) {
    if (cx.gt_from && from >= cx.gt_from && (!cx.gt_at || from <= cx.gt_at)) return cx.gt_at;
    cx.gt_from = from;
    cx.gt_at = strchr(from, '>');
    return cx.gt_at;
}

// "<" then anything up to the first ">", unless "<" stands alone or starts
// "<=" or "<>".
static bool scan_tag(ScanCtx& cx, const char*& p, Value* out) {
    char c = p[1];
    if (!c || c == '=' || c == '>' || c == ' ' || (c >= '\t' && c <= '\r')) return false;
    const char* gt = find_gt(cx, p + 1);
    if (!gt) return false;
    *out = text_value(T_TAG, p + 1, (size_t)(gt - p - 1));
    p = gt + 1;
    return true;
}

// Token [s, e) that starts with a letter: url! when it holds "://", email!
// when it holds "@"; otherwise false.
static bool scan_url(const char* s, const char* e, Value* out) {
    if (e - s >= kUrlMax) return false;
    bool at = false;
    for (const char* q = s; q < e; q++) {
        if (*q == ':' && q[1] == '/' && q[2] == '/') {
            *out = text_value(T_URL, s, (size_t)(e - s));
            return true;
        }
        at = at || *q == '@';
    }
    if (at) *out = text_value(T_EMAIL, s, (size_t)(e - s));
    return at;
}

static Value path_segment(const char* s, size_t n) {
    if (s[0] == ':') return word_value(T_GET_WORD, s + 1, n - 1);
    if (s[0] == '\'') return n == 1 ? word_value(T_WORD, s, 1) : word_value(T_LIT_WORD, s + 1, n - 1);
    size_t i = (s[0] == '+' || s[0] == '-');
    bool number = i < n;
    for (size_t k = i; k < n && number; k++) number = scan_digit(s[k]);
    if (number) return val_int(scan_int_range(s, s + n));
    return word_value(T_WORD, s, n);
}

static Value scan_path(const char* s, size_t n, uint8_t type) {
    const char* end = s + n;
    int64_t segments = 1;
    for (const char* q = s; q < end; q++) segments += *q == '/';
    Value path = val_series(type, ser_new(SK_VALUES, segments));
    while (s < end) {
        const char* e = s;
        while (e < end && *e != '/') e++;
        if (e > s) ser_append_value(path.ser, path_segment(s, (size_t)(e - s)));
        s = e + 1;
    }
    return path;
}

enum WordPrefix { WP_NONE, WP_LIT, WP_GET };

// Word forms and paths of the token at p; p ends up at its end.
static Value scan_word(const char*& p, Token tok) {
    const char* t = p;
    const char* e = tok.end;
    size_t len = (size_t)(e - t);
    if (len == 0) {  // an unmatched "}"
        p = t + 1;
        return val_none();
    }
    p = e;
    WordPrefix prefix = WP_NONE;
    if (t[0] == '\'' || t[0] == ':') {
        if (len == 1) return word_value(T_WORD, t, 1);
        if (t[0] == '\'') prefix = WP_LIT;
        else if (t[1] != ':') prefix = WP_GET;
        if (prefix != WP_NONE) t++, len--;
    }
    if (len > kWordMax) len = kWordMax;
    bool colon = t[len - 1] == ':';
    size_t core = len - colon;
    if ((tok.classes & SC_SLASH) && core > 0 && t[0] != '/' && memchr(t, '/', core)) {
        uint8_t type = prefix == WP_LIT ? T_LIT_PATH : prefix == WP_GET ? T_GET_PATH
                     : colon ? T_SET_PATH : T_PATH;
        return scan_path(t, core, type);
    }
    if (prefix == WP_LIT) return colon ? word_value(T_SET_WORD, t, core) : word_value(T_LIT_WORD, t, len);
    if (prefix == WP_GET)
        return colon && len > 1 ? word_value(T_SET_WORD, t, core) : word_value(T_GET_WORD, t, len);
    if (len == 1) return word_value(T_WORD, t, 1);
    if (colon) return word_value(T_SET_WORD, t, core);
    if (t[0] == '/' && (scan_is(t[1], SC_ALPHA) || t[1] == '_')) return word_value(T_REFINEMENT, t + 1, len - 1);
    return word_value(T_WORD, t, len);
}

// ---- Blocks and the dispatcher -------------------------------------------

static Value scan_block(ScanCtx& cx, const char*& p, uint8_t type, char closer) {
    static int depth = 0;
    NestGuard nest(depth);
    p++;
    size_t base = cx.stack.size();
    for (;;) {
        p = skip_space(p);
        char c = *p;
        if (!c || c == ']' || c == ')') break;
        Value v = scan_value(cx, p);
        if (v.type == T_UNSET) break;
        cx.stack.push_back(v);
    }
    if (*p == closer) p++;
    return val_series(type, take_block(cx, base));
}

static Value scan_value(ScanCtx& cx, const char*& p) {
    p = skip_space(p);
    char c = *p;
    switch (c) {
        case 0: return val_unset();
        case ']': case ')': p++; return val_unset();
        case '"': return scan_quoted(p);
        case '{': return scan_braced(p);
        case '#':
            if (p[1] == '"') return scan_char(p);
            if (p[1] == '{') return scan_hex_binary(p);
            if (p[1] == '[') return scan_construct(p);
            return scan_issue(p);
        case '%': return scan_file(p);
        case '[': return scan_block(cx, p, T_BLOCK, ']');
        case '(': return scan_block(cx, p, T_PAREN, ')');
    }
    Value v;
    if (c == '6' && p[1] == '4' && p[2] == '#') return scan_base64(p);
    if (scan_is(c, SC_ALPHA)) {
        Token tok = token_at(p);
        size_t len = (size_t)(tok.end - p);
        if (!(tok.classes & (SC_COLON | SC_SLASH | SC_AT)) && len <= kWordMax) {  // a plain word
            v = word_value(T_WORD, p, len);
            p = tok.end;
            return v;
        }
        bool url_like = (tok.classes & SC_AT) || (tok.classes & (SC_COLON | SC_SLASH)) == (SC_COLON | SC_SLASH);
        if (url_like && scan_url(p, tok.end, &v)) {
            p = tok.end;
            return v;
        }
        return scan_word(p, tok);
    }
    if (c == '<' && scan_tag(cx, p, &v)) return v;
    if (c == '$' && scan_money(p, &v)) return v;
    const char* q = p + (c == '+' || c == '-');
    if (scan_digit(*q) || (*q == '.' && scan_digit(q[1]))) return scan_number(p);
    return scan_word(p, token_at(p));
}

// ---- Entry points --------------------------------------------------------

Value scan_one(const char*& cursor) {
    ScanCtx cx;
    return scan_value(cx, cursor);
}

// A leading word QUARN followed by a block is the script header.
static void strip_header(Series* s, Value* header) {
    Value* v = ser_values(s);
    if (s->len >= 2 && v[0].type == T_WORD && sym_is(v[0].word.sym, "QUARN") && v[1].type == T_BLOCK) {
        if (header) *header = v[1];
        ser_remove(s, 0, 2);
    } else if (header) {
        *header = val_none();
    }
}

static Series* block_of(const Value* cells, int n, int cap) {
    Series* s = ser_new(SK_VALUES, cap);
    memcpy(ser_values(s), cells, sizeof(Value) * (size_t)n);
    s->len = n;
    return s;
}

// text is zero-terminated. The first few top-level values wait in a local array, so that
// a short text yields a block of exactly its size; past them values are appended directly,
// so a large block grows in place (by remapping) instead of being built in the scratch
// stack and copied.
static Value load_terminated(const char* text, Value* header) {
    static constexpr int kFirstValues = 16;
    GcBulk building;  // all it makes is part of the result
    ScanCtx cx;
    const char* p = text;
    Value first[kFirstValues];
    int nfirst = 0;
    Series* blk = nullptr;
    for (;;) {
        p = skip_space(p);
        if (!*p) break;
        Value v = *p == '%' ? scan_file(p) : scan_value(cx, p);
        if (v.type == T_UNSET) break;
        if (nfirst < kFirstValues) {
            first[nfirst++] = v;
            continue;
        }
        if (!blk) blk = block_of(first, nfirst, 2 * kFirstValues);
        ser_append_value(blk, v);
    }
    if (!blk) blk = block_of(first, nfirst, nfirst);
    blk->lineflag = 1;
    strip_header(blk, header);
    return val_series(T_BLOCK, blk);
}

Value load_cstring(const char* text, Value* header) { return load_terminated(text, header); }

Value load_text(const char* text, size_t len, Value* header) {
    if (!text || !len) return load_terminated("", header);
    if (memchr(text, 0, len)) return load_terminated(text, header);
    char small[256];  // short texts, such as the natives' argument lists, need no allocation
    if (len < sizeof small) {
        memcpy(small, text, len);
        small[len] = 0;
        return load_terminated(small, header);
    }
    std::string copy(text, len);
    return load_terminated(copy.c_str(), header);
}

bool read_file(const char* path, std::string* data) {
    FILE* f = fopen(path, "rb");
    if (!f) return false;
    char buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) data->append(buf, n);
    bool ok = !ferror(f);  // a directory opens but does not read
    fclose(f);
    return ok;
}

size_t script_text_start(const char* data, size_t len) {
    if (len < 2 || data[0] != '#' || data[1] != '!') return 0;
    const void* eol = memchr(data, '\n', len);
    return eol ? (size_t)(static_cast<const char*>(eol) - data) : len;
}

Value load_script(const std::string& data, Value* header) {
    return load_terminated(data.c_str() + script_text_start(data.data(), data.size()), header);
}

Value load_file(const char* path, Value* header) {
    std::string data;
    if (!read_file(path, &data)) {
        if (header) *header = val_none();
        raise_error("cannot-open", path);
    }
    return load_script(data, header);
}
