// Small numeric helpers shared by the arithmetic natives: wrapping 64-bit integer
// arithmetic and the rounding and truncation rules.
#pragma once
#include <cmath>
#include <cstdint>
#include "core/value.h"

inline int64_t wrap_add(int64_t a, int64_t b) { return (int64_t)((uint64_t)a + (uint64_t)b); }
inline int64_t wrap_sub(int64_t a, int64_t b) { return (int64_t)((uint64_t)a - (uint64_t)b); }
inline int64_t wrap_mul(int64_t a, int64_t b) { return (int64_t)((uint64_t)a * (uint64_t)b); }
inline int64_t wrap_neg(int64_t a) { return (int64_t)(0 - (uint64_t)a); }
// Truncating division; the most negative integer divided by -1 wraps to itself.
inline int64_t wrap_div(int64_t a, int64_t b) { return b == -1 ? wrap_neg(a) : a / b; }

// Inside the signed 64-bit range (and not NaN)?
inline bool in_int64(long double x) { return x >= -9223372036854775808.0L && x < 9223372036854775808.0L; }
// Truncated: toward zero; outside the range (or NaN) the most negative integer.
inline int64_t trunc_ld(long double x) { return in_int64(x) ? (int64_t)x : INT64_MIN; }
// Rounded: to nearest, halves away from zero; outside the range the most negative integer.
inline int64_t round_ld(long double x) {
    long double r = roundl(x);
    return in_int64(r) ? (int64_t)r : INT64_MIN;
}
// An integer! or decimal! as an extended-precision number.
inline long double num_ld(const Value& v) { return v.type == T_INTEGER ? (long double)v.i : (long double)v.d; }
