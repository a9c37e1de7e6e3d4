// Molder writers for numbers, characters, text, bytes, times and dates.
#include <cmath>
#include <cstdio>
#include "codec/mold.h"
#include "codec/mold_write.h"
#include "codec/scan.h"
#include "core/frame.h"

// printf "%0*lld": the sign counts towards the width, zeros go after it.
static char* mold_w_pad(char* d, int64_t n, int width) {
    // mold_w_int writes into buf and returns its end, so len counts the sign. Example: n = -5 and
    // width 4 give buf "-5", len 2, zeros 2 and the output "-005". A number as wide as width or
    // wider gets no zeros.
    char buf[24];
    int len = (int)(mold_w_int(buf, n) - buf);
    int zeros = width - len;
    const char* digits = buf;
    if (n < 0) {
        *d++ = '-';
        digits++;
        len--;
    }
    for (; zeros > 0; zeros--) *d++ = '0';
    memcpy(d, digits, (size_t)len);
    return d + len;
}

// An unsigned 64-bit value has at most 20 decimal digits, so d must have 20 bytes free.
static char* mold_w_uint(char* d, uint64_t n) { return std::to_chars(d, d + 20, n).ptr; }

// "." and "%09d" of the nanoseconds without trailing zeros; nanos > 0.
static char* mold_w_nanos(char* d, int32_t nanos) {
    *d++ = '.';
    char* start = d;
    // Pads to nine digits, then trims the zeros off the end: 500000000 gives ".5", and 1500 gives
    // ".0000015". Since nanos > 0, at least one digit stays.
    d = mold_w_pad(d, nanos, 9);
    while (d > start && d[-1] == '0') d--;
    return d;
}

void mold_decimal(Series* out, double x) {
    // 40 bytes: up to 38 from the formatter plus the ".0" suffix.
    char* d = mold_room(out, 40);
    char* e;
    // to_chars with a precision is defined as printf "%.*g"; the non-finite
    // spellings are left to the C library.
    if (std::isfinite(x)) e = std::to_chars(d, d + 38, x, std::chars_format::general, 15).ptr;
    else e = d + snprintf(d, 38, "%.15g", x);
    // Text with no point, no exponent and no letter n or i is all digits, so ".0" is appended. For
    // example, 3.0 formats as "3" and is written "3.0", while 1e20 formats as "1e+20" and is kept
    // as it is.
    bool plain = true;
    for (char* p = d; p < e; p++)
        if (*p == '.' || *p == 'e' || *p == 'n' || *p == 'i') plain = false;
    if (plain) {
        *e++ = '.';
        *e++ = '0';
    }
    mold_commit(out, e);
}

// Second character of a "^" escape per byte, or 0 when the byte stands as itself.
struct MoldEscapes {
    uint8_t code[256];
    // Control bytes 0 to 31 become a caret followed by the byte plus 64, so byte 7 is "^G".
    // Newline, tab, caret and 127 then get their own second characters "/", "-", "^" and "~".
    // Bytes from 128 up stand as themselves.
    constexpr MoldEscapes() : code{} {
        for (int c = 0; c < 32; c++) code[c] = (uint8_t)(c + 64);
        code['\n'] = '/';
        code['\t'] = '-';
        code['^'] = '^';
        code[127] = '~';
    }
};
static constexpr MoldEscapes kEsc;

static char* mold_w_escaped(char* d, const uint8_t* p, int64_t n) {
    for (int64_t i = 0; i < n; i++) {
        // Each input byte writes at most two characters, so callers reserve 2n.
        uint8_t c = p[i], e = kEsc.code[c];
        if (e) {
            *d++ = '^';
            *d++ = (char)e;
        } else {
            *d++ = (char)c;
        }
    }
    return d;
}

void mold_char(Series* out, uint8_t c, bool mold) {
    if (!mold) {
        mold_put_char(out, (char)c);
        return;
    }
    // Six bytes: the # and two quotes, plus at most two for the escaped byte.
    char* d = mold_room(out, 6);
    *d++ = '#';
    *d++ = '"';
    // The double quote is not in the escape table, so it is escaped here, giving #"^"".
    if (c == '"') {
        *d++ = '^';
        *d++ = '"';
    } else {
        d = mold_w_escaped(d, &c, 1);
    }
    *d++ = '"';
    mold_commit(out, d);
}

void mold_tuple(Series* out, const Value& v) {
    // A count outside 1..10 is clamped: below 1 writes three bytes, and above 10 writes ten. 40
    // bytes hold ten three-digit numbers and nine dots.
    int n = v.count < 1 ? 3 : v.count > 10 ? 10 : v.count;
    char* d = mold_room(out, 40);
    for (int i = 0; i < n; i++) {
        if (i) *d++ = '.';
        d = mold_w_int(d, v.bytes[i]);
    }
    mold_commit(out, d);
}

void mold_pair(Series* out, int64_t x, int64_t y) {
    // 41 bytes: two 64-bit integers of up to 20 characters each, plus the x.
    char* d = mold_room(out, 41);
    d = mold_w_int(d, x);
    *d++ = 'x';
    mold_commit(out, mold_w_int(d, y));
}

// Hundredths only: the last two stored digits are dropped, not rounded.
void mold_money(Series* out, int64_t amount) {
    // Negating through uint64_t gives the magnitude even for INT64_MIN.
    uint64_t a = amount < 0 ? 0 - (uint64_t)amount : (uint64_t)amount;
    char* d = mold_room(out, 26);
    if (amount < 0) *d++ = '-';
    *d++ = '$';
    // The amount counts ten-thousandths: 123456 is written "$12.34", and -123456 "-$12.34", with
    // the sign before the dollar sign.
    d = mold_w_uint(d, a / 10000);
    *d++ = '.';
    mold_commit(out, mold_w_pad(d, (int64_t)(a % 10000 / 100), 2));
}

void mold_time(Series* out, int64_t secs, int32_t nanos) {
    char* d = mold_room(out, 48);
    uint64_t s = (uint64_t)secs;
    if (secs < 0) {
        *d++ = '-';
        s = 0 - s;
    }
    if (s == 0 && nanos == 0) {
        memcpy(d, "0:00", 4);
        mold_commit(out, d + 4);
        return;
    }
    // Hours are unpadded and minutes take two digits. Seconds appear only when they are nonzero or
    // there are nanoseconds. Example: 3725 gives "1:02:05", 3720 gives "1:02", and -90 gives
    // "-0:01:30".
    uint64_t sec = s % 60;
    d = mold_w_uint(d, s / 3600);
    *d++ = ':';
    d = mold_w_pad(d, (int64_t)(s % 3600 / 60), 2);
    if (sec || nanos) {
        *d++ = ':';
        d = mold_w_pad(d, (int64_t)sec, 2);
    }
    if (nanos > 0) d = mold_w_nanos(d, nanos);
    mold_commit(out, d);
}

static const char kMonths[12][4] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                    "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

void mold_date(Series* out, const Value& v) {
    int64_t year;
    int month, day;
    civil_from_days(v.date.day, &year, &month, &day);
    // 128 bytes bound the day, the month, a year of up to 20 characters, the time and the zone.
    char* d = mold_room(out, 128);
    d = mold_w_int(d, day);
    *d++ = '-';
    // The month index is clamped to the table before it is used.
    memcpy(d, kMonths[month >= 1 && month <= 12 ? month - 1 : 0], 3);
    d += 3;
    *d++ = '-';
    // The year is padded to four characters: 5 gives "0005", -5 gives "-005", and 12345 stays as
    // it is.
    d = mold_w_pad(d, year, 4);
    // flag marks a date that carries a time, written with unpadded hours. Example: secs 45000
    // gives "/12:30", since the seconds are zero and there are no nanoseconds.
    if (v.flag) {
        int64_t s = v.date.secs, sec = s % 60;
        *d++ = '/';
        d = mold_w_int(d, s / 3600);
        *d++ = ':';
        d = mold_w_pad(d, s % 3600 / 60, 2);
        if (v.date.nanos > 0 || sec != 0) {
            *d++ = ':';
            d = mold_w_pad(d, sec, 2);
        }
        if (v.date.nanos > 0) d = mold_w_nanos(d, v.date.nanos);
    }
    // The zone is in minutes and is written only when nonzero: -330 gives "-5:30", and 60 gives
    // "+1:00".
    if (int64_t z = v.date.zone) {
        *d++ = z < 0 ? '-' : '+';
        if (z < 0) z = -z;
        d = mold_w_int(d, z / 60);
        *d++ = ':';
        d = mold_w_pad(d, z % 60, 2);
    }
    mold_commit(out, d);
}

void mold_datatype(Series* out, int64_t type, bool mold) {
    // A type number outside 0..T_PORT_NAME writes '?' instead of indexing the name table.
    if (type < 0 || type > T_PORT_NAME) {
        mold_put_char(out, '?');
        return;
    }
    const char* name = val_type_names[type];
    size_t n = strlen(name);
    // form drops the trailing "!", so integer! is written "integer".
    if (!mold && n && name[n - 1] == '!') n--;
    mold_put(out, name, n);
}

// Source bytes of a series value. Taken only after the target has room, as
// the target may be the very series being written.
static const uint8_t* mold_src(const Value& v) { return val_bytes(v); }
static int64_t mold_src_len(const Value& v) { return v.ser ? val_len(v) : 0; }

static void mold_raw(Series* out, const Value& v) {
    int64_t n = mold_src_len(v);
    // Empty text writes nothing and reserves no room.
    if (n == 0) return;
    char* d = mold_room(out, n);
    memmove(d, mold_src(v), (size_t)n);
    mold_commit(out, d + n);
}

// prefix, escaped text, suffix (files, urls, emails, issues, tags).
static void mold_escaped(Series* out, const Value& v, char prefix, char suffix) {
    int64_t n = mold_src_len(v);
    // 2n + 2: every byte may take two characters, plus one each for the prefix and the suffix.
    char* d = mold_room(out, 2 * n + 2);
    if (prefix) *d++ = prefix;
    if (n) d = mold_w_escaped(d, mold_src(v), n);
    if (suffix) *d++ = suffix;
    mold_commit(out, d);
}

// The longest string still written between double quotes; anything longer goes in braces.
static constexpr int64_t kMoldQuotedMax = 50;

// Bytes that can change how a string molds: anything the escaper rewrites,
// plus the double quote and braces. Most strings hold none of them.
struct MoldSpecials {
    bool any[256];
    constexpr MoldSpecials() : any{} {
        // Built from kEsc, so it must come after it. It marks every byte the escaper rewrites,
        // plus the double quote and both braces.
        for (int c = 0; c < 256; c++) any[c] = kEsc.code[c] || c == '"' || c == '{' || c == '}';
    }
};
static constexpr MoldSpecials kSpecial;

static void mold_string_plain(Series* out, const Value& v, int64_t n) {
    char* d = mold_room(out, n + 2);
    // With no special bytes, the bytes go in unchanged either way: up to 50 bytes between quotes,
    // longer text between braces.
    bool quoted = n <= kMoldQuotedMax;
    *d++ = quoted ? '"' : '{';
    if (n) memcpy(d, mold_src(v), (size_t)n);
    d += n;
    *d++ = quoted ? '"' : '}';
    mold_commit(out, d);
}

static void mold_string(Series* out, const Value& v) {
    int64_t n = mold_src_len(v);
    const uint8_t* p = n ? mold_src(v) : nullptr;
    bool special = false;
    // One pass decides whether any byte needs care; if none does, the cheap plain path is taken.
    for (int64_t i = 0; i < n; i++) special |= kSpecial.any[p[i]];
    if (!special) {
        mold_string_plain(out, v, n);
        return;
    }
    int64_t quotes = 0, lines = 0, depth = 0;
    bool unbalanced = false;  // a "}" before its "{" would end the braced form early
    // Counts quotes and newlines and tracks brace depth. Depth dropping below zero even once marks
    // the braces unbalanced, and depth ending above zero is caught later by depth != 0.
    for (int64_t i = 0; i < n; i++) {
        switch (p[i]) {
            case '"': quotes++; break;
            case '\n': lines++; break;
            case '{': depth++; break;
            case '}': unbalanced |= --depth < 0; break;
            default: break;
        }
    }
    char* d = mold_room(out, 2 * n + 2);
    p = mold_src(v);
    // Quotes are kept for text of up to 50 bytes with no double quote and at most two newlines,
    // with every special byte escaped, such as a tab as "^-". All other text goes in braces.
    if (n <= kMoldQuotedMax && quotes == 0 && lines <= 2) {
        *d++ = '"';
        d = mold_w_escaped(d, p, n);
        *d++ = '"';
        mold_commit(out, d);
        return;
    }
    // Braces need a caret only when unbalanced; everything else but "^" is raw.
    bool mark_braces = unbalanced || depth != 0;
    *d++ = '{';
    for (int64_t i = 0; i < n; i++) {
        uint8_t c = p[i];
        if (c == '^' || (mark_braces && (c == '{' || c == '}'))) *d++ = '^';
        *d++ = (char)c;
    }
    *d++ = '}';
    mold_commit(out, d);
}

void mold_text_value(Series* out, const Value& v, bool mold) {
    // form writes the bytes raw, and only a tag keeps its angle brackets.
    if (!mold) {
        if (v.type == T_TAG) mold_put_char(out, '<');
        mold_raw(out, v);
        if (v.type == T_TAG) mold_put_char(out, '>');
        return;
    }
    switch (v.type) {
        case T_STRING: mold_string(out, v); break;
        case T_FILE: mold_escaped(out, v, '%', 0); break;
        case T_ISSUE: mold_escaped(out, v, '#', 0); break;
        case T_TAG: mold_escaped(out, v, '<', '>'); break;
        default: mold_escaped(out, v, 0, 0); break;  // url!, email!
    }
}

int mold_binary_base() {
    // The three symbols are interned once, on the first call.
    static Symbol* const s_system = sym_intern("system");
    static Symbol* const s_options = sym_intern("options");
    static Symbol* const s_base = sym_intern("binary-base");
    // Follows system/options/binary-base from the root frame. A missing link, a link of the wrong
    // type, or any base other than 2 or 64 gives 16.
    Value* sys = frm_find(vm.root, s_system);
    if (!sys || sys->type != T_OBJECT) return 16;
    Value* opts = frm_find(sys->obj, s_options);
    if (!opts || opts->type != T_OBJECT) return 16;
    Value* base = frm_find(opts->obj, s_base);
    if (!base || base->type != T_INTEGER) return 16;
    return base->i == 2 || base->i == 64 ? (int)base->i : 16;
}

static const char kHex[] = "0123456789ABCDEF";

static char* mold_w_hex(char* d, const uint8_t* p, int64_t n) {
    for (int64_t i = 0; i < n; i++) {
        *d++ = kHex[p[i] >> 4];
        *d++ = kHex[p[i] & 15];
    }
    return d;
}

static const char kB64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

static char* mold_w_base64(char* d, const uint8_t* p, int64_t n) {
    int64_t i = 0;
    for (; i + 3 <= n; i += 3) {
        // Each group of three bytes makes four characters of six bits each, high bits first.
        uint32_t w = (uint32_t)p[i] << 16 | (uint32_t)p[i + 1] << 8 | p[i + 2];
        *d++ = kB64[w >> 18];
        *d++ = kB64[(w >> 12) & 63];
        *d++ = kB64[(w >> 6) & 63];
        *d++ = kB64[w & 63];
    }
    // One or two bytes are left over: one gives two characters and "==", and two give three
    // characters and "=".
    if (i < n) {
        uint32_t w = (uint32_t)p[i] << 16 | (i + 1 < n ? (uint32_t)p[i + 1] << 8 : 0);
        *d++ = kB64[w >> 18];
        *d++ = kB64[(w >> 12) & 63];
        *d++ = i + 1 < n ? kB64[(w >> 6) & 63] : '=';
        *d++ = '=';
    }
    return d;
}

// 48 input bytes make one 64-character line.
static constexpr int64_t kB64LineBytes = 48;

static char* mold_w_base64_body(char* d, const uint8_t* p, int64_t n) {
    // Up to 48 bytes fit in 64 characters and stay on the line of the opening brace. Longer data
    // starts on a new line, breaks after every 48 input bytes, and ends with a newline before the
    // brace.
    if ((n + 2) / 3 * 4 <= 64) return mold_w_base64(d, p, n);
    *d++ = '\n';
    for (int64_t i = 0; i < n; i += kB64LineBytes) {
        d = mold_w_base64(d, p + i, n - i < kB64LineBytes ? n - i : kB64LineBytes);
        *d++ = '\n';
    }
    return d;
}

void mold_binary(Series* out, const Value& v) {
    int base = mold_binary_base();
    int64_t n = mold_src_len(v);
    // The characters the body may take: eight per byte in base 2, two in base 16, and in base 64
    // four per three bytes, rounded up, plus the newlines. The extra 5 cover the prefix, at most
    // "64#{", and the closing brace.
    int64_t room = base == 2 ? 8 * n : base == 64 ? (n + 2) / 3 * 4 + n / kB64LineBytes + 2 : 2 * n;
    char* d = mold_room(out, room + 5);
    const uint8_t* p = n ? mold_src(v) : nullptr;
    if (base == 2) {
        *d++ = '2';
        *d++ = '#';
        *d++ = '{';
        for (int64_t i = 0; i < n; i++)
            for (int b = 7; b >= 0; b--) *d++ = (char)('0' + ((p[i] >> b) & 1));
    } else if (base == 64) {
        memcpy(d, "64#{", 4);
        d = mold_w_base64_body(d + 4, p, n);
    } else {
        *d++ = '#';
        *d++ = '{';
        d = mold_w_hex(d, p, n);
    }
    *d++ = '}';
    mold_commit(out, d);
}

// The first 32 bytes of the set, from its head.
void mold_bitset(Series* out, const Value& v) {
    // At most 32 bytes are written, from the head whatever the index. 2n + 20 covers the 16-byte
    // opening, two hex digits per byte, a newline and the brace.
    int64_t n = v.ser ? (v.ser->len < 32 ? v.ser->len : 32) : 0;
    char* d = mold_room(out, 2 * n + 20);
    memcpy(d, "make bitset! #{\n", 16);
    d += 16;
    if (n) d = mold_w_hex(d, ser_bytes(v.ser), n);
    // A newline goes before the brace only when the full 32 bytes were written.
    if (n == 32) *d++ = '\n';
    *d++ = '}';
    mold_commit(out, d);
}
