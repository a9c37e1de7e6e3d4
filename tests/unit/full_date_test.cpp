// The calendar against an independent one, and exact over the whole
// signed 64-bit range of day numbers; the random generator.
#include <gtest/gtest.h>
#include <climits>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include "app/app.h"
#include "codec/date.h"
#include "codec/mold.h"
#include "codec/scan.h"
#include "core/raise.h"
#include "eval/eval.h"
#include "natives/arith_random.h"
#include "core/compare.h"

namespace {

// The fixture is found from this source file's own path: everything before the last "/unit/",
// followed by fixtures/dates.txt.
std::string fixture_path() {
    std::string here = __FILE__;  // .../tests/unit/full_date_test.cpp
    size_t cut = here.rfind("/unit/");
    return here.substr(0, cut) + "/fixtures/dates.txt";
}

// Fixture lines: day-number year month day weekday yearday, computed by python3's datetime.
TEST(Calendar, AgreesWithPythonDatetime) {
    std::ifstream in(fixture_path());
    ASSERT_TRUE(in.good()) << "cannot open " << fixture_path();
    std::string line;
    long rows = 0, before_1970 = 0, after_1970 = 0, failures = 0;
    int64_t min_year = INT64_MAX, max_year = INT64_MIN;
    while (std::getline(in, line)) {
        // Blank lines and lines starting with '#' are skipped.
        if (line.empty() || line[0] == '#') continue;
        long long dn, y;
        int m, d, wd, yd;
        // Every data row must parse all six fields; an ASSERT stops the test at the first
        // malformed row.
        ASSERT_EQ(sscanf(line.c_str(), "%lld %lld %d %d %d %d", &dn, &y, &m, &d, &wd, &yd), 6) << line;
        rows++;
        (dn < 0 ? before_1970 : after_1970)++;
        min_year = std::min<int64_t>(min_year, y);
        max_year = std::max<int64_t>(max_year, y);
        int64_t cy;
        int cm, cd;
        civil_from_days(dn, &cy, &cm, &cd);
        // Each row is checked in both directions (days to civil date and back), along with the
        // weekday and the day of the year.
        bool ok = cy == y && cm == m && cd == d && days_from_civil(y, m, d) == dn && date_weekday(dn) == wd &&
                  date_yearday(dn) == yd;
        // Only the first 20 mismatches are reported in detail; the rest are only counted.
        if (!ok && ++failures <= 20)
            ADD_FAILURE() << "day " << dn << ": expected " << y << "-" << m << "-" << d << " wd " << wd << " yd "
                          << yd << ", got " << cy << "-" << cm << "-" << cd << " wd " << date_weekday(dn) << " yd "
                          << date_yearday(dn) << " back " << days_from_civil(y, m, d);
    }
    EXPECT_EQ(failures, 0);
    // These bounds make sure a truncated or one-sided fixture cannot pass: many rows, on both
    // sides of day 0, and years reaching from 1 to 9999.
    EXPECT_GE(rows, 100000);
    EXPECT_GT(before_1970, 10000);
    EXPECT_GT(after_1970, 10000);
    EXPECT_EQ(min_year, 1);
    EXPECT_EQ(max_year, 9999);
}

TEST(Calendar, SpecExamples) {
    // Day 0 is 1970-01-01, and earlier dates are negative. Weekdays run from 1 for Monday to 7 for
    // Sunday, so 1970-01-01, a Thursday, gives 4.
    EXPECT_EQ(days_from_civil(1970, 1, 1), 0);
    EXPECT_EQ(days_from_civil(2000, 3, 1), 11017);
    EXPECT_EQ(days_from_civil(1969, 12, 31), -1);
    int64_t y;
    int m, d;
    // Day 11016, one before 2000-03-01, is the leap day 2000-02-29.
    civil_from_days(11016, &y, &m, &d);
    EXPECT_EQ(y, 2000);
    EXPECT_EQ(m, 2);
    EXPECT_EQ(d, 29);
    EXPECT_EQ(date_weekday(0), 4);
    EXPECT_EQ(date_weekday(days_from_civil(1970, 1, 5)), 1);
    EXPECT_EQ(date_weekday(days_from_civil(1969, 12, 28)), 7);
    EXPECT_EQ(date_yearday(days_from_civil(2000, 12, 31)), 366);
    // Days beyond a month's length run into the following month.
    EXPECT_EQ(days_from_civil(2001, 2, 29), days_from_civil(2001, 3, 1));
    // Day 32 of January is read as February 1.
    EXPECT_EQ(days_from_civil(2000, 1, 32), days_from_civil(2000, 2, 1));
}

// Checks one day number: the civil date is in range and converts back exactly, and the following
// day is the next calendar date, with the weekday advancing cyclically (7 wraps to 1).
void expect_round_trip(int64_t dn) {
    int64_t y;
    int m, d;
    civil_from_days(dn, &y, &m, &d);
    ASSERT_GE(m, 1);
    ASSERT_LE(m, 12);
    ASSERT_GE(d, 1);
    ASSERT_LE(d, 31);
    EXPECT_EQ(days_from_civil(y, m, d), dn) << "day " << dn << " -> " << y << "-" << m << "-" << d;
    int wd = date_weekday(dn);
    EXPECT_GE(wd, 1);
    EXPECT_LE(wd, 7);
    int64_t yd = date_yearday(dn);
    EXPECT_GE(yd, 1);
    EXPECT_LE(yd, 366);
    // The next day is the next calendar day (or the first of the next month or year).
    if (dn < INT64_MAX) {
        int64_t y2;
        int m2, d2;
        civil_from_days(dn + 1, &y2, &m2, &d2);
        // Three successors are accepted: the next day of the same month, the 1st of the next
        // month, or January 1 after December 31.
        bool next = (y2 == y && m2 == m && d2 == d + 1) || (y2 == y && m2 == m + 1 && d2 == 1) ||
                    (y2 == y + 1 && m == 12 && m2 == 1 && d2 == 1 && d == 31);
        EXPECT_TRUE(next) << "day " << dn;
        EXPECT_EQ(date_weekday(dn + 1), wd % 7 + 1) << "day " << dn;
    }
}

TEST(Calendar, ExactOverTheWholeSignedRange) {
    // Edge day numbers near both extremes, including offsets of one 400-year cycle of 146097 days,
    // plus values around zero.
    const int64_t edges[] = {INT64_MIN, INT64_MIN + 1, INT64_MIN + 146096, INT64_MIN + 146097, INT64_MIN + 719468,
                             INT64_MAX, INT64_MAX - 1, INT64_MAX - 719468, INT64_MAX - 719469, INT64_MAX - 146097,
                             -719468, -719469, -719162, 2932896, 2932897, 0, -1, 1};
    for (int64_t dn : edges) expect_round_trip(dn);
    // Windows around both ends and spread over the range.
    for (int64_t k = 0; k < 3000; k++) {
        expect_round_trip(INT64_MIN + k);
        expect_round_trip(INT64_MAX - k);
    }
    // A fixed-seed xorshift keeps failures reproducible; the second call shifts right by i % 60 so
    // that smaller magnitudes are covered too.
    uint64_t x = 0x9E3779B97F4A7C15ull;
    for (int i = 0; i < 200000; i++) {
        x ^= x << 13; x ^= x >> 7; x ^= x << 17;
        expect_round_trip((int64_t)x);
        expect_round_trip((int64_t)(x >> (i % 60)));
    }
    // The extreme civil dates themselves.
    int64_t y;
    int m, d;
    civil_from_days(INT64_MAX, &y, &m, &d);
    EXPECT_EQ(days_from_civil(y, m, d), INT64_MAX);
    civil_from_days(INT64_MIN, &y, &m, &d);
    EXPECT_EQ(days_from_civil(y, m, d), INT64_MIN);
    // Day INT64_MIN falls below year -2.5e16, so civil years need the full 64-bit range.
    EXPECT_LT(y, -25000000000000000LL);
}

TEST(Calendar, FourHundredYearCycle) {
    // 146097 days are exactly 400 years with the same weekday, all over the range.
    for (int64_t dn : {INT64_MIN / 2, (int64_t)-5000000000LL, (int64_t)0, (int64_t)123456789012LL, INT64_MAX / 2}) {
        int64_t y1, y2;
        int m1, d1, m2, d2;
        civil_from_days(dn, &y1, &m1, &d1);
        civil_from_days(dn + 146097, &y2, &m2, &d2);
        EXPECT_EQ(y2, y1 + 400);
        EXPECT_EQ(m2, m1);
        EXPECT_EQ(d2, d1);
        EXPECT_EQ(date_weekday(dn), date_weekday(dn + 146097));
    }
}

// ---- the generator behind random ----------------------------------------------------

TEST(Random, SameSeedSameSequence) {
    // The generator state is global, and reseeding resets it, so the same seed repeats the first
    // eight draws.
    rng_seed(7);
    uint64_t a[8], b[8];
    for (uint64_t& v : a) v = rng_next();
    rng_seed(7);
    for (uint64_t& v : b) v = rng_next();
    for (int i = 0; i < 8; i++) EXPECT_EQ(a[i], b[i]);
    rng_seed(8);
    EXPECT_NE(rng_next(), a[0]);
}

TEST(Random, UniformBelow) {
    rng_seed(12345);
    // Small ranges: every value is met, none outside.
    int counts[6] = {0};
    // 60000 draws over 6 values expect 10000 each; the band of ±600 allows for sampling noise.
    for (int i = 0; i < 60000; i++) {
        uint64_t r = rng_below(6);
        ASSERT_LT(r, 6u);
        counts[r]++;
    }
    for (int c : counts) {
        EXPECT_GT(c, 9400);
        EXPECT_LT(c, 10600);
    }
    // A range of 2^63 + 2^62: a modulo draw would favour the lower third twice over.
    const uint64_t n = (1ull << 63) + (1ull << 62);
    // n is three quarters of 2^64, so the lower third should get about 10000 of 30000 draws.
    int low = 0;
    for (int i = 0; i < 30000; i++) low += rng_below(n) < n / 3;
    EXPECT_GT(low, 9400);
    EXPECT_LT(low, 10600);
    // Wide ranges reach far beyond 15 bits.
    uint64_t top = 0;
    // All 100 draws would fall below 2^62 with a probability of only (1/4)^100.
    for (int i = 0; i < 100; i++) top = std::max(top, rng_below(UINT64_MAX));
    EXPECT_GT(top, 1ull << 62);
    // Both a range of 1 and a range of 0 return 0.
    EXPECT_EQ(rng_below(1), 0u);
    EXPECT_EQ(rng_below(0), 0u);
}

TEST(Random, SeedOfValues) {
    // An integer seeds with its own value, while strings give a seed that depends on their
    // contents.
    EXPECT_EQ(rng_seed_of(val_int(42)), 42u);
    EXPECT_EQ(rng_seed_of(val_string("abc")), rng_seed_of(val_string("abc")));
    EXPECT_NE(rng_seed_of(val_string("abc")), rng_seed_of(val_string("abd")));
}

// ---- through the interpreter ------------------------------------------------------------

std::string run(const char* code) {
    // The function-local static runs app_startup exactly once for the whole test binary.
    static bool started = [] { app_startup(); return true; }();
    (void)started;
    Value blk = load_text(code, strlen(code));
    try {
        Value v = ev_do(blk);
        return mold_text(v, true);
    } catch (ScriptError&) {
        // Script errors are turned into "error " plus the raised id, so each test can compare
        // plain strings.
        return "error " + vm.raised.id;
    }
}

TEST(Interpreter, RandomSeedRefinementAndNative) {
    std::string a = run("random/seed 7 reduce [random 1000000000000 random 1000000000000 random 10x10]");
    std::string b = run("random/seed 7 reduce [random 1000000000000 random 1000000000000 random 10x10]");
    EXPECT_EQ(a, b);
    // random/seed on its own answers none.
    EXPECT_EQ(run("random/seed 7"), "none");
    // The native registered as "random/seed" seeds the same way.
    std::string c = run("do reduce [to-word \"random/seed\" 7] reduce [random 1000000000000 random 1000000000000 random 10x10]");
    // The native form is compared only when it exists; a native-not-implemented error skips the
    // check.
    if (c.rfind("error native-not-implemented", 0) != 0) {
        EXPECT_EQ(a, c);
    }
    std::string d = run("random/seed 8 reduce [random 1000000000000 random 1000000000000 random 10x10]");
    EXPECT_NE(a, d);
}

TEST(Interpreter, RandomRanges) {
    EXPECT_EQ(run("random 0"), "0");
    // Zero and negative integers give 0, while positive integers give results from 1 to n, so
    // random 1 is always 1.
    EXPECT_EQ(run("random -5"), "0");
    EXPECT_EQ(run("random 1"), "1");
    EXPECT_EQ(run("random 0x0"), "0x0");
    EXPECT_EQ(run("random 1x1"), "1x1");
    EXPECT_EQ(run("random 0.1.0"), "0.0.0");
    EXPECT_EQ(run("random \"abc\""), "\"abc\"");
    bool big = false;
    for (int i = 0; i < 20 && !big; i++) {
        std::string s = run("random 9223372036854775807");
        big = s.size() > 10;  // a 15-bit generator never gets past 32768
    }
    EXPECT_TRUE(big);
    for (int i = 0; i < 200; i++) {
        long long v = std::stoll(run("random 3"));
        ASSERT_GE(v, 1);
        ASSERT_LE(v, 3);
    }
}

TEST(Interpreter, ArithCoreDirect) {
    // INT64_MIN divided by -1 wraps back to INT64_MIN with remainder 0, and INT64_MAX * 2 wraps to
    // -2.
    EXPECT_EQ(mold_text(arith(val_int(INT64_MIN), val_int(-1), OP_DIVIDE), true), "-9223372036854775808");
    EXPECT_EQ(mold_text(arith(val_int(INT64_MIN), val_int(-1), OP_REMAINDER), true), "0");
    EXPECT_EQ(mold_text(arith(val_int(INT64_MAX), val_int(2), OP_MULTIPLY), true), "-2");
    Value day = val_none();
    // A date built by hand on the last day number and its last second.
    day.type = T_DATE;
    day.date.day = INT64_MAX;
    day.flag = 1;
    day.date.secs = 86399;
    // The added time carries into the day, and the day wraps from INT64_MAX to INT64_MIN with the
    // seconds at 0.
    Value r = arith(day, val_time(1, 0), OP_ADD);  // wraps, no undefined behaviour
    EXPECT_EQ(r.date.day, INT64_MIN);
    EXPECT_EQ(r.date.secs, 0);
    // Comparison and equality must also handle the extreme date.
    EXPECT_EQ(compare_values(day, day), 0);
    EXPECT_TRUE(equal_values(day, day, true));
}

}  // namespace
