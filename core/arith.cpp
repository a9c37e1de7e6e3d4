// The arithmetic core `arith`: one routine for every supported pair of
// datatypes and the six operations, tried in a fixed order.
#include <climits>
#include <cmath>
#include "core/arith_util.h"
#include "core/compare.h"
#include "core/raise.h"

// op must be one of the six operations, since the table is indexed by its value in the order add
// through power.
const char* arith_op_name(ArithOp op) {
    static const char* const names[] = {"add", "subtract", "multiply", "divide", "remainder", "power"};
    return names[op];
}

static bool is_num(const Value& v) { return v.type == T_INTEGER || v.type == T_DECIMAL; }

// cannot-use names the left operand's datatype unless it is a number, time, date or money.
[[noreturn]] static void cannot_use(const Value& a, const Value& b, ArithOp op) {
    // For example, both date + string and string + date name string, because string is the type
    // without rows of its own.
    const Value& v = (a.type == T_INTEGER || a.type == T_DECIMAL || a.type == T_TIME || a.type == T_DATE ||
                      a.type == T_MONEY) ? b : a;
    // A datatype value names the type held in its i field rather than datatype itself, and codes
    // outside 0..41 fall back to T_NONE's name.
    int t = v.type == T_DATATYPE ? (int)v.i : v.type;
    if (t < 0 || t > 41) t = T_NONE;
    raise_error("cannot-use", arith_op_name(op), val_type_names[t]);
}

[[noreturn]] static void divide_by_zero() { raise_error("divide-by-zero"); }

// Saturates instead of wrapping, so -5 gives 0 and 300 gives 255. The 128-bit argument holds a
// byte combined with any 64-bit integer without overflow.
static uint8_t clamp_byte(__int128 x) { return x < 0 ? 0 : x > 255 ? 255 : (uint8_t)x; }

// Rows 1-5: integer and decimal operands.
static Value arith_numbers(const Value& a, const Value& b, ArithOp op) {
    if (a.type == T_INTEGER && b.type == T_INTEGER) {
        int64_t x = a.i, y = b.i;
        switch (op) {
        // Integer add, subtract and multiply wrap modulo 2^64 rather than raising an overflow
        // error.
        case OP_ADD: return val_int(wrap_add(x, y));
        case OP_SUBTRACT: return val_int(wrap_sub(x, y));
        case OP_MULTIPLY: return val_int(wrap_mul(x, y));
        case OP_DIVIDE:
            if (y == 0) divide_by_zero();
            // Checked before x % y, because INT64_MIN / -1 and INT64_MIN % -1 overflow in C++.
            if (y == -1) return val_int(wrap_neg(x));  // the most negative integer wraps to itself
            // Exact quotients stay integer: 6 / 3 gives integer 2, while 7 / 2 falls through to
            // decimal 3.5.
            if (x % y == 0) return val_int(x / y);
            return val_dec((double)((long double)x / (long double)y));
        case OP_REMAINDER:
            if (y == 0) divide_by_zero();
            if (y == -1) return val_int(0);
            // C++ % truncates, so the remainder keeps the dividend's sign: -7 % 2 gives -1.
            return val_int(x % y);
        // Power of two integers still yields a decimal, so 2 to the power 3 gives decimal 8.0.
        case OP_POWER: return val_dec((double)powl((long double)x, (long double)y));
        }
    }
    // Any mix that includes a decimal works in long double and returns a decimal, so integer 2 +
    // decimal 2.0 gives decimal 4.0.
    long double x = num_ld(a), y = num_ld(b);
    switch (op) {
    case OP_ADD: return val_dec((double)(x + y));
    case OP_SUBTRACT: return val_dec((double)(x - y));
    case OP_MULTIPLY: return val_dec((double)(x * y));
    case OP_DIVIDE:
        if (y == 0) divide_by_zero();
        return val_dec((double)(x / y));
    case OP_REMAINDER:
        if (y == 0) divide_by_zero();
        return val_dec((double)fmodl(x, y));
    case OP_POWER: return val_dec((double)powl(x, y));
    }
    return val_none();
}

static Value tuple_of(const uint8_t* bytes, int n) {
    // At most 10 bytes are kept, copied into a zero-filled buffer.
    if (n > 10) n = 10;
    uint8_t buf[10] = {0};
    memcpy(buf, bytes, (size_t)n);
    Value v = val_tuple_n(buf, n);
    return v;
}

// Row 6: a number times each byte of a tuple.
static Value number_times_tuple(const Value& a, const Value& b) {
    int n = b.count > 10 ? 10 : b.count;
    uint8_t out[10] = {0};
    long double f = num_ld(a);
    for (int i = 0; i < n; i++) {
        // Each product is rounded half away from zero, so byte 3 times 0.5 gives 2.
        int64_t r = round_ld((long double)b.bytes[i] * f);
        // Products above 255 saturate, but a negative one keeps only its low 8 bits, so -1 becomes
        // 255.
        out[i] = r > 255 ? 255 : (uint8_t)(r & 255);
    }
    return tuple_of(out, n);
}

// Row 7: tuple with tuple, position by position over the stored bytes.
static Value tuple_tuple(const Value& a, const Value& b, ArithOp op) {
    // The result takes the longer count, capped at 10. Positions past the shorter tuple's count
    // use its stored bytes as they stand.
    int n = a.count > b.count ? a.count : b.count;
    if (n > 10) n = 10;
    uint8_t out[10] = {0};
    for (int i = 0; i < n; i++) {
        int x = a.bytes[i], y = b.bytes[i];
        switch (op) {
        // Add and subtract wrap modulo 256 (250 + 10 gives 4, 5 - 10 gives 251), whereas multiply
        // saturates at 255.
        case OP_ADD: out[i] = (uint8_t)(x + y); break;
        case OP_SUBTRACT: out[i] = (uint8_t)(x - y); break;
        case OP_MULTIPLY: out[i] = (uint8_t)(x * y > 255 ? 255 : x * y); break;
        // Division and remainder by a zero byte give 0 rather than an error.
        case OP_DIVIDE: out[i] = y ? (uint8_t)(x / y) : 0; break;
        case OP_REMAINDER: out[i] = y ? (uint8_t)(x % y) : 0; break;
        case OP_POWER: out[i] = 0; break;
        }
    }
    return tuple_of(out, n);
}

// Row 8: each byte of a tuple with a number.
static Value tuple_number(const Value& a, const Value& b, ArithOp op) {
    int n = a.count > 10 ? 10 : a.count;
    // bi truncates a decimal toward zero (2.7 becomes 2) for add, subtract, multiply and
    // remainder, while divide uses the unrounded bd.
    int64_t bi = b.type == T_INTEGER ? b.i : trunc_ld(b.d);
    long double bd = num_ld(b);
    uint8_t out[10] = {0};
    for (int i = 0; i < n; i++) {
        __int128 x = a.bytes[i];
        switch (op) {
        case OP_ADD: out[i] = clamp_byte(x + bi); break;
        case OP_SUBTRACT: out[i] = clamp_byte(x - bi); break;
        case OP_MULTIPLY: out[i] = clamp_byte(x * bi); break;
        case OP_DIVIDE: {
            if (bd == 0) { out[i] = 0; break; }
            // Divide floors and then clamps: byte 7 / 2.0 gives 3, a negative quotient gives 0,
            // and NaN, caught by q != q, gives 0.
            long double q = floorl((long double)a.bytes[i] / bd);
            out[i] = q != q ? 0 : q < 0 ? 0 : q > 255 ? 255 : (uint8_t)q;
            break;
        }
        case OP_REMAINDER: out[i] = bi ? (uint8_t)(x % bi) : 0; break;
        case OP_POWER: out[i] = a.bytes[i]; break;
        }
    }
    return tuple_of(out, n);
}

// Row 20: the seconds of day moved by whole seconds, days carried both ways.
static Value date_time(const Value& a, const Value& b, ArithOp op) {
    // Only a date with flag set accepts a time; any other date raises cannot-use naming date!.
    if (!a.flag) raise_error("cannot-use", arith_op_name(op), "date!");
    __int128 s = (__int128)a.date.secs + (op == OP_ADD ? (__int128)b.time.secs : -(__int128)b.time.secs);
    __int128 days = s / 86400, rest = s % 86400;
    // C++ division truncates, so a negative total borrows a day: -10 seconds gives day -1 at
    // second 86390.
    if (rest < 0) { rest += 86400; days -= 1; }
    Value r = a;
    r.date.day = wrap_add(a.date.day, (int64_t)days);
    r.date.secs = (int64_t)rest;
    return r;
}

static __int128 total_nanos(const Value& t) { return (__int128)t.time.secs * 1000000000 + t.time.nanos; }

// Split a count of nanoseconds into seconds and nanoseconds by truncating division.
static Value time_of_nanos(__int128 n) {
    // A negative count gives negative parts, so -1500000000 nanoseconds gives -1 second and
    // -500000000 nanoseconds.
    return val_time((int64_t)(n / 1000000000), (int32_t)(n % 1000000000));
}

// Rows 24 and 27: a time scaled by a number.
static Value time_times(const Value& t, const Value& f) {
    if (f.type == T_INTEGER)  // exact, wrapping like the machine beyond 128 bits
        return time_of_nanos((__int128)((unsigned __int128)total_nanos(t) * (unsigned __int128)(__int128)f.i));
    // A decimal factor is applied in long double and rounded to the nearest nanosecond, so 1.5
    // seconds times 0.5 gives 750000000 nanoseconds.
    long double p = (long double)total_nanos(t) * (long double)f.d;
    long double r = roundl(p);
    // Outside the 128-bit range nothing sensible is left; keep the arithmetic defined.
    if (!(r > -1.7e38L && r < 1.7e38L)) return time_of_nanos(0);
    return time_of_nanos((__int128)r);
}

// Rows 25 and 27: whole seconds added to a time, nanoseconds kept.
static Value time_plus(const Value& t, const Value& n, bool subtract) {
    // A decimal is rounded to whole seconds first (2.5 adds 3), and the nanosecond part is left
    // unchanged.
    int64_t d = n.type == T_INTEGER ? n.i : round_ld(n.d);
    Value r = t;
    r.time.secs = subtract ? wrap_sub(t.time.secs, d) : wrap_add(t.time.secs, d);
    return r;
}

static Value time_divided(const Value& t, const Value& n) {
    if (n.type == T_INTEGER) {
        if (n.i == 0) divide_by_zero();
        __int128 x = total_nanos(t), y = n.i;
        __int128 q = x / y;
        // For example, -7 nanoseconds / 2 truncates to -3; the remainder is nonzero and the signs
        // differ, so q becomes -4.
        if ((x % y != 0) && ((x < 0) != (y < 0))) q -= 1;  // floor
        return time_of_nanos(q);
    }
    if (n.d == 0) divide_by_zero();
    // A decimal divisor floors in long double, so 1 second / 3.0 gives 333333333 nanoseconds.
    long double q = floorl((long double)total_nanos(t) / (long double)n.d);
    if (!(q > -1.7e38L && q < 1.7e38L)) return time_of_nanos(0);
    return time_of_nanos((__int128)q);
}

// Rows are tried in source order and the first match returns. A pairing whose row lacks the
// operation falls through to later rows and finally to cannot_use.
Value arith(const Value& a, const Value& b, ArithOp op) {
    int ta = a.type, tb = b.type;
    // Rows 1 to 5.
    if (is_num(a) && is_num(b)) return arith_numbers(a, b, op);
    // Row 6.
    if (is_num(a) && tb == T_TUPLE && op == OP_MULTIPLY) return number_times_tuple(a, b);
    // Row 7.
    if (ta == T_TUPLE && tb == T_TUPLE) return tuple_tuple(a, b, op);
    // Row 8.
    if (ta == T_TUPLE && is_num(b)) return tuple_number(a, b, op);
    // Rows 9 and 10.
    if (ta == T_PAIR && tb == T_PAIR) {
        // Remainder and power on two pairs leave the switch and, with no later row for two pairs,
        // raise cannot-use.
        switch (op) {
        case OP_ADD: return val_pair(wrap_add(a.pair.x, b.pair.x), wrap_add(a.pair.y, b.pair.y));
        case OP_SUBTRACT: return val_pair(wrap_sub(a.pair.x, b.pair.x), wrap_sub(a.pair.y, b.pair.y));
        case OP_MULTIPLY: return val_pair(wrap_mul(a.pair.x, b.pair.x), wrap_mul(a.pair.y, b.pair.y));
        case OP_DIVIDE:
            // A zero in either divisor component raises, even if the other component could be
            // divided.
            if (b.pair.x == 0 || b.pair.y == 0) divide_by_zero();
            return val_pair(wrap_div(a.pair.x, b.pair.x), wrap_div(a.pair.y, b.pair.y));
        default: break;
        }
    }
    // Rows 11 to 13.
    if (ta == T_PAIR && is_num(b)) {
        long double f = num_ld(b);
        switch (op) {
        // Each product is truncated toward zero, so x 3 and y 5 times 1.5 give x 4 and y 7.
        case OP_MULTIPLY: return val_pair(trunc_ld(a.pair.x * f), trunc_ld(a.pair.y * f));
        case OP_ADD: case OP_SUBTRACT: {
            // Add and subtract round a decimal to a whole offset first, so adding 1.5 adds 2 to
            // both components.
            int64_t d = b.type == T_INTEGER ? b.i : round_ld(b.d);
            if (op == OP_ADD) return val_pair(wrap_add(a.pair.x, d), wrap_add(a.pair.y, d));
            return val_pair(wrap_sub(a.pair.x, d), wrap_sub(a.pair.y, d));
        }
        case OP_DIVIDE:
            if (f == 0) divide_by_zero();
            // An integer divisor divides exactly (the same truncated quotient, without rounding).
            if (b.type == T_INTEGER) return val_pair(wrap_div(a.pair.x, b.i), wrap_div(a.pair.y, b.i));
            return val_pair(trunc_ld(a.pair.x / f), trunc_ld(a.pair.y / f));
        default: break;
        }
    }
    // Rows 14 and 15.
    if (is_num(a) && tb == T_PAIR) {
        // With the number on the left only multiply and add are defined; other operations reach
        // cannot_use, which names pair.
        long double f = num_ld(a);
        if (op == OP_MULTIPLY) return val_pair(trunc_ld(f * b.pair.x), trunc_ld(f * b.pair.y));
        if (op == OP_ADD) {
            int64_t d = a.type == T_INTEGER ? a.i : round_ld(a.d);
            return val_pair(wrap_add(b.pair.x, d), wrap_add(b.pair.y, d));
        }
    }
    // Row 16.
    if (ta == T_CHAR && tb == T_INTEGER && (op == OP_ADD || op == OP_SUBTRACT))
        return val_char((uint8_t)(op == OP_ADD ? wrap_add(a.i, b.i) : wrap_sub(a.i, b.i)));
    // Rows 17 to 19.
    if (ta == T_DATE && tb == T_INTEGER && (op == OP_ADD || op == OP_SUBTRACT)) {
        Value r = a;
        r.date.day = op == OP_ADD ? wrap_add(a.date.day, b.i) : wrap_sub(a.date.day, b.i);
        return r;
    }
    if (ta == T_INTEGER && tb == T_DATE && op == OP_ADD) {
        Value r = b;
        r.date.day = wrap_add(b.date.day, a.i);
        return r;
    }
    // The difference counts days only and ignores secs and zone, whereas equal_values compares
    // whole instants.
    if (ta == T_DATE && tb == T_DATE && op == OP_SUBTRACT) return val_int(wrap_sub(a.date.day, b.date.day));
    // Rows 20 and 21.
    if (ta == T_DATE && tb == T_TIME && (op == OP_ADD || op == OP_SUBTRACT)) return date_time(a, b, op);
    // The operands are swapped for date_time; time - date has no row and raises.
    if (ta == T_TIME && tb == T_DATE && op == OP_ADD) return date_time(b, a, op);
    // Rows 22 and 23.
    if (ta == T_TIME && tb == T_TIME) {
        if (op == OP_ADD || op == OP_SUBTRACT) {
            bool add = op == OP_ADD;
            // Seconds and nanoseconds are combined separately with no carry, so 900000000 +
            // 900000000 nanoseconds stays 1800000000 in the nanosecond field.
            return val_time(add ? wrap_add(a.time.secs, b.time.secs) : wrap_sub(a.time.secs, b.time.secs),
                            (int32_t)(uint32_t)(add ? (int64_t)a.time.nanos + b.time.nanos
                                                    : (int64_t)a.time.nanos - b.time.nanos));
        }
        if (op == OP_DIVIDE) {
            __int128 y = total_nanos(b);
            if (y == 0) divide_by_zero();
            // Gives the truncated count of whole b in a, so 5.5 seconds / 2 seconds gives 2.
            return val_int((int64_t)(total_nanos(a) / y));
        }
    }
    // Rows 24 to 26.
    if (ta == T_TIME && is_num(b)) {
        if (op == OP_MULTIPLY) return time_times(a, b);
        if (op == OP_ADD || op == OP_SUBTRACT) return time_plus(a, b, op == OP_SUBTRACT);
        if (op == OP_DIVIDE) return time_divided(a, b);
    }
    // Row 27.
    if (is_num(a) && tb == T_TIME) {
        // The time moves to the first argument; subtract and divide are not defined with the
        // number on the left.
        if (op == OP_MULTIPLY) return time_times(b, a);
        if (op == OP_ADD) return time_plus(b, a, false);
    }
    // Rows 28 and 29.
    if (ta == T_MONEY && tb == T_MONEY) {
        if (op == OP_ADD) return val_money(wrap_add(a.i, b.i));
        if (op == OP_SUBTRACT) return val_money(wrap_sub(a.i, b.i));
        if (op == OP_DIVIDE) {
            if (b.i == 0) divide_by_zero();
            return val_dec((double)((long double)a.i / (long double)b.i));
        }
    }
    // Rows 30 to 32.
    if (ta == T_MONEY && is_num(b)) {
        long double f = num_ld(b);
        switch (op) {
        // A number is scaled by 10000 and rounded before it joins the stored integer, so 1.5 adds
        // 15000. Multiply and divide instead scale the stored integer directly.
        case OP_ADD: return val_money(wrap_add(a.i, round_ld(f * 10000)));
        case OP_SUBTRACT: return val_money(wrap_sub(a.i, round_ld(f * 10000)));
        case OP_MULTIPLY: return val_money(round_ld((long double)a.i * f));
        case OP_DIVIDE:
            if (f == 0) divide_by_zero();
            // The quotient is rounded half away from zero; one outside 64 bits becomes the most
            // negative integer through round_ld.
            return val_money(round_ld((long double)a.i / f));
        default: break;
        }
    }
    // Rows 33 and 34.
    if (is_num(a) && tb == T_MONEY) {
        long double f = num_ld(a);
        if (op == OP_ADD) return val_money(wrap_add(round_ld(f * 10000), b.i));
        if (op == OP_SUBTRACT) return val_money(wrap_sub(round_ld(f * 10000), b.i));
        // Divide with the number on the left has no row and raises.
        if (op == OP_MULTIPLY) return val_money(round_ld(f * (long double)b.i));
    }
    // Reached by every pairing not returned above; cannot_use never returns.
    cannot_use(a, b, op);
}
