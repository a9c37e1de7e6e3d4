// The equality core equal_values and the ordering core compare_values.
#include "core/compare.h"
#include "core/raise.h"
#include "core/series.h"
#include "core/symbol.h"

static bool equal_bytes(const Value& a, const Value& b) {
    int64_t n = val_len(a);
    return n == val_len(b) && memcmp(val_bytes(a), val_bytes(b), (size_t)n) == 0;
}

static bool equal_blocks(const Value& a, const Value& b, bool strict) {
    int64_t n = val_len(a);
    if (n != val_len(b)) return false;
    // The same elements seen twice: equal without walking them (keeps a block that
    // holds itself from recursing without end).
    if (a.ser == b.ser && val_pos(a) == val_pos(b)) return true;
    // Two different blocks that each hold themselves never bottom out: the nesting limit
    // stops them long before the machine stack would.
    static int depth = 0;
    NestGuard nest(depth);
    const Value* pa = val_head(a);
    const Value* pb = val_head(b);
    for (int64_t i = 0; i < n; i++)
        if (!equal_values(pa[i], pb[i], strict)) return false;
    return true;
}

// The instant a date denotes, in seconds; 64-bit arithmetic that wraps like the machine's.
static int64_t date_instant(const Value& v) {
    uint64_t t = (uint64_t)v.date.day * 86400u + (uint64_t)v.date.secs - (uint64_t)((int64_t)v.date.zone * 60);
    return (int64_t)t;
}

static bool equal_same_type(const Value& a, const Value& b, bool strict) {
    switch (a.type) {
    case T_NONE: case T_UNSET: return true;
    case T_INTEGER: case T_MONEY: return a.i == b.i;
    case T_CHAR: return (uint8_t)a.i == (uint8_t)b.i;
    case T_LOGIC: return (a.i != 0) == (b.i != 0);
    case T_DATATYPE: return a.i == b.i;
    case T_DECIMAL: return a.d == b.d;
    case T_TUPLE: return a.count == b.count && memcmp(a.bytes, b.bytes, a.count > 10 ? 10 : a.count) == 0;
    case T_PAIR: return a.pair.x == b.pair.x && a.pair.y == b.pair.y;
    case T_STRING: case T_BINARY: case T_FILE: case T_URL: case T_EMAIL: case T_ISSUE: case T_TAG:
        return equal_bytes(a, b);
    case T_BLOCK: case T_PAREN: return equal_blocks(a, b, strict);
    case T_WORD: case T_SET_WORD: case T_GET_WORD: case T_LIT_WORD: case T_REFINEMENT:
        return a.word.sym->canon == b.word.sym->canon;
    case T_TIME: return a.time.secs == b.time.secs && a.time.nanos == b.time.nanos;
    case T_DATE: return date_instant(a) == date_instant(b);
    default: return a.ptr == b.ptr;  // identity of the object, series or record
    }
}

bool equal_values(const Value& a, const Value& b, bool strict) {
    if (a.type == b.type) return equal_same_type(a, b, strict);
    if (strict) return false;
    if (a.type == T_INTEGER && b.type == T_DECIMAL) return (long double)a.i == (long double)b.d;
    if (a.type == T_DECIMAL && b.type == T_INTEGER) return (long double)a.d == (long double)b.i;
    return false;
}

template <typename T> static int sign_of(T x, T y) { return x < y ? -1 : x > y ? 1 : 0; }

// The first 64-bit payload word read as a signed integer, for the datatypes that rule 2
// of the ordering compares against a decimal; false for any other datatype.
static bool first_word_number(const Value& v, int64_t* n) {
    switch (v.type) {
    case T_TIME: *n = v.time.secs; return true;
    case T_MONEY: *n = v.i; return true;
    case T_PAIR: *n = v.pair.x; return true;
    case T_DATE: *n = v.date.day; return true;
    case T_CHAR: *n = (uint8_t)v.i; return true;
    default: return false;
    }
}

static int compare_spellings(const Symbol* a, const Symbol* b) {
    const unsigned char* p = (const unsigned char*)a->text;
    const unsigned char* q = (const unsigned char*)b->text;
    for (;; p++, q++) {
        int x = *p >= 'A' && *p <= 'Z' ? *p + 32 : *p;
        int y = *q >= 'A' && *q <= 'Z' ? *q + 32 : *q;
        if (x != y) return x < y ? -1 : 1;
        if (!x) return 0;
    }
}

static int compare_strings(const Value& a, const Value& b) {
    int64_t la = val_len(a), lb = val_len(b);
    int c = memcmp(val_bytes(a), val_bytes(b), (size_t)(la < lb ? la : lb));
    if (c) return c < 0 ? -1 : 1;
    return sign_of(la, lb);
}

int compare_values(const Value& a, const Value& b) {
    // 1. integer against integer.
    if (a.type == T_INTEGER && b.type == T_INTEGER) return sign_of(a.i, b.i);
    // 2. numbers, and a decimal against the first payload word of a time, money, pair, date or char.
    bool an = a.type == T_INTEGER || a.type == T_DECIMAL, bn = b.type == T_INTEGER || b.type == T_DECIMAL;
    if (an && bn)
        return sign_of(a.type == T_INTEGER ? (long double)a.i : (long double)a.d,
                       b.type == T_INTEGER ? (long double)b.i : (long double)b.d);
    int64_t n;
    if (a.type == T_DECIMAL && first_word_number(b, &n)) return sign_of((long double)a.d, (long double)n);
    if (b.type == T_DECIMAL && first_word_number(a, &n)) return sign_of((long double)n, (long double)b.d);
    // 3. char against char, unsigned.
    if (a.type == T_CHAR && b.type == T_CHAR) return sign_of((uint8_t)a.i, (uint8_t)b.i);
    // 4. words of any word datatype: spellings without regard to ASCII case.
    if (is_word_type(a.type) && is_word_type(b.type)) return compare_spellings(a.word.sym, b.word.sym);
    if (a.type != b.type) return 0;
    switch (a.type) {
    case T_PAIR:  // 5. x first, then y.
        return a.pair.x != b.pair.x ? sign_of(a.pair.x, b.pair.x) : sign_of(a.pair.y, b.pair.y);
    case T_TUPLE: {  // 6. stored bytes over the longer length.
        int n = a.count > b.count ? a.count : b.count;
        if (n > 10) n = 10;
        for (int i = 0; i < n; i++)
            if (a.bytes[i] != b.bytes[i]) return a.bytes[i] < b.bytes[i] ? -1 : 1;
        return 0;
    }
    case T_DATE: return sign_of(date_instant(a), date_instant(b));  // 7.
    case T_TIME:  // 8. seconds and the fraction, in extended precision.
        return sign_of((long double)a.time.secs + (long double)a.time.nanos / 1e9L,
                       (long double)b.time.secs + (long double)b.time.nanos / 1e9L);
    case T_MONEY: return sign_of(a.i, b.i);  // 9.
    case T_STRING: return compare_strings(a, b);  // 10. from the current positions.
    default: return 0;  // 11.
    }
}
