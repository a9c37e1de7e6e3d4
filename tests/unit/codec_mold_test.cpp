// Molder: mold and form text per datatype, cycles, nesting limits, binary bases.
#include <gtest/gtest.h>
#include <climits>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>
#include "codec/mold.h"
#include "codec/scan.h"
#include "core/frame.h"
#include "core/image.h"
#include "core/raise.h"
#include "core/series.h"
#include "eval/error.h"
#include "eval/func.h"

namespace {

// One table row: the value, its expected exact mold (mold_text with true) and its expected form
// (false). The `what` label names the row when it fails.
struct Case {
    const char* what;
    Value v;
    std::string mold, form;
};

// Checks both modes of mold_text for each row, so a single table pins both the mold and the form
// text of each value.
void check_cases(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        EXPECT_EQ(mold_text(c.v, true), c.mold) << c.what;
        EXPECT_EQ(mold_text(c.v, false), c.form) << c.what;
    }
}

// Builds a text value of any text datatype from the bytes of s. The length is passed explicitly,
// so embedded zero bytes are kept.
Value text(uint8_t type, const std::string& s) { return val_string_n(type, s.data(), s.size()); }
Value str(const std::string& s) { return text(T_STRING, s); }
Value word(const char* s, uint8_t type = T_WORD) { return val_word(type, s); }

// Starts from an empty block and changes only its type, so parens and every kind of path are built
// the same way. The items are appended in order at index zero.
Value series_of(uint8_t type, std::initializer_list<Value> items) {
    Value b = val_block();
    b.type = type;
    for (const Value& v : items) ser_append_value(b.ser, v);
    return b;
}
Value blk(std::initializer_list<Value> items) { return series_of(T_BLOCK, items); }

// Builds a date by hand. The day number comes from the civil date and the flag marks that a time
// part exists. The zone is in minutes: 330 molds as +5:30 and -480 as -8:00.
Value date(int64_t y, int m, int d, bool has_time = false, int64_t secs = 0, int32_t nanos = 0,
           int32_t zone = 0) {
    Value v = val_none();
    v.type = T_DATE;
    v.date.day = days_from_civil(y, m, d);
    v.flag = has_time;
    v.date.secs = secs;
    v.date.nanos = nanos;
    v.date.zone = zone;
    return v;
}

// Each object's frame starts with a "self" field that holds the object itself. The "top" case
// shows the molder leaves this field out, and the "self is exact" case shows that the skip depends
// on the exact spelling.
Value object(std::initializer_list<std::pair<const char*, Value>> fields) {
    Frame* f = frm_new(nullptr);
    Value obj = val_object(f);
    frm_add(f, sym_intern("self"), obj);
    for (auto& [name, v] : fields) frm_add(f, sym_intern(name), v);
    return obj;
}

// Builds a tuple with any number of components by copying the listed bytes into a vector for
// val_tuple_n.
Value tuple(std::initializer_list<uint8_t> bytes) {
    std::vector<uint8_t> b(bytes);
    return val_tuple_n(b.data(), (int)b.size());
}

// Mold escapes chars with carets (^@ for nul, ^/ for line feed, ^- for tab, ^~ for delete), while
// form writes the raw byte; byte 0xE9 passes through as it is. Money holds ten-thousandths, so
// 12345 molds as $1.23 and 99 as $0.00: digits past the cents are dropped, not rounded. A datatype
// molds with "!" and forms without it.
TEST(MoldScalars, TextPerDatatype) {
    uint8_t ten[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    Value no_count = val_tuple4(4, 5, 6, 7);
    // With a count of zero, the tuple still molds three components, and its fourth byte 7 is not
    // written.
    no_count.count = 0;
    check_cases({
        {"none", val_none(), "none", "none"},
        {"unset", val_unset(), "unset", "unset"},
        {"true", val_logic(true), "true", "true"},
        {"false", val_logic(false), "false", "false"},
        {"int", val_int(-42), "-42", "-42"},
        {"int min", val_int(INT64_MIN), "-9223372036854775808", "-9223372036854775808"},
        {"dec 1.0", val_dec(1.0), "1.0", "1.0"},
        {"dec 1.5", val_dec(1.5), "1.5", "1.5"},
        {"dec 0.1", val_dec(0.1), "0.1", "0.1"},
        {"dec 100", val_dec(100.0), "100.0", "100.0"},
        {"dec 1e20", val_dec(1e20), "1e+20", "1e+20"},
        {"dec 1e-5", val_dec(1e-5), "1e-05", "1e-05"},
        {"dec -0", val_dec(-0.0), "-0.0", "-0.0"},
        {"dec 15 digits", val_dec(2.0 / 3.0), "0.666666666666667", "0.666666666666667"},
        {"dec inf", val_dec(INFINITY), "inf", "inf"},
        {"dec -inf", val_dec(-INFINITY), "-inf", "-inf"},
        {"char a", val_char('a'), "#\"a\"", "a"},
        {"char nul", val_char(0), "#\"^@\"", std::string(1, '\0')},
        {"char caret", val_char('^'), "#\"^^\"", "^"},
        {"char quote", val_char('"'), "#\"^\"\"", "\""},
        {"char lf", val_char('\n'), "#\"^/\"", "\n"},
        {"char tab", val_char('\t'), "#\"^-\"", "\t"},
        {"char esc", val_char(27), "#\"^[\"", "\x1b"},
        {"char del", val_char(127), "#\"^~\"", "\x7f"},
        {"char high", val_char(0xE9), "#\"\xE9\"", "\xE9"},
        {"tuple 3", val_tuple4(2, 7, 8, 255), "2.7.8", "2.7.8"},
        {"tuple 0.0.0", val_tuple4(0, 0, 0, 255), "0.0.0", "0.0.0"},
        {"tuple 4", val_tuple4(1, 2, 3, 4), "1.2.3.4", "1.2.3.4"},
        {"tuple 10", val_tuple_n(ten, 10), "1.2.3.4.5.6.7.8.9.10", "1.2.3.4.5.6.7.8.9.10"},
        {"tuple no count", no_count, "4.5.6", "4.5.6"},
        {"tuple big", tuple({255, 0, 128}), "255.0.128", "255.0.128"},
        {"pair", val_pair(3, -4), "3x-4", "3x-4"},
        {"money", val_money(12345), "$1.23", "$1.23"},
        {"money neg", val_money(-15000), "-$1.50", "-$1.50"},
        {"money zero", val_money(0), "$0.00", "$0.00"},
        {"money cents dropped", val_money(99), "$0.00", "$0.00"},
        {"money min", val_money(INT64_MIN), "-$922337203685477.58", "-$922337203685477.58"},
        {"datatype", val_datatype(T_INTEGER), "integer!", "integer"},
        {"datatype op", val_datatype(T_OP), "op!", "op"},
        {"datatype port", val_datatype(T_PORT_NAME), "port!", "port"},
        {"word", word("abc"), "abc", "abc"},
        {"set-word", word("abc", T_SET_WORD), "abc:", "abc:"},
        {"get-word", word("abc", T_GET_WORD), ":abc", ":abc"},
        {"lit-word", word("abc", T_LIT_WORD), "'abc", "'abc"},
        {"refinement", word("only", T_REFINEMENT), "/only", "/only"},
    });
}

// Decimals must mold exactly like printf "%.15g", with ".0" appended when that text has no point
// or exponent. The inputs are boundary values, random bit patterns and random quotients. The
// generator's seed is fixed, so every run checks the same numbers.
TEST(MoldScalars, DecimalsMatchPrintf) {
    std::mt19937_64 rng(7);
    std::vector<double> xs = {0.0, 5e-324, 1.7976931348623157e308, 123456789012345678.0,
                              0.1 + 0.2, 1e15, 1e16, 999999999999999.9, 1e-4, 123.456};
    for (int i = 0; i < 20000; i++) {
        // Random 64 bits reinterpreted as a double cover every exponent range. Infinities and NaNs
        // are dropped on the next line.
        uint64_t bits = rng();
        double d;
        memcpy(&d, &bits, sizeof d);
        if (std::isfinite(d)) xs.push_back(d);
        // Shifting a random 64-bit integer right by 0 to 63 bits spreads its size widely. Dividing
        // it by 1 to 1000 gives values with fractional digits.
        xs.push_back((double)(int64_t)(rng() >> (rng() % 64)) / (double)(1 + rng() % 1000));
    }
    for (double d : xs) {
        char buf[64];
        snprintf(buf, sizeof buf, "%.15g", d);
        std::string want = buf;
        // For example, 100.0 prints as "100" and becomes "100.0", while 1e20 prints as "1e+20" and
        // stays as it is.
        if (want.find_first_of(".eni") == std::string::npos) want += ".0";
        ASSERT_EQ(mold_text(val_dec(d), true), want) << buf;
    }
}

// Times mold as hours and minutes, adding seconds only when they are nonzero. Fractions drop
// trailing zeros (500000000 ns gives .5), and hours do not wrap at 24. Date years are padded to
// four digits, and the zone is written as a signed hours and minutes offset.
TEST(MoldScalars, TimesAndDates) {
    check_cases({
        {"zero", val_time(0, 0), "0:00", "0:00"},
        {"1:30", val_time(5400, 0), "1:30", "1:30"},
        {"1:30:05", val_time(5405, 0), "1:30:05", "1:30:05"},
        {"negative", val_time(-5400, 0), "-1:30", "-1:30"},
        {"fraction", val_time(1, 500000000), "0:00:01.5", "0:00:01.5"},
        {"nanos only", val_time(0, 1), "0:00:00.000000001", "0:00:00.000000001"},
        {"long", val_time(100 * 3600 + 59, 0), "100:00:59", "100:00:59"},
        {"date", date(2000, 1, 1), "1-Jan-2000", "1-Jan-2000"},
        {"date pad year", date(99, 12, 31), "31-Dec-0099", "31-Dec-0099"},
        {"date time", date(2024, 2, 29, true, 10 * 3600 + 20 * 60 + 30), "29-Feb-2024/10:20:30",
         "29-Feb-2024/10:20:30"},
        {"date hm", date(2000, 1, 1, true, 36000, 0, 330), "1-Jan-2000/10:00+5:30",
         "1-Jan-2000/10:00+5:30"},
        {"date midnight", date(1970, 1, 1, true, 0), "1-Jan-1970/0:00", "1-Jan-1970/0:00"},
        {"date nanos", date(2000, 6, 15, true, 3600, 250000000, -480),
         "15-Jun-2000/1:00:00.25-8:00", "15-Jun-2000/1:00:00.25-8:00"},
    });
    // mold_time can also be called directly on a text series. 3*3600 + 4*60 + 5 = 11045 seconds
    // gives "3:04:05", with minutes and seconds in two digits.
    Series* s = ser_new(SK_TEXT, 1);
    mold_time(s, 3 * 3600 + 4 * 60 + 5, 0);
    EXPECT_STREQ(ser_text(s), "3:04:05");
}

// Strings use quotes unless they are longer than 50 characters, contain a double quote, or have
// more than two line feeds; then they use braces. In quotes, control bytes become ^A, ^/ and so
// on. In braces, control bytes stay raw, a caret is doubled, and only unbalanced braces are
// escaped. Form writes the bare text throughout.
TEST(MoldText, StringsQuotedOrBraced) {
    std::string s50(50, 'x'), s51(51, 'x');
    Value at = str("hello");
    // A string whose index is 2 molds and forms only from that position, giving "llo".
    at.index = 2;
    check_cases({
        {"plain", str("abc"), "\"abc\"", "abc"},
        {"empty", str(""), "\"\"", ""},
        {"50 chars", str(s50), "\"" + s50 + "\"", s50},
        {"51 chars", str(s51), "{" + s51 + "}", s51},
        {"quote", str("a\"b"), "{a\"b}", "a\"b"},
        {"two lf", str("a\nb\nc"), "\"a^/b^/c\"", "a\nb\nc"},
        {"three lf", str("a\nb\nc\nd"), "{a\nb\nc\nd}", "a\nb\nc\nd"},
        {"tab lf", str("a\tb\n"), "\"a^-b^/\"", "a\tb\n"},
        {"caret quoted", str("a^b"), "\"a^^b\"", "a^b"},
        {"caret braced", str("\"^\""), "{\"^^\"}", "\"^\""},
        {"open brace", str("\"{"), "{\"^{}", "\"{"},
        {"close brace", str("\"}"), "{\"^}}", "\"}"},
        {"balanced", str("\"{}"), "{\"{}}", "\"{}"},
        {"braced control raw", str("\"\t\x01"), "{\"\t\x01}", "\"\t\x01"},
        {"quoted control", str("\x01\x1f\x7f"), "\"^A^_^~\"", "\x01\x1f\x7f"},
        {"from index", at, "\"llo\"", "llo"},
        {"file", text(T_FILE, "dir/a b^"), "%dir/a b^^", "dir/a b^"},
        {"url", text(T_URL, "http://x.org/\t"), "http://x.org/^-", "http://x.org/\t"},
        {"email", text(T_EMAIL, "a@b.c"), "a@b.c", "a@b.c"},
        {"issue", text(T_ISSUE, "123-x"), "#123-x", "123-x"},
        {"tag", text(T_TAG, "b x=\"1\""), "<b x=\"1\">", "<b x=\"1\">"},
        {"tag escaped", text(T_TAG, "a\nb"), "<a^/b>", "<a\nb>"},
    });
}

TEST(MoldText, AppendingAStringToItsOwnSeries) {
    Value s = str("ab\"cdefgh");  // braced; capacity equals length, so the target grows
    // The expected text shows the source copied whole, as it was before the append, even though
    // the append grows the buffer that holds it.
    mold_into(s.ser, s, true);
    EXPECT_EQ(std::string(ser_text(s.ser)), "ab\"cdefgh{ab\"cdefgh}");
    Value t = str("xyz");
    mold_into(t.ser, t, false);
    EXPECT_EQ(std::string(ser_text(t.ser)), "xyzxyz");
}

// Form drops block brackets at every depth but keeps parens. A line flag puts a line break before
// the closing bracket. Path elements are written bare whatever their word type, any element that
// is not a word or integer appears as "?", and a path ignores its index.
TEST(MoldBlocks, BlocksParensPaths) {
    Value flagged = blk({word("a"), word("b")});
    flagged.ser->lineflag = 1;
    Value at = blk({val_int(1), val_int(2), val_int(3)});
    at.index = 1;
    Value path_at = series_of(T_PATH, {word("a"), word("b")});
    // The path's index is 1, yet the "path ignores index" row still expects the text from its
    // first element.
    path_at.index = 1;
    check_cases({
        {"empty", blk({}), "[]", ""},
        {"nested", blk({val_int(1), blk({val_int(2), val_int(3)})}), "[1 [2 3]]", "1 2 3"},
        {"strings", blk({str("a b"), val_char('c')}), "[\"a b\" #\"c\"]", "a b c"},
        {"paren", series_of(T_PAREN, {val_int(1), str("a")}), "(1 \"a\")", "(1 a)"},
        {"paren in block", blk({series_of(T_PAREN, {word("x")})}), "[(x)]", "(x)"},
        {"line flag", flagged, "[a b\n]", "a b"},
        {"from index", at, "[2 3]", "2 3"},
        {"path", series_of(T_PATH, {word("a"), word("b"), val_int(1)}), "a/b/1", "a/b/1"},
        {"path words bare", series_of(T_PATH, {word("a"), word("b", T_GET_WORD), word("c", T_REFINEMENT)}),
         "a/b/c", "a/b/c"},
        {"path other", series_of(T_PATH, {word("a"), str("s")}), "a/?", "a/?"},
        {"path ignores index", path_at, "a/b", "a/b"},
        {"set-path", series_of(T_SET_PATH, {word("a"), word("b")}), "a/b:", "a/b:"},
        {"get-path", series_of(T_GET_PATH, {word("a"), word("b")}), ":a/b", ":a/b"},
        {"lit-path", series_of(T_LIT_PATH, {word("a"), word("b")}), "'a/b", "'a/b"},
        {"empty set-path", series_of(T_SET_PATH, {}), ":", ":"},
        {"empty path", series_of(T_PATH, {}), "", ""},
    });
}

// mold_only_string drops only the outer brackets or parens of a block type and keeps the line
// flag's trailing break. Any other value molds as usual, so a string keeps its quotes.
// mold_to_string returns a string value holding the mold text: "5" has length 1.
TEST(MoldBlocks, MoldOnly) {
    Value flagged = blk({word("a"), word("b")});
    flagged.ser->lineflag = 1;
    auto only = [](const Value& v) { return std::string(ser_text(mold_only_string(v).ser)); };
    EXPECT_EQ(only(blk({word("a"), word("b")})), "a b");
    EXPECT_EQ(only(flagged), "a b\n");
    EXPECT_EQ(only(series_of(T_PAREN, {val_int(1)})), "1");
    EXPECT_EQ(only(blk({})), "");
    EXPECT_EQ(only(str("ab")), "\"ab\"");
    Value r = mold_to_string(val_int(5), true);
    EXPECT_EQ(r.type, T_STRING);
    EXPECT_EQ(r.ser->len, 1);
}

// A series met again while it is still being molded is written as [...], or as (...) for a paren.
// The "other index" row shows the check is by series, not by position. The "shared twice" row
// shows the mark is cleared once a series is finished, so a series repeated side by side is
// written in full.
TEST(MoldBlocks, SelfContainingSeriesStayFinite) {
    Value self_block = blk({val_int(1), val_int(2)});
    ser_append_value(self_block.ser, self_block);
    Value self_paren = series_of(T_PAREN, {val_int(1)});
    ser_append_value(self_paren.ser, self_paren);
    Value a = blk({word("x")}), b = blk({a});
    ser_append_value(a.ser, b);  // a -> b -> a
    Value later = blk({val_int(1)});
    Value tail = later;
    tail.index = 1;
    ser_append_value(later.ser, tail);  // the same series at another index
    Value shared = blk({val_int(7)});
    // The same block appears twice next to each other, not inside itself, so neither copy counts
    // as a cycle.
    Value twice = blk({shared, shared});
    Value paren_in_block = blk({val_int(1)});
    Value p = series_of(T_PAREN, {paren_in_block});
    ser_append_value(paren_in_block.ser, p);
    check_cases({
        {"direct", self_block, "[1 2 [...]]", "1 2 [...]"},
        {"paren", self_paren, "(1 (...))", "(1 (...))"},
        {"indirect", a, "[x [[...]]]", "x [...]"},
        {"other index", later, "[1 [...]]", "1 [...]"},
        {"shared twice", twice, "[[7] [7]]", "7 7"},
        {"through paren", paren_in_block, "[1 ([...])]", "1 ([...])"},
    });
}

// An object molds as "make object! [" followed by one field per line, indented four spaces per
// depth. An object inside a block is indented one level deeper, with its closing bracket at the
// block's depth. Word fields appear as lit-words in both modes. An object met again while it is
// being molded becomes "make object! [...]".
TEST(MoldObjects, FieldsIndentationAndCycles) {
    Value obj = object({{"a", val_int(1)}, {"b", word("x")}, {"s", str("t u")}});
    Value in_block = blk({object({{"a", val_int(1)}})});
    Value inner = object({{"c", blk({val_int(2)})}});
    Value outer = object({{"o", inner}});
    Value cyc = object({{"n", val_int(1)}});
    // The object gets a field that points at itself, in addition to its "self" field, so only this
    // field shows the cycle mark.
    frm_add(cyc.obj, sym_intern("me"), cyc);
    Value via_block = object({});
    frm_add(via_block.obj, sym_intern("b"), blk({via_block}));
    // A field spelled "Self" is not the object's own "self" field, so it must still be written.
    Value self_upper = object({{"Self", val_int(3)}});
    Value empty = object({});
    check_cases({
        {"top", obj, "make object! [\n    a: 1\n    b: 'x\n    s: \"t u\"\n]",
         "make object! [\n    a: 1\n    b: 'x\n    s: t u\n]"},
        {"in block", in_block, "[make object! [\n        a: 1\n    ]]",
         "make object! [\n        a: 1\n    ]"},
        {"nested", outer, "make object! [\n    o: make object! [\n        c: [2]\n    ]\n]",
         "make object! [\n    o: make object! [\n        c: 2\n    ]\n]"},
        {"cycle", cyc, "make object! [\n    n: 1\n    me: make object! [...]\n]",
         "make object! [\n    n: 1\n    me: make object! [...]\n]"},
        {"cycle via block", via_block, "make object! [\n    b: [make object! [...]]\n]",
         "make object! [\n    b: make object! [...]\n]"},
        {"self is exact", self_upper, "make object! [\n    Self: 3\n]", "make object! [\n    Self: 3\n]"},
        {"empty", empty, "make object! [\n]", "make object! [\n]"},
    });
}

TEST(MoldObjects, DeepObjectChainPastTheStackLimit) {
    // 70 distinct nested objects: the innermost ones are written without being
    // pushed, and a field pointing back at the outermost is still cut short.
    Value outer = object({});
    Value cur = outer;
    for (int i = 0; i < 70; i++) {
        Value next = object({});
        frm_add(cur.obj, sym_intern("n"), next);
        cur = next;
    }
    // The innermost object points back at the outermost one. That object is still being molded, so
    // the field must come out as the cycle mark.
    frm_add(cur.obj, sym_intern("back"), outer);
    std::string t = mold_text(outer, true);
    EXPECT_NE(t.find("back: make object! [...]"), std::string::npos);
    // The text ends with the outermost object's closing bracket at column zero, so indentation has
    // returned to zero.
    EXPECT_EQ(t.substr(t.size() - 2), "\n]");
}

// A function molds from its spec and body blocks, a null function as "?function", and any native
// as "?native". An error with no record or an empty record molds with empty text. Types with no
// written form mold as placeholders, and an unknown type number such as 77 molds as "?".
TEST(MoldOthers, FunctionsErrorsImagesAndPlaceholders) {
    Func fn{};
    fn.spec = blk({word("a")});
    fn.body = blk({word("add"), word("a"), val_int(1)});
    ErrorRec bare{};
    ErrorRec full{};
    full.id = "no-value";
    full.args[0] = "foo";
    // args[1] stays empty, and the expected error text lists only the id and the two arguments
    // that were set.
    full.args[2] = "bar";
    Value err_null = val_none(), err_bare = val_none(), err_full = val_none();
    err_null.type = err_bare.type = err_full.type = T_ERROR;
    err_bare.err = &bare;
    err_full.err = &full;
    Value no_img = val_none();
    no_img.type = T_IMAGE;
    // 40 bytes, 00 through 27 hex. The expected mold holds only the first 32, on one line between
    // breaks.
    Series* bits = ser_new(SK_BYTES, 40);
    for (int i = 0; i < 40; i++) ser_append_byte(bits, (uint8_t)i);
    Value small_bits = val_binary((const uint8_t*)"\x01\xff", 2);
    small_bits.type = T_BITSET;
    auto typed = [](int t) {
        Value v = val_none();
        v.type = (uint8_t)t;
        return v;
    };
    check_cases({
        {"func", val_func(T_FUNCTION, &fn), "func [a][add a 1]", "func [a][add a 1]"},
        {"func null", val_func(T_FUNCTION, nullptr), "?function", "?function"},
        {"native", val_func(T_NATIVE, &fn), "?native", "?native"},
        {"error null", err_null, "make error! \"\"", "make error! \"\""},
        {"error bare", err_bare, "make error! \"\"", "make error! \"\""},
        {"error full", err_full, "make error! \"no-value foo bar\"", "make error! \"no-value foo bar\""},
        {"image", val_image(3, 0), "make image! [3x1]", "make image! [3x1]"},
        {"image null", no_img, "make image! []", "make image! []"},
        {"bitset 32", val_series(T_BITSET, bits),
         "make bitset! #{\n000102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1F\n}",
         "make bitset! #{\n000102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1F\n}"},
        {"bitset short", small_bits, "make bitset! #{\n01FF}", "make bitset! #{\n01FF}"},
        {"library", typed(T_LIBRARY), "library", "library"},
        {"routine", typed(T_ROUTINE), "routine", "routine"},
        {"struct", typed(T_STRUCT), "make struct! [] []", "make struct! [] []"},
        {"op", typed(T_OP), "?", "?"},
        {"vector", typed(T_VECTOR), "?", "?"},
        {"out of range", typed(77), "?", "?"},
    });
}

// Binaries read system/options/binary-base from a root context built here.
class MoldBinary : public ::testing::Test {
protected:
    // The root context in use before each test, restored by TearDown.
    Frame* saved_ = nullptr;
    void SetUp() override {
        saved_ = vm.root;
        // A fresh root has no "system" word, which is the state the default-base checks rely on.
        vm.root = frm_new(nullptr);
    }
    void TearDown() override { vm.root = saved_; }
    // Builds system/options/binary-base holding `base` and binds "system" in the test's root,
    // replacing any earlier setting.
    void set_base(const Value& base) {
        Frame* sys = frm_new(nullptr);
        Frame* opts = frm_new(nullptr);
        frm_add(opts, sym_intern("binary-base"), base);
        frm_add(sys, sym_intern("options"), val_object(opts));
        frm_set(vm.root, sym_intern("system"), val_object(sys));
    }
};

// Molds (or, with mold false, forms) a binary made from the bytes of the string.
std::string bin_mold(const std::string& bytes, bool mold = true) {
    return mold_text(val_binary((const uint8_t*)bytes.data(), bytes.size()), mold);
}

// Base 16 is used when there is no system, when the setting is 8 or the decimal 64.0, and when
// system is not an object. Form uses it too. A binary at index 1 writes only the bytes from that
// position.
TEST_F(MoldBinary, Base16ByDefaultAndForOddSettings) {
    EXPECT_EQ(bin_mold("\x01\xab\xff"), "#{01ABFF}");  // no system at all
    EXPECT_EQ(bin_mold("\x01\xab\xff", false), "#{01ABFF}");
    EXPECT_EQ(bin_mold(""), "#{}");
    set_base(val_int(8));
    EXPECT_EQ(bin_mold("\x10"), "#{10}");
    set_base(val_dec(64.0));
    EXPECT_EQ(bin_mold("\x10"), "#{10}");
    frm_set(vm.root, sym_intern("system"), val_int(1));
    EXPECT_EQ(bin_mold("\x10"), "#{10}");
    Value at = val_binary((const uint8_t*)"\x01\x02\x03", 3);
    at.index = 1;
    EXPECT_EQ(mold_text(at, true), "#{0203}");
}

TEST_F(MoldBinary, Base2) {
    set_base(val_int(2));
    // 0x81 gives 10000001 and 0x05 gives 00000101, with eight digits per byte after the "2#"
    // prefix.
    EXPECT_EQ(bin_mold("\x81\x05"), "2#{1000000100000101}");
    EXPECT_EQ(bin_mold(""), "2#{}");
}

// Padding with "=" follows standard base 64. Up to 64 output characters stay on one line inside
// the braces: 48 bytes give 64 characters. Longer output opens with a line break and is split into
// 64-character lines, so 60 bytes give 80 characters, written as 64 and then 16.
TEST_F(MoldBinary, Base64) {
    set_base(val_int(64));
    struct Row { std::string in, out; };
    std::string b60(60, '\0');
    std::string b48(48, '\xff');
    std::vector<Row> rows = {
        {"", "64#{}"},
        {"f", "64#{Zg==}"},
        {"fo", "64#{Zm8=}"},
        {"foo", "64#{Zm9v}"},
        {"foobar", "64#{Zm9vYmFy}"},
        {b48, "64#{" + std::string(64, '/') + "}"},
        {b60, "64#{\n" + std::string(64, 'A') + "\n" + std::string(16, 'A') + "\n}"},
        {b48 + b48 + "\x01", "64#{\n" + std::string(64, '/') + "\n" + std::string(64, '/') + "\nAQ==\n}"},
        {b48 + b48, "64#{\n" + std::string(64, '/') + "\n" + std::string(64, '/') + "\n}"},
    };
    for (const Row& r : rows) EXPECT_EQ(bin_mold(r.in), r.out) << r.in.size();
}

TEST(MoldLimits, DeepNestingRaisesAndLeavesStateClean) {
    // A million nested blocks go past the 4 MB stack budget. The mold must throw, and the raised
    // error must have the id "stack-overflow".
    stack_guard_init(4 << 20);
    Value root = val_block(1);
    Value cur = root;
    for (int i = 0; i < 1000000; i++) {
        Value inner = val_block(1);
        ser_append_value(cur.ser, inner);
        cur = inner;
    }
    EXPECT_THROW(mold_text(root, true), ScriptError);
    EXPECT_EQ(vm.raised.id, "stack-overflow");
    // Each object's frame is made with room for one field, which is the single "o" link to the
    // next object.
    Value obj_root = val_object(frm_new(nullptr, 1));
    Value obj_cur = obj_root;
    for (int i = 0; i < 200000; i++) {
        Value next = val_object(frm_new(nullptr, 1));
        frm_add(obj_cur.obj, sym_intern("o"), next);
        obj_cur = next;
    }
    // Field indentation grows with depth, so keep this chain's budget small.
    stack_guard_init(256 << 10);
    // The object chain must also throw rather than crash.
    EXPECT_THROW(mold_text(obj_root, true), ScriptError);
    // The budget goes back to 4 MB before the checks that mold normally again.
    stack_guard_init(4 << 20);
    // Depth and stacks are back to zero: indentation and cycle marks are exact.
    EXPECT_EQ(mold_text(object({{"a", val_int(1)}}), true), "make object! [\n    a: 1\n]");
    // `cur` is the innermost block from the first chain. If that failed mold had left cycle marks
    // behind, these would come out as [...] instead of [].
    Value twice = blk({cur, cur});
    EXPECT_EQ(mold_text(twice, true), "[[] []]");
    // `obj_cur` is the innermost object of the failed chain. It must mold at depth zero with no
    // mark.
    EXPECT_EQ(mold_text(obj_cur, true), "make object! [\n]");
}

// Loaded text molds back to itself: the loader's block adds the brackets and the
// trailing line break.
TEST(MoldRoundTrip, LoadThenMold) {
    // Each text is already in the molder's own spelling (for example "1.0", not "1."), so the
    // loaded values mold back to exactly the same text.
    const char* texts[] = {
        "1 -42 1.5 1.0 1e+20 0.1",
        "\"abc\" \"\" \"a^/b^-c^^\" {say \"hi\"} {say \"x^{\"}",
        "#\"a\" #\"^@\" #\"^\"\" #\"^^\"",
        "1.2.3 1.2.3.4.5.6.7.8.9.10 3x-4 $1.23 -$1.50",
        "0:00 1:30 1:30:05 0:00:01.5",
        "1-Jan-2000 29-Feb-2024/10:20:30 1-Jan-2000/10:00+5:30 15-Jun-2000/1:00:00.25-8:00",
        "word set: :get 'lit /ref a/b/1 a/b: :a/b",
        "%dir/file.txt http://x.org/a?b=1 a@b.c #123-x <b x=\"1\">",
        "#{01ABFF} #{}",
        "[a [b (c d)] []] (1 [2])",
    };
    for (const char* t : texts) {
        Value loaded = load_text(t, strlen(t));
        EXPECT_EQ(mold_text(loaded, true), "[" + std::string(t) + "\n]") << t;
    }
}

// Receives the text molded inside the raise hook, which the test checks after the throw.
std::string g_hook_text;

// A raise hook that molds while the failing mold is still on the stack.
void mold_in_hook() {
    // The stack limit is set to null while the hook molds and is put back afterwards, so the raise
    // that called the hook goes on under the same limit.
    char* limit = vm.stack_limit;
    vm.stack_limit = nullptr;
    g_hook_text = mold_text(blk({object({{"a", val_int(1)}})}), true);
    vm.stack_limit = limit;
}

// Blocks and objects alternate 100000 levels deep, and every object also points back at the root.
// Under a 256 KB budget the mold raises, and while it raises the hook molds a small value. The
// hook's text having exact indentation and no cycle mark shows that a mold started there begins
// with zero depth and empty stacks.
TEST(MoldLimits, MoldingFromTheRaiseHookStartsFresh) {
    Value root = val_block(1);
    Value cur = root;
    for (int i = 0; i < 100000; i++) {
        Value inner = val_object(frm_new(nullptr, 1));
        frm_add(inner.obj, sym_intern("b"), root);  // every level also points back at the root
        ser_append_value(cur.ser, inner);
        // The next level's block becomes this object's "c" field, so the nesting runs block,
        // object, block, and so on.
        cur = blk({});
        frm_add(inner.obj, sym_intern("c"), cur);
    }
    stack_guard_init(256 << 10);
    vm.raise_hook = mold_in_hook;
    EXPECT_THROW(mold_text(root, true), ScriptError);
    vm.raise_hook = nullptr;
    stack_guard_init(4 << 20);
    // The same text as the "in block" row of the object table.
    EXPECT_EQ(g_hook_text, "[make object! [\n        a: 1\n    ]]");
}

}  // namespace
