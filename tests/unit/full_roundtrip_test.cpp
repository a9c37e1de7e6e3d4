// Data that comes back: the exact mold (mold/all, save/all) of random values of every
// scalar datatype loads as the same value; plain mold is unchanged. Work on blocks that
// hold themselves is bounded.
#include <gtest/gtest.h>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include "app/app.h"
#include "codec/mold.h"
#include "codec/scan.h"
#include "core/raise.h"
#include "core/series.h"
#include "eval/eval.h"
#include "core/compare.h"

namespace {

std::mt19937_64 rng(15);  // fixed seed: the same values on every run

int64_t any_int() {
    switch (rng() % 8) {
    case 0: return INT64_MIN + (int64_t)(rng() % 3);
    case 1: return INT64_MAX - (int64_t)(rng() % 3);
    case 2: return (int64_t)(rng() % 2001) - 1000;
    default: return (int64_t)rng();
    }
}

int64_t between(int64_t lo, int64_t hi) { return lo + (int64_t)(rng() % (uint64_t)(hi - lo + 1)); }

double any_decimal() {
    for (;;) {
        double d;
        switch (rng() % 4) {
        case 0: d = (double)between(-1000000, 1000000) / (double)between(1, 1000); break;
        case 1: d = std::ldexp((double)(int64_t)rng(), (int)between(-1100, 960)); break;
        default: {
            uint64_t bits = rng();
            memcpy(&d, &bits, sizeof d);
        }
        }
        if (std::isfinite(d)) return d;
    }
}

// Times as the notation holds them (32-bit seconds), both parts with the same sign.
Value any_time() {
    int64_t secs = rng() % 4 == 0 ? between(-100000, 100000) : between(INT32_MIN + 1, INT32_MAX);
    int32_t nanos = rng() % 3 == 0 ? 0 : (int32_t)between(0, 999999999);
    if (rng() % 3 == 0) nanos = nanos / 1000000 * 1000000;
    if (secs < 0 || (secs == 0 && rng() % 2)) nanos = -nanos;
    return val_time(secs, nanos);
}

// Dates whose years the notation reads (32-bit), with and without a time and a zone.
Value any_date() {
    Value v = val_none();
    v.type = T_DATE;
    v.date.day = between(-700000000000LL, 700000000000LL);
    if (rng() % 2) {
        v.flag = 1;
        v.date.secs = between(0, 86399);
        v.date.nanos = rng() % 2 ? 0 : (int32_t)between(0, 999999999);
    }
    if (rng() % 2) v.date.zone = (int32_t)between(-24 * 60, 24 * 60);
    return v;
}

Value any_tuple() {
    uint8_t b[10];
    int n = (int)between(3, 10);  // shorter ones are written as decimals or integers
    for (int i = 0; i < n; i++) b[i] = (uint8_t)rng();
    return val_tuple_n(b, n);
}

Value any_scalar(int kind) {
    switch (kind) {
    case 0: return val_int(any_int());
    case 1: return val_dec(any_decimal());
    case 2: return val_money(any_int());
    case 3: return any_time();
    case 4: return any_date();
    case 5: return val_pair(any_int(), any_int());
    case 6: return any_tuple();
    default: return val_char((uint8_t)rng());
    }
}
// logic! and none! are left out: their texts load as the words true, false and none.
constexpr int kKinds = 8;

// The same value, field by field (equal? alone lets dates in other zones and 0.0 and
// -0.0 pass).
bool same(const Value& a, const Value& b) {
    if (a.type != b.type) return false;
    switch (a.type) {
    case T_DECIMAL: return memcmp(&a.d, &b.d, sizeof a.d) == 0;
    case T_TIME: return a.time.secs == b.time.secs && a.time.nanos == b.time.nanos;
    case T_DATE:
        return a.date.day == b.date.day && a.flag == b.flag && a.date.zone == b.date.zone &&
               (!a.flag || (a.date.secs == b.date.secs && a.date.nanos == b.date.nanos));
    default: return equal_values(a, b, true);
    }
}

Value load_first(const std::string& text) {
    Value blk = load_text(text.data(), text.size());
    EXPECT_EQ(blk.type, T_BLOCK);
    EXPECT_EQ(val_len(blk), 1) << text;
    return val_len(blk) == 1 ? val_head(blk)[0] : val_none();
}

TEST(RoundTrip, ExactMoldOfEveryScalarLoadsBackTheSameValue) {
    for (int kind = 0; kind < kKinds; kind++) {
        int failures = 0;
        for (int i = 0; i < 20000 && failures < 5; i++) {
            Value v = any_scalar(kind);
            std::string text = mold_text(mold_to_string(v, true, true), false);
            Value back = load_first(text);
            if (!same(v, back)) {
                failures++;
                ADD_FAILURE() << "kind " << kind << ": " << text << " loads as " << mold_text(back, true);
            }
        }
    }
}

// The faults that were found, and the texts that show them.
TEST(RoundTrip, ExactAndPlainTexts) {
    struct Case { Value v; const char* plain; const char* exact; };
    const Case cases[] = {
        {val_dec(0.1 + 0.2), "0.3", "0.30000000000000004"},
        {val_dec(1.0), "1.0", "1.0"},
        {val_dec(-0.0), "-0.0", "-0.0"},
        {val_dec(1e20), "1e+20", "1e+20"},
        {val_money(12345), "$1.23", "$1.2345"},
        {val_money(15000), "$1.50", "$1.50"},
        {val_money(-15000), "-$1.50", "$-1.50"},
        {val_money(INT64_MIN), "-$922337203685477.58", "$-922337203685477.5808"},
        {val_time(-5400, 0), "-1:30", "-2:30"},
        {val_time(-1800, 0), "-0:30", "-1:30"},
        {val_time(-1, -500000000), "-0:00:01", "-1:59:58.5"},
        {val_time(5400, 0), "1:30", "1:30"},
        {val_time(1, -500000000), "0:00:01", "0:00:00.5"},  // parts of mixed signs: their sum
        {val_char(30), "#\"^^\"", "#\"^(1E)\""},
        {val_char('^'), "#\"^^\"", "#\"^^\""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(mold_text(c.v, true), c.plain);
        EXPECT_EQ(mold_text(mold_to_string(c.v, true, true), false), c.exact);
    }
}

TEST(RoundTrip, ScannedNumbersAreExact) {
    struct Case { const char* text; Value want; };
    const Case cases[] = {
        {"$33333330033332.98", val_money(333333300333329800LL)},
        {"$922337203685477.5807", val_money(INT64_MAX)},
        {"$922337203685477.5808", val_money(INT64_MAX)},  // saturates
        {"$99999999999999999999", val_money(INT64_MAX)},
        {"$-922337203685477.5808", val_money(INT64_MIN)},
        {"$-1e400", val_money(INT64_MIN)},
        {"$1.23456", val_money(12346)},  // rounded half away from zero
        {"$-1.23455", val_money(-12346)},
        {"$0.00004", val_money(0)},
        {"$1e-3", val_money(10)},
        {"$12e2", val_money(12000000)},
        {"$.5", val_money(5000)},
        {"$0x10", val_money(160000)},  // strtod's other forms still read
        {"1x9007199254740993", val_pair(1, 9007199254740993LL)},
        {"1x-9223372036854775808", val_pair(1, INT64_MIN)},
        {"1x2.5", val_pair(1, 3)},
        {"-1:59:58.5", val_time(-1, -500000000)},
    };
    for (const Case& c : cases) {
        Value v = load_first(c.text);
        EXPECT_TRUE(same(v, c.want)) << c.text << " loads as " << mold_text(mold_to_string(v, true, true), false);
    }
}

// ---- through the interpreter ------------------------------------------------------------

std::string run(const char* code) {
    static bool started = [] { app_startup(); return true; }();
    (void)started;
    Value blk = load_text(code, strlen(code));
    try {
        Value v = ev_do(blk);
        return mold_text(v, true);
    } catch (ScriptError&) {
        return "error " + vm.raised.id;
    }
}

TEST(RoundTrip, SaveAllAndLoad) {
    std::string path = testing::TempDir() + "quarn-roundtrip.q";
    std::string code = "v: reduce [0.1 + 0.2 $1.2345 negate $1.2345 to-time -5400 1.5e-7 1x9007199254740993] "
                       "save/all %" + path + " v  strict-equal? v load %" + path;
    EXPECT_EQ(run(code.c_str()), "true");
    code = "v: reduce [0.1 + 0.2 $1.2345] save %" + path + " v  strict-equal? v load %" + path;
    EXPECT_EQ(run(code.c_str()), "false");  // plain save keeps the specified texts
    EXPECT_EQ(run("mold/all reduce [0.1 + 0.2 $1.2345 to-time -5400]"), "\"[0.30000000000000004 $1.2345 -2:30]\"");
    EXPECT_EQ(run("mold reduce [0.1 + 0.2 $1.2345 to-time -5400]"), "\"[0.3 $1.23 -1:30]\"");
}

// Two different blocks that each hold themselves: the nesting limit ends the comparison
// long before the machine stack would.
TEST(Bounded, ComparingBlocksThatHoldThemselves) {
    run("a: [1] append/only a a b: [1] append/only b b");
    const char* cases[] = {"equal? a b", "find reduce [1 a] b", "union reduce [a] reduce [b]",
                           "unique reduce [a b]", "strict-equal? a b"};
    for (const char* c : cases) {
        auto t0 = std::chrono::steady_clock::now();
        EXPECT_EQ(run(c), "error stack-overflow") << c;
        double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        EXPECT_LT(s, 5.0) << c;  // milliseconds (seconds under the sanitizers); unbounded, 11 s and more
    }
    EXPECT_EQ(run("equal? a a"), "true");
}

}  // namespace
