// The scanner's numeric forms: integers, decimals, money, times, dates,
// tuples and pairs.
//
// The integer readers behave like strtol/strtoll (32- and 64-bit, saturating)
// except that they never skip leading whitespace: every parse starts on a
// token character, so none of them can run into the next token.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>
#include "scan.h"
#include "scan_impl.h"

// Saturating value of an optional sign and a digit run [s, e).
static int64_t digits_value(const char* s, const char* e, int64_t lo, int64_t hi) {
    bool neg = false;
    if (*s == '+' || *s == '-') neg = *s++ == '-';
    uint64_t limit = neg ? (uint64_t)(-(lo + 1)) + 1 : (uint64_t)hi;
    uint64_t n = 0;
    for (; s < e; s++) {
        unsigned d = (unsigned)(*s - '0');
        if (n > (limit - d) / 10) return neg ? lo : hi;
        n = n * 10 + d;
    }
    return neg ? (int64_t)(0 - n) : (int64_t)n;
}

// strtol-style read: no digits gives 0 with *end == p.
static int64_t read_int(const char* p, const char** end, int64_t lo, int64_t hi) {
    const char* s = p + (*p == '+' || *p == '-');
    const char* e = s;
    while (scan_digit(*e)) e++;
    if (e == s) { *end = p; return 0; }
    *end = e;
    return digits_value(p, e, lo, hi);
}

static int32_t read_i32(const char* p, const char** end) {
    return (int32_t)read_int(p, end, INT32_MIN, INT32_MAX);
}

static int64_t read_i64(const char* p, const char** end) {
    return read_int(p, end, INT64_MIN, INT64_MAX);
}

int64_t scan_int_range(const char* s, const char* e) { return digits_value(s, e, INT64_MIN, INT64_MAX); }

// End of the decimal syntax strtod accepts after a sign: digits, an optional
// fraction, an optional exponent. Answers s when there is no digit at all.
static const char* decimal_extent(const char* s) {
    const char* p = s;
    bool digits = false;
    for (; scan_digit(*p); p++) digits = true;
    if (*p == '.')
        for (p++; scan_digit(*p); p++) digits = true;
    if (!digits) return s;
    if (*p == 'e' || *p == 'E') {
        const char* x = p + 1;
        if (*x == '+' || *x == '-') x++;
        if (scan_digit(*x)) {
            while (scan_digit(*x)) x++;
            p = x;
        }
    }
    return p;
}

// strtod for plain decimal text; from_chars is the fast path, strtod settles
// the rare cases it declines (overflow, underflow).
static double read_decimal(const char* p, const char** end) {
    const char* s = p + (*p == '+' || *p == '-');
    const char* e = decimal_extent(s);
    if (e == s) { *end = p; return 0.0; }
    double d;
    auto r = std::from_chars(s, e, d);
    if (r.ec != std::errc() || r.ptr != e) {
        char* x;
        d = strtod(p, &x);
        *end = x;
        return d;
    }
    *end = e;
    return *p == '-' ? -d : d;
}

// Rounds half away from zero, saturating at the 64-bit limits.
static int64_t round_i64(double x) {
    if (std::isnan(x)) return 0;
    if (x >= 9223372036854775807.0) return INT64_MAX;
    if (x <= -9223372036854775808.0) return INT64_MIN;
    return (int64_t)std::llround(x);
}

// Nanoseconds of a fraction of a second, truncated toward zero.
static int32_t frac_nanos(double f) {
    double n = f * 1e9;
    if (std::isnan(n)) return 0;
    if (n >= 2147483647.0) return INT32_MAX;
    if (n <= -2147483648.0) return INT32_MIN;
    return (int32_t)n;
}

// A "." fraction at *p, if any, as nanoseconds; advances p past what was read.
static int32_t read_fraction(const char** p) {
    if (**p != '.') return 0;
    const char* e;
    double f = read_decimal(*p, &e);
    const char* d = *p + 1;
    *p = e;
    // Plain digits are counted exactly: a double would lose the last nanosecond.
    int32_t nanos = 0;
    int n = 0;
    for (; d < e && *d >= '0' && *d <= '9'; d++, n++)
        if (n < 9) nanos = nanos * 10 + (*d - '0');
    if (d != e) return frac_nanos(f);
    for (; n < 9; n++) nanos *= 10;
    return nanos;
}

// h:m[:s][.frac][AM|PM], all from start; r is the ":" after the hours.
static Value scan_time(const char* start, const char* r, const char*& cur) {
    const char* e;
    int32_t h = read_i32(start, &e);
    int32_t m = read_i32(r + 1, &e);
    int32_t s = 0;
    if (*e == ':') s = read_i32(e + 1, &e);
    int32_t nanos = read_fraction(&e);
    char a = (char)(e[0] | 0x20);
    if ((a == 'a' || a == 'p') && (e[1] | 0x20) == 'm') {
        if (a == 'a' && h == 12) h = 0;
        if (a == 'p' && h < 12) h += 12;
        e += 2;
    }
    // 32-bit wrap-around, as the seconds field was once 32 bits wide.
    int64_t secs = (int32_t)((uint32_t)h * 3600u + (uint32_t)m * 60u + (uint32_t)s);
    cur = e;
    // A time below zero keeps both of its parts negative: -1:59:58.5 is -1.5 seconds.
    if (secs < 0 && nanos > 0) {
        secs += 1;
        nanos -= 1000000000;
    }
    return val_time(secs, nanos);
}

static int month_of(const char* p) {
    static const char names[] = "janfebmaraprmayjunjulaugsepoctnovdec";
    char m[3];
    for (int i = 0; i < 3; i++) {
        if (!p[i]) return 0;
        char c = p[i];
        m[i] = (c >= 'A' && c <= 'Z') ? (char)(c + 32) : c;
    }
    for (int i = 0; i < 12; i++)
        if (names[i * 3] == m[0] && names[i * 3 + 1] == m[1] && names[i * 3 + 2] == m[2]) return i + 1;
    return 0;
}

// Day number with no range checks. Months below 1 use the March-based
// formula without the year shift, unlike the calendar routine.
static int64_t day_number(int64_t y, int64_t m, int64_t d) {
    if (m >= 1) return days_from_civil(y, m, d);
    int64_t era = (y >= 0 ? y : y - 399) / 400;
    int64_t yoe = y - era * 400;
    int64_t doy = (153 * (m - 3) + 2) / 5 + d - 1;
    return era * 146097 + yoe * 365 + yoe / 4 - yoe / 100 + doy - 719468;
}

// Date at start whose first separator ("-" or "/") is at r. False when the
// text is not a date after all; the caller then reads an integer.
static bool scan_date(const char* start, const char* r, const char*& cur, Value* out) {
    const char* e;
    int64_t year, month, day;
    if (scan_is(r[1], SC_ALPHA)) {
        day = read_i32(start, &e);
        month = month_of(r + 1);
        if (!month) return false;
        e = r + 4;
        year = 0;
        if (*e == '-' || *e == '/') year = read_i64(e + 1, &e);  // every year a date can hold
    } else {
        year = read_i64(start, &e);
        month = read_i32(r + 1, &e);
        if (*e != '-') return false;
        day = read_i32(e + 1, &e);
    }
    Value v = val_none();
    v.type = T_DATE;
    v.date.day = day_number(year, month, day);
    if ((*e == '/' || *e == 'T') && scan_digit(e[1])) {
        int64_t h = read_i32(e + 1, &e), m = 0, s = 0;
        if (*e == ':') {
            m = read_i32(e + 1, &e);
            if (*e == ':') s = read_i32(e + 1, &e);
        }
        v.date.nanos = read_fraction(&e);
        v.date.secs = h * 3600 + m * 60 + s;
        v.flag = 1;
    }
    if ((*e == '+' || *e == '-') && scan_digit(e[1])) {
        int64_t sign = *e == '-' ? -1 : 1;
        int64_t zh = read_i32(e + 1, &e), zm = 0;
        if (*e == ':') zm = read_i32(e + 1, &e);
        v.date.zone = (int32_t)(uint32_t)(sign * (zh * 60 + zm));
    } else if (*e == 'Z' || *e == 'z') {
        e++;
    }
    cur = e;
    *out = v;
    return true;
}

// Up to 10 "."-separated components from start, each clamped to 0..255.
static Value scan_tuple(const char* start, const char*& cur) {
    uint8_t bytes[10];
    int n = 0;
    const char* p = start;
    for (;;) {
        const char* e;
        int32_t x = read_i32(p, &e);
        if (e == p) break;  // nothing after the last "."
        if (n < 10) bytes[n++] = (uint8_t)(x < 0 ? 0 : x > 255 ? 255 : x);
        p = e;
        if (*p != '.') break;
        p++;
    }
    cur = p;
    return val_tuple_n(bytes, n);
}

// x is an integer; y may have a fraction and is rounded. r is at the "x".
static Value scan_pair(const char* start, const char* r, const char*& cur) {
    const char* e;
    int64_t x = read_i64(start, &e);
    const char* ys = r + 1;  // y with its sign
    const char* s = ys;
    double sign = 1.0;
    if (*s == '-' || *s == '+') sign = *s++ == '-' ? -1.0 : 1.0;
    // s is on a digit or ".", so strtod cannot leave the token.
    char* ye;
    double y = strtod(s, &ye);
    cur = ye;
    // Plain digits are read exactly (through a double, y beyond 2^53 would change).
    const char* d = s;
    while (scan_digit(*d)) d++;
    if (d == ye) return val_pair(x, digits_value(ys, d, INT64_MIN, INT64_MAX));
    return val_pair(x, round_i64(y * sign));
}

Value scan_number(const char*& cur) {
    const char* start = cur;
    const char* q = start + (*start == '+' || *start == '-');
    const char* e;
    if (*q == '.') {
        double d = read_decimal(start, &e);
        cur = e;
        return val_dec(d);
    }
    const char* r = q;
    while (scan_digit(*r)) r++;
    char c = *r;
    bool decimal = false;
    if (c == ':') return scan_time(start, r, cur);
    if (c == '-' || c == '/') {
        Value v;
        if ((scan_is(r[1], SC_ALPHA) || scan_digit(r[1])) && scan_date(start, r, cur, &v)) return v;
    } else if (c == '.') {
        const char* s = r + 1;
        while (scan_digit(*s)) s++;
        if (s > r + 1 && *s == '.') return scan_tuple(start, cur);
        decimal = true;
    } else if (c == 'e' || c == 'E') {
        const char* s = r + 1 + (r[1] == '+' || r[1] == '-');
        decimal = scan_digit(*s);
    } else if (c == 'x' || c == 'X') {
        const char* s = r + 1 + (r[1] == '+' || r[1] == '-');
        if (scan_digit(*s) || *s == '.') return scan_pair(start, r, cur);
    }
    if (decimal) {
        double d = read_decimal(start, &e);
        cur = e;
        return val_dec(d);
    }
    int64_t n = read_i64(start, &e);
    cur = e;
    return val_int(n);
}

// The amount in ten-thousandths of a plain decimal text [s, e) (sign, digits, fraction,
// exponent), exactly: rounded half away from zero, saturating at the 64-bit limits.
static int64_t money_amount(const char* s, const char* e) {
    bool neg = *s == '-';
    if (*s == '+' || *s == '-') s++;
    std::string digits;  // every mantissa digit, leading zeros dropped
    int64_t point = 0;   // digits after the decimal point
    bool after = false;
    const char* p = s;
    for (; p < e && *p != 'e' && *p != 'E'; p++) {
        if (*p == '.') { after = true; continue; }
        if (digits.empty() && *p == '0') { point += after; continue; }
        digits += *p;
        point += after;
    }
    int64_t exp10 = 0;
    if (p < e) {  // the exponent; beyond a few thousand only its sign matters
        p++;
        bool eneg = *p == '-';
        if (*p == '+' || *p == '-') p++;
        for (; p < e; p++) exp10 = std::min<int64_t>(exp10 * 10 + (*p - '0'), 100000);
        if (eneg) exp10 = -exp10;
    }
    if (digits.empty()) return 0;
    // amount = digits x 10^shift, the whole part of it kept, the next digit rounding.
    int64_t shift = exp10 + 4 - point;
    int64_t whole = (int64_t)digits.size() + shift;  // digits before the rounding position
    uint64_t limit = neg ? (uint64_t)INT64_MAX + 1 : (uint64_t)INT64_MAX, n = 0;
    bool saturated = false;
    for (int64_t i = 0; i < whole && !saturated; i++) {
        unsigned d = i < (int64_t)digits.size() ? (unsigned)(digits[(size_t)i] - '0') : 0;
        if (n > (limit - d) / 10) saturated = true;
        else n = n * 10 + d;
    }
    if (!saturated && whole >= 0 && whole < (int64_t)digits.size() && digits[(size_t)whole] >= '5') {
        if (n == limit) saturated = true;
        else n++;
    }
    if (saturated) n = limit;
    return neg ? (int64_t)(0 - n) : (int64_t)n;
}

bool scan_money(const char*& p, Value* out) {
    // strtod runs on a copy of the token so that nothing it accepts
    // ("nan()", leading form feeds) can take it past the token.
    const char* s = p + 1;
    const char* t = s;
    while (!scan_is(*t, SC_DELIM)) t++;
    if (t == s) return false;
    char small[64];
    std::string big;
    size_t n = (size_t)(t - s);
    char* buf = small;
    if (n >= sizeof small) {
        big.assign(s, n);
        buf = big.data();
    } else {
        memcpy(small, s, n);
        small[n] = 0;
    }
    char* e;
    double d = strtod(buf, &e);
    if (e == buf) return false;
    p = s + (e - buf);
    // Plain decimal text is read digit by digit: through a double, amounts beyond 2^53
    // ten-thousandths would change. strtod's other forms (hexadecimal, inf, nan) keep it.
    const char* digits = buf + (*buf == '+' || *buf == '-');
    if (decimal_extent(digits) == e) *out = val_money(money_amount(buf, e));
    else *out = val_money(round_i64(d * 10000.0));
    return true;
}
