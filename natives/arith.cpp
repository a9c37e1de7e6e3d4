// The arithmetic, comparison and logic natives: the lib_math table.
// The arithmetic core lives in core/arith.cpp, the generator in arith_random.cpp and the
// equality and ordering cores in core/compare.cpp.
#include <climits>
#include <cmath>
#include "arith_random.h"
#include "core/arith_util.h"
#include "core/compare.h"
#include "core/series.h"
#include "eval/call.h"
#include "registry.h"
#include "sets.h"

namespace {

// Long-double pi, shared by the two degree conversions below so that the trigonometric natives
// take and give degrees.
const long double kPi = 3.141592653589793L;

// ---- the arithmetic natives ---------------------------------------------------------

NATIVE(n_add) { *out = fast_op(FOP_ADD, a[0], a[1]); }
NATIVE(n_subtract) { *out = fast_op(FOP_SUBTRACT, a[0], a[1]); }
NATIVE(n_multiply) { *out = fast_op(FOP_MULTIPLY, a[0], a[1]); }
NATIVE(n_divide) { *out = fast_op(FOP_DIVIDE, a[0], a[1]); }
NATIVE(n_remainder) { *out = fast_op(FOP_REMAINDER, a[0], a[1]); }
// power goes through the general arith path with OP_POWER; unlike the five natives above, its
// table entry carries no fast_op code.
NATIVE(n_power) { *out = arith(a[0], a[1], OP_POWER); }

// Only integer, money, decimal, pair and time change sign; any other datatype comes back as given.
NATIVE(n_negate) {
    Value v = a[0];
    switch (v.type) {
    case T_INTEGER: case T_MONEY: v.i = wrap_neg(v.i); break;
    case T_DECIMAL: v.d = -v.d; break;
    case T_PAIR: v.pair.x = wrap_neg(v.pair.x); v.pair.y = wrap_neg(v.pair.y); break;
    // Seconds and nanoseconds are negated separately, so both keep the same sign; the nanosecond
    // part is negated in unsigned arithmetic so that no int32 value overflows.
    case T_TIME: v.time.secs = wrap_neg(v.time.secs); v.time.nanos = (int32_t)(0 - (uint32_t)v.time.nanos); break;
    default: break;
    }
    *out = v;
}

// Only integer and decimal are changed; money, pair, time and the rest come back as given.
NATIVE(n_absolute) {
    Value v = a[0];
    if (v.type == T_INTEGER && v.i < 0) v.i = wrap_neg(v.i);  // the most negative integer stays itself
    else if (v.type == T_DECIMAL) v.d = fabs(v.d);
    *out = v;
}

// minimum (want_max false) and maximum.
Value min_max(const Value& x, const Value& y, bool want_max) {
    // Pairs combine per component, so the maximum of 1x5 and 3x2 is 3x5, a value that may equal
    // neither argument.
    if (x.type == T_PAIR && y.type == T_PAIR) {
        if (want_max) return val_pair(x.pair.x > y.pair.x ? x.pair.x : y.pair.x, x.pair.y > y.pair.y ? x.pair.y : y.pair.y);
        return val_pair(x.pair.x < y.pair.x ? x.pair.x : y.pair.x, x.pair.y < y.pair.y ? x.pair.y : y.pair.y);
    }
    // Tuples combine per byte over the longer of the two counts, capped at the ten bytes the
    // buffer holds.
    if (x.type == T_TUPLE && y.type == T_TUPLE) {
        int n = x.count > y.count ? x.count : y.count;
        if (n > 10) n = 10;
        uint8_t b[10] = {0};
        for (int i = 0; i < n; i++) {
            uint8_t p = x.bytes[i], q = y.bytes[i];
            b[i] = want_max ? (p > q ? p : q) : (p < q ? p : q);
        }
        return val_tuple_n(b, n);
    }
    // On a tie both natives answer x, and since compare_values answers 0 for any two values it
    // does not order, such values also give x for both minimum and maximum.
    int c = compare_values(x, y);
    if (want_max) return c < 0 ? y : x;
    return c <= 0 ? x : y;
}

NATIVE(n_minimum) { *out = min_max(a[0], a[1], false); }
NATIVE(n_maximum) { *out = min_max(a[0], a[1], true); }

// ---- round --------------------------------------------------------------------------

// n or a scale read as a number: integer, decimal, money (in units), time (in seconds).
bool number_of(const Value& v, long double* x) {
    switch (v.type) {
    case T_INTEGER: *x = (long double)v.i; return true;
    case T_DECIMAL: *x = (long double)v.d; return true;
    // Money is read in ten-thousandths, so an i of 12345 reads as 1.2345; time adds its
    // nanoseconds as a fraction of a second.
    case T_MONEY: *x = (long double)v.i / 10000; return true;
    case T_TIME: *x = (long double)v.time.secs + (long double)v.time.nanos / 1e9L; return true;
    default: return false;
    }
}

// True only when the named refinement has a slot among the argc arguments and its flag there is
// truthy; slot receives the index as found, so a caller can read the refinement's argument right
// after it.
bool ref_set(const Value* a, int argc, const char* name, int* slot = nullptr) {
    int i = fn_ref_slot(vm.running_native, name);
    if (slot) *slot = i;
    return i >= 0 && i < argc && truthy(a[i]);
}

NATIVE(n_round) {
    const Value& n = a[0];
    long double m;
    if (!number_of(n, &m)) { *out = n; return; }  // other datatypes: answered unchanged
    if (std::isnan(m)) raise_error("math-error", "round");  // no number to round to
    int to_slot = -1;
    bool to = ref_set(a, argc, "to", &to_slot);
    long double e = 1;
    int scale_type = T_INTEGER;
    // The scale is the argument right after the /to flag; a zero or non-numeric scale leaves e at
    // 1, so rounding is to whole units.
    if (to && to_slot + 1 < argc) {
        const Value& s = a[to_slot + 1];
        scale_type = s.type;
        long double x;
        if (number_of(s, &x) && x != 0) e = x;
    }
    // Rounding happens in units of the scale: 1.3 with /to 0.25 gives m = 5.2, k = 5 and a result
    // of 1.25.
    m = m / e;
    long double r = floorl(m), k;
    // down truncates toward zero, while floor and ceiling go toward minus and plus infinity; these
    // three are checked before any tie mode, so they win when several refinements are set.
    if (ref_set(a, argc, "down")) k = truncl(m);
    else if (ref_set(a, argc, "floor")) k = r;
    else if (ref_set(a, argc, "ceiling")) k = ceill(m);
    else {
        // For a finite m, f lies in [0, 1), so only an exact .5 reaches the tie rules: with no
        // refinement 2.5 gives 3 and -2.5 gives -3, /even gives 2 and -2, and /half-down gives 2
        // and -2.
        long double f = m - r;
        if (f > 0.5L) k = r + 1;
        else if (f < 0.5L) k = r;
        else if (ref_set(a, argc, "even")) k = fmodl(r, 2) != 0 ? r + 1 : r;
        else if (ref_set(a, argc, "half-down")) k = m < 0 ? r + 1 : r;
        else k = m < 0 ? r : r + 1;
    }
    long double result = e * k;
    // Money rounds its result back to whole ten-thousandths.
    if (n.type == T_MONEY) { *out = val_money(round_ld(result * 10000)); return; }
    if (n.type == T_TIME) {
        // Whole seconds and a nanosecond part of the same sign (the time datatype's rule).
        long double whole = truncl(result);
        // A result of -1.5 seconds splits into -1 s and -500000000 ns; the two checks carry a
        // nanosecond part that rounded up to a full second, so 0.9999999999 gives 1 s and 0 ns.
        int64_t nanos = round_ld((result - whole) * 1e9L);
        int64_t secs = trunc_ld(whole);
        if (nanos >= 1000000000) { secs = wrap_add(secs, 1); nanos -= 1000000000; }
        if (nanos <= -1000000000) { secs = wrap_sub(secs, 1); nanos += 1000000000; }
        *out = val_time(secs, (int32_t)nanos);
        return;
    }
    // a decimal past the integers' range stays a decimal rather than wrapping
    bool whole = result >= -0x1p63L && result < 0x1p63L;
    // A scale given as decimal, money or time makes the result a decimal even when it is whole, so
    // 7 /to 0.5 gives decimal 7.0 while 7 /to 2 gives integer 8.
    if (!whole || (to && (scale_type == T_DECIMAL || scale_type == T_MONEY || scale_type == T_TIME)))
        *out = val_dec((double)result);
    else
        *out = val_int(round_ld(result));
}

// ---- mathematical functions ---------------------------------------------------------

double arg_double(const Value& v) {
    // Integer and decimal are read directly, and money and time go through number_of; any other
    // datatype counts as 0.0, so square-root of a string gives 0.0.
    if (v.type == T_INTEGER) return (double)v.i;
    if (v.type == T_DECIMAL) return v.d;
    long double x;
    return number_of(v, &x) ? (double)x : 0.0;
}

NATIVE(n_square_root) { *out = val_dec(sqrt(arg_double(a[0]))); }
NATIVE(n_exp) { *out = val_dec(exp(arg_double(a[0]))); }
NATIVE(n_log_e) { *out = val_dec(log(arg_double(a[0]))); }
NATIVE(n_log_10) { *out = val_dec(log10(arg_double(a[0]))); }
NATIVE(n_log_2) { *out = val_dec((double)((long double)log(arg_double(a[0])) / 0.6931471805599452862L)); }

// Degrees in, for sine, cosine and tangent; /radians changes nothing.
double degrees_to_radians(const Value& v) { return (double)((long double)arg_double(v) * kPi / 180); }
// The arc functions answer in degrees, so arcsine of 1 gives 90.0 up to rounding.
Value radians_to_degrees(double r) { return val_dec((double)((long double)r * 180 / kPi)); }

NATIVE(n_sine) { *out = val_dec(sin(degrees_to_radians(a[0]))); }
NATIVE(n_cosine) { *out = val_dec(cos(degrees_to_radians(a[0]))); }
NATIVE(n_tangent) { *out = val_dec(tan(degrees_to_radians(a[0]))); }
NATIVE(n_arcsine) { *out = radians_to_degrees(asin(arg_double(a[0]))); }
NATIVE(n_arccosine) { *out = radians_to_degrees(acos(arg_double(a[0]))); }
NATIVE(n_arctangent) { *out = radians_to_degrees(atan(arg_double(a[0]))); }

// ---- random -------------------------------------------------------------------------

Value random_seed(const Value& v) {
    // The value is turned into a 64-bit seed by rng_seed_of and the generator is restarted from
    // it; the answer is none.
    rng_seed(rng_seed_of(v));
    return val_none();
}

// Uniform in 1..c for c > 0, else 0.
int64_t draw_one_to(int64_t c) { return c > 0 ? (int64_t)rng_below((uint64_t)c) + 1 : 0; }

NATIVE(n_random) {
    const Value& v = a[0];
    // With /seed the argument seeds the generator instead of being drawn from.
    if (ref_set(a, argc, "seed")) { *out = random_seed(v); return; }
    switch (v.type) {
    // An integer n gives 1..n uniformly, and zero or a negative count gives 0.
    case T_INTEGER: *out = val_int(draw_one_to(v.i)); return;
    // Each component follows the integer rule; the two draws happen in a fixed order, so a seeded
    // sequence gives the same pair on every run.
    case T_PAIR: {
        int64_t y = draw_one_to(v.pair.y);  // y first, then x
        int64_t x = draw_one_to(v.pair.x);
        *out = val_pair(x, y);
        return;
    }
    case T_TUPLE: {
        Value t = v;
        int n = t.count > 10 ? 10 : t.count;
        // Unlike integers, each tuple byte b draws from 0..b-1 and a zero byte stays 0; only the
        // first ten bytes are touched.
        for (int i = 0; i < n; i++) t.bytes[i] = t.bytes[i] ? (uint8_t)rng_below(t.bytes[i]) : 0;
        *out = t;
        return;
    }
    // Decimal, money and every other datatype come back unchanged.
    default: *out = v; return;
    }
}

// random/seed does the same as random with /seed.
NATIVE(n_random_seed) { *out = random_seed(a[0]); }

// ---- predicates ---------------------------------------------------------------------

NATIVE(n_even_q) { *out = val_logic(a[0].type == T_INTEGER && (a[0].i & 1) == 0); }
NATIVE(n_odd_q) { *out = val_logic(a[0].type == T_INTEGER && (a[0].i & 1) != 0); }
// Only integer and decimal are tested, so money, time and other datatypes answer false, just as
// even? and odd? do for anything not an integer.
NATIVE(n_zero_q) {
    *out = val_logic((a[0].type == T_INTEGER && a[0].i == 0) || (a[0].type == T_DECIMAL && a[0].d == 0));
}
NATIVE(n_positive_q) {
    *out = val_logic((a[0].type == T_INTEGER && a[0].i > 0) || (a[0].type == T_DECIMAL && a[0].d > 0));
}
NATIVE(n_negative_q) {
    *out = val_logic((a[0].type == T_INTEGER && a[0].i < 0) || (a[0].type == T_DECIMAL && a[0].d < 0));
}

// ---- bits and logic -----------------------------------------------------------------

NATIVE(n_shift) {
    // Both arguments must be integers; otherwise the first comes back unchanged.
    if (a[0].type != T_INTEGER || a[1].type != T_INTEGER) { *out = a[0]; return; }
    // The count is masked to its low six bits, so a count of 65 shifts by 1. A left shift goes
    // through uint64_t and drops the bits moved out, so 1 by 3 gives 8. A negative count shifts
    // right by its magnitude, negated in unsigned so even the lowest int64 count cannot overflow,
    // so 256 by -4 gives 16.
    int64_t v = a[0].i, bits = a[1].i;
    if (bits >= 0) *out = val_int((int64_t)((uint64_t)v << (bits & 63)));
    else *out = val_int(v >> ((0 - (uint64_t)bits) & 63));
}

NATIVE(n_complement) {
    const Value& v = a[0];
    if (v.type == T_INTEGER) { *out = val_int(~v.i); return; }
    // Logic is flipped through its integer field and bitsets go to bitset_complement; any other
    // datatype is answered unchanged.
    if (v.type == T_LOGIC) { *out = val_logic(v.i == 0); return; }
    if (v.type == T_BITSET) { *out = bitset_complement(v); return; }
    *out = v;
}

// These reduce both arguments with truthy and always answer a logic value, never one of the
// operands.
NATIVE(n_and) { *out = val_logic(truthy(a[0]) && truthy(a[1])); }
NATIVE(n_or) { *out = val_logic(truthy(a[0]) || truthy(a[1])); }
NATIVE(n_xor) { *out = val_logic(truthy(a[0]) != truthy(a[1])); }
NATIVE(n_not) { *out = val_logic(!truthy(a[0])); }
// The quick form of not declines by returning false unless exactly one argument is given, leaving
// the call to n_not; it is attached to the not entry in lib_math.
static bool quick_not(Value* out, const Value* a, int n) {
    if (n != 1) return false;
    *out = val_logic(!truthy(a[0]));
    return true;
}

// ---- comparison ---------------------------------------------------------------------

bool is_same_series_type(int t) {
    // Relies on the datatype numbering, since every type from T_FILE through T_TAG counts as a
    // series here.
    return t == T_STRING || t == T_BINARY || t == T_BLOCK || t == T_PAREN || (t >= T_FILE && t <= T_TAG);
}

// Strict equality also requires identical datatypes, so integer 1 and decimal 1.0 differ here,
// though equal_values in loose mode matches them.
bool strict_equal(const Value& x, const Value& y) { return x.type == y.type && equal_values(x, y, true); }

NATIVE(n_equal_q) { *out = fast_op(FOP_EQUAL, a[0], a[1]); }
NATIVE(n_not_equal_q) { *out = fast_op(FOP_NOT_EQUAL, a[0], a[1]); }
NATIVE(n_strict_equal_q) { *out = val_logic(strict_equal(a[0], a[1])); }
NATIVE(n_strict_not_equal_q) { *out = val_logic(!strict_equal(a[0], a[1])); }
// Two series are the same only when both refer to the same series at the same index, so two
// separate strings with equal text are not same?; other values fall back to strict equality.
NATIVE(n_same_q) {
    if (is_same_series_type(a[0].type) && is_same_series_type(a[1].type))
        *out = val_logic(a[0].ser == a[1].ser && a[0].index == a[1].index);
    else
        *out = val_logic(equal_values(a[0], a[1], true));
}
NATIVE(n_lesser_q) { *out = fast_op(FOP_LESSER, a[0], a[1]); }
NATIVE(n_greater_q) { *out = fast_op(FOP_GREATER, a[0], a[1]); }
NATIVE(n_lesser_or_equal_q) { *out = fast_op(FOP_LESSER_EQUAL, a[0], a[1]); }
NATIVE(n_greater_or_equal_q) { *out = fast_op(FOP_GREATER_EQUAL, a[0], a[1]); }

}  // namespace

// Each entry names a native and its function; the entries of the fast operations also carry the
// FOP code their native passes to fast_op, and the list ends with a null entry.
extern const NativeImpl lib_math[] = {
    {"add", n_add, nullptr, {FOP_ADD}},
    {"subtract", n_subtract, nullptr, {FOP_SUBTRACT}},
    {"multiply", n_multiply, nullptr, {FOP_MULTIPLY}},
    {"divide", n_divide, nullptr, {FOP_DIVIDE}},
    {"remainder", n_remainder, nullptr, {FOP_REMAINDER}},
    {"power", n_power}, {"negate", n_negate}, {"absolute", n_absolute},
    {"minimum", n_minimum}, {"maximum", n_maximum}, {"round", n_round},
    {"square-root", n_square_root}, {"exp", n_exp}, {"log-e", n_log_e}, {"log-10", n_log_10},
    {"log-2", n_log_2}, {"sine", n_sine}, {"cosine", n_cosine}, {"tangent", n_tangent},
    {"arcsine", n_arcsine}, {"arccosine", n_arccosine}, {"arctangent", n_arctangent},
    {"random", n_random}, {"random/seed", n_random_seed},
    {"even?", n_even_q}, {"odd?", n_odd_q}, {"zero?", n_zero_q}, {"positive?", n_positive_q},
    {"negative?", n_negative_q},
    {"equal?", n_equal_q, nullptr, {FOP_EQUAL}},
    {"not-equal?", n_not_equal_q, nullptr, {FOP_NOT_EQUAL}},
    {"lesser?", n_lesser_q, nullptr, {FOP_LESSER}},
    {"greater?", n_greater_q, nullptr, {FOP_GREATER}},
    {"lesser-or-equal?", n_lesser_or_equal_q, nullptr, {FOP_LESSER_EQUAL}},
    {"greater-or-equal?", n_greater_or_equal_q, nullptr, {FOP_GREATER_EQUAL}},
    {"same?", n_same_q},
    {"strict-equal?", n_strict_equal_q}, {"strict-not-equal?", n_strict_not_equal_q},
    {"and~", n_and}, {"or~", n_or}, {"xor~", n_xor}, {"not", n_not, quick_not, kDataOnly},
    {"complement", n_complement}, {"shift", n_shift},
    {nullptr, nullptr}};
