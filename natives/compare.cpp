/*
 * Decides equality and a basic order between values. equal_values is the entry point: values of
 * one datatype go to equal_same_type, which compares scalars by field, byte series by content,
 * blocks element by element through equal_values again, and dates by instant. Values of two
 * datatypes are equal only in loose mode, and only for an integer against a decimal.
 */
#include "compare.h"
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
    // Two views of one series at one position are equal without walking them; nested blocks
    // recurse, hence stack_check.
    if (a.ser == b.ser && val_pos(a) == val_pos(b)) return true;
    stack_check();
    const Value* pa = val_head(a);
    const Value* pb = val_head(b);
    for (int64_t i = 0; i < n; i++)
        if (!equal_values(pa[i], pb[i], strict)) return false;
    return true;
}

// The instant is in seconds less the zone's minutes, so day 1 at 0 s in zone 60 gives 86400 - 3600
// = 82800.
static int64_t date_instant(const Value& v) { return v.date.day * 86400 + v.date.secs - (int64_t)v.date.zone * 60; }

static bool equal_same_type(const Value& a, const Value& b, bool strict) {
    switch (a.type) {
    case T_NONE: case T_UNSET: return true;
    case T_INTEGER: case T_MONEY: case T_CHAR: case T_LOGIC: case T_DATATYPE: return a.i == b.i;
    case T_DECIMAL: return a.d == b.d;
    case T_TUPLE: return a.count == b.count && memcmp(a.bytes, b.bytes, a.count) == 0;
    case T_PAIR: return a.pair.x == b.pair.x && a.pair.y == b.pair.y;
    case T_STRING: case T_BINARY: case T_FILE: case T_URL: case T_EMAIL: case T_ISSUE: case T_TAG:
        return equal_bytes(a, b);
    case T_BLOCK: case T_PAREN: return equal_blocks(a, b, strict);
    case T_WORD: case T_SET_WORD: case T_GET_WORD: case T_LIT_WORD: case T_REFINEMENT:
        return a.word.sym->canon == b.word.sym->canon;
    case T_TIME: return a.time.secs == b.time.secs && a.time.nanos == b.time.nanos;
    case T_DATE: return date_instant(a) == date_instant(b);
    default: return a.ptr == b.ptr;
    }
}

bool equal_values(const Value& a, const Value& b, bool strict) {
    if (a.type == b.type) return equal_same_type(a, b, strict);
    if (strict) return false;
    // The comparison is done in long double, so 3 and 3.0 are equal.
    if (a.type == T_INTEGER && b.type == T_DECIMAL) return (long double)a.i == (long double)b.d;
    if (a.type == T_DECIMAL && b.type == T_INTEGER) return (long double)a.d == (long double)b.i;
    return false;
}

// Basic ordering; the full rules live with the arithmetic natives.
int compare_values(const Value& a, const Value& b) {
    auto sign = [](long double x, long double y) { return x < y ? -1 : x > y ? 1 : 0; };
    if (a.type == T_INTEGER && b.type == T_INTEGER) return a.i < b.i ? -1 : a.i > b.i ? 1 : 0;
    if ((a.type == T_INTEGER || a.type == T_DECIMAL) && (b.type == T_INTEGER || b.type == T_DECIMAL))
        return sign(a.type == T_INTEGER ? (long double)a.i : a.d, b.type == T_INTEGER ? (long double)b.i : b.d);
    // Anything other than an integer or a decimal compares as 0.
    return 0;
}
