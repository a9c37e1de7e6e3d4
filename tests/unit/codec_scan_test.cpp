// Scanner: literal forms, words and paths, strings and escapes, structure,
// headers, limits, end-of-text safety, nesting depth, file loading.
#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <vector>
#include "codec/scan.h"
#include "core/raise.h"
#include "core/series.h"
#include "core/symbol.h"

namespace {

// A compact, independent rendering of scanned values that the tables compare.
std::string describe(const Value& v);

// Looks up the datatype's name and drops its last character. This assumes every name in
// val_type_names ends with "!".
std::string type_name(const Value& v) {
    std::string n = val_type_names[v.type];
    n.pop_back();  // the "!"
    return n;
}

// Keeps printable ASCII as it is and writes bytes below 32 or from 127 upward as \xHH in
// uppercase. Quotes and backslashes are not escaped, so an inner quote shows up raw in the
// expected strings.
std::string quoted(const char* s, size_t n) {
    std::string out = "\"";
    for (size_t i = 0; i < n; i++) {
        unsigned char c = (unsigned char)s[i];
        if (c < 32 || c >= 127) {
            char b[8];
            snprintf(b, sizeof b, "\\x%02X", c);
            out += b;
        } else {
            out += (char)c;
        }
    }
    return out + "\"";
}

// Walks from the value's current position (val_pos), not from the head of the series, and joins
// the descriptions with sep.
std::string describe_items(const Value& blk, const char* sep) {
    std::string out;
    for (int64_t i = val_pos(blk); i < blk.ser->len; i++) {
        if (!out.empty()) out += sep;
        out += describe(*ser_at(blk.ser, i));
    }
    return out;
}

// Scalars are shown by their stored fields: money as its raw ten-thousandths, a char as its code,
// a time as seconds plus " n" nanoseconds. A date shows y-m-d, then " t" seconds when it has a
// time, " n" nanoseconds and " z" zone minutes. Words show their type and spelling, texts their
// quoted bytes, and blocks their nested items. Any other type shows only its name.
std::string describe(const Value& v) {
    char b[128];
    switch (v.type) {
        case T_NONE: return "none";
        case T_UNSET: return "unset";
        case T_LOGIC: return v.i ? "true" : "false";
        case T_INTEGER: return "int " + std::to_string(v.i);
        case T_MONEY: return "money " + std::to_string(v.i);
        case T_CHAR: return "char " + std::to_string(v.i);
        case T_DECIMAL: snprintf(b, sizeof b, "dec %.15g", v.d); return b;
        case T_PAIR: return "pair " + std::to_string(v.pair.x) + "x" + std::to_string(v.pair.y);
        case T_TUPLE: {
            std::string s = "tuple ";
            for (int i = 0; i < v.count; i++) s += (i ? "." : "") + std::to_string(v.bytes[i]);
            // A tuple with fewer than four components must hold 255 in its fourth byte; any other
            // value is flagged in the text.
            if (v.count < 4 && v.bytes[3] != 255) s += " (fourth byte not 255)";
            return s;
        }
        case T_TIME: {
            std::string s = "time " + std::to_string(v.time.secs);
            return v.time.nanos ? s + " n" + std::to_string(v.time.nanos) : s;
        }
        case T_DATE: {
            int64_t y;
            int m, d;
            civil_from_days(v.date.day, &y, &m, &d);
            std::string s = "date " + std::to_string(y) + "-" + std::to_string(m) + "-" + std::to_string(d);
            if (v.flag) s += " t" + std::to_string(v.date.secs);
            if (v.date.nanos) s += " n" + std::to_string(v.date.nanos);
            if (v.date.zone) s += " z" + std::to_string(v.date.zone);
            return s;
        }
        case T_BINARY: {
            std::string s = "binary ";
            for (int i = 0; i < v.ser->len; i++) {
                snprintf(b, sizeof b, "%02X", ser_bytes(v.ser)[i]);
                s += b;
            }
            return s;
        }
    }
    if (is_word_type(v.type)) return type_name(v) + " " + v.word.sym->text;
    if (is_text_type(v.type)) {
        // Every scanned text series must keep a zero byte just past its length.
        EXPECT_EQ(ser_text(v.ser)[v.ser->len], 0) << "text series must stay terminated";
        return type_name(v) + " " + quoted(ser_text(v.ser), (size_t)v.ser->len);
    }
    if (is_block_type(v.type)) return type_name(v) + " [" + describe_items(v, ", ") + "]";
    return type_name(v);
}

// Loads the text with its exact length and describes the top-level values, separated by " | ".
std::string load(const std::string& text) {
    return describe_items(load_text(text.data(), text.size()), " | ");
}

struct Case {
    const char* text;
    const char* expect;
};

void check(const std::vector<Case>& cases) {
    for (const Case& c : cases) EXPECT_EQ(load(c.text), c.expect) << "text: " << c.text;
}

// Integers clamp at the int64 limits, and a number runs straight into a following word ("12abc").
// Money rounds to ten-thousandths ($1.23456 gives 12346). Pair parts round half away from zero, so
// 2.6 gives 3 and -2.5 gives -3. Tuple parts clamp at 255 and stop after ten. "#" with six hex
// digits gives a three-part tuple.
TEST(ScanNumbers, IntegersDecimalsMoneyPairsTuples) {
    check({
        {"12", "int 12"},
        {"-7 +7", "int -7 | int 7"},
        {"99999999999999999999", "int 9223372036854775807"},
        {"-99999999999999999999", "int -9223372036854775808"},
        {"12abc", "int 12 | word abc"},
        {"1-2", "int 1 | int -2"},
        {"2#{01}", "int 2 | binary 01"},
        {"1.2", "dec 1.2"},
        {"1.", "dec 1"},
        {".5 -.5 +.5", "dec 0.5 | dec -0.5 | dec 0.5"},
        {"1e5 1E-2 2.5e+1", "dec 100000 | dec 0.01 | dec 25"},
        {"1e", "int 1 | word e"},
        {"1e999", "dec inf"},
        {". - +", "word . | word - | word +"},
        {"$1", "money 10000"},
        {"$-5 $.5", "money -50000 | money 5000"},
        {"$1.23456 $-1.23456", "money 12346 | money -12346"},
        {"$1abc", "money 10000 | word abc"},
        {"-$5 $ $x", "word -$5 | word $ | word $x"},
        {"1x2", "pair 1x2"},
        {"-1x-2 3X+4", "pair -1x-2 | pair 3x4"},
        {"1x2.6 1x-2.5 1x.5", "pair 1x3 | pair 1x-3 | pair 1x1"},
        {"1.5x2", "dec 1.5 | word x2"},
        {"1x", "int 1 | word x"},
        {"1.2.3", "tuple 1.2.3"},
        {"1.2.3.4", "tuple 1.2.3.4"},
        {"1.300.2", "tuple 1.255.2"},
        {"1.2.3.4.5.6.7.8.9.10.11.12 x", "tuple 1.2.3.4.5.6.7.8.9.10 | word x"},
        {"#123456 #FF8000", "tuple 18.52.86 | tuple 255.128.0"},
    });
}

// The sign of a negative time applies to the hours alone: "-1:30" is -3600 + 1800 = -1800 seconds.
// 12:00AM is 0 and 12:30pm is 45000. Only three letters of a month name are read, and "+2" as a
// zone means 120 minutes.
TEST(ScanNumbers, TimesAndDates) {
    check({
        {"1:30", "time 5400"},
        {"1:30:15", "time 5415"},
        {"1:30PM 12:00AM 12:30pm 1:30am", "time 48600 | time 0 | time 45000 | time 5400"},
        {"1:30.5", "time 5400 n500000000"},
        {"0:0:1.25", "time 1 n250000000"},
        {"-1:30", "time -1800"},
        {"1000000:0", "time -694967296"},  // seconds wrap at 32 bits
        {"1-Jan-2000 2000-1-1 1/jan/2000 2000/1-1", "date 2000-1-1 | date 2000-1-1 | date 2000-1-1 | date 2000-1-1"},
        {"15-Mar-1969", "date 1969-3-15"},
        {"1-Jan", "date 0-1-1"},
        {"1-January-2000", "date 0-1-1 | word uary-2000"},
        {"1-Jax-2000", "int 1 | word -Jax-2000"},
        {"2000/1/1", "int 2000 | word /1/1"},
        {"2000-13-1", "date 2001-1-1"},  // no range checks
        {"2000-01-15T10:20:30Z", "date 2000-1-15 t37230"},
        {"1-Jan-2000/10:00+5:30", "date 2000-1-1 t36000 z330"},
        {"1-Jan-2000/10:00-8:00", "date 2000-1-1 t36000 z-480"},
        {"1-Jan-2000/1:2:3.25", "date 2000-1-1 t3723 n250000000"},
        {"1-Jan-2000+2", "date 2000-1-1 z120"},
        {"1-Jan-2000/x", "date 2000-1-1 | refinement x"},
    });
}

// Word forms and their edge spellings: a leading quote or colon on a trailing-colon word still
// gives a set-word, "::a" stays a plain word, and lone punctuation is a word. Path elements keep
// their own word types, and "1.5" or "1x2" inside a path are words. A colon or "@" inside a token
// makes a url or email. A "<" followed by a space is a word, not a tag.
TEST(ScanWords, WordFormsAndPaths) {
    check({
        {"abc a-b? Print", "word abc | word a-b? | word Print"},
        {"a: 'a :a", "set-word a | lit-word a | get-word a"},
        {"'a: :a: ::a", "set-word a | set-word a | word ::a"},
        {"' : / // /1", "word ' | word : | word / | word // | word /1"},
        {"/a /_x /a/b /a:", "refinement a | refinement _x | refinement a/b | set-word /a"},
        {"a/1", "path [word a, int 1]"},
        {"a//b", "path [word a, word b]"},
        {"a/b: :a/b 'a/b", "set-path [word a, word b] | get-path [word a, word b] | lit-path [word a, word b]"},
        {"a/:b/'c/'/-2/1.5/1x2", "path [word a, get-word b, lit-word c, word ', int -2, word 1.5, word 1x2]"},
        {"a\vb a\fb", "word a\x0b" "b | word a\x0c" "b"},
        {"\xE9t\xE9", "word \xE9t\xE9"},
        {"a@b a://b mailto:x@y.z", "email \"a@b\" | url \"a://b\" | email \"mailto:x@y.z\""},
        {"http://x.com/a?b=1(c)", "url \"http://x.com/a?b=1\" | paren [word c]"},
        {"%a %a/b.txt %", "file \"a\" | file \"a/b.txt\" | file \"\""},
        {"#a # #12345 #ABCDEG", "issue \"a\" | issue \"\" | issue \"12345\" | issue \"ABCDEG\""},
        {"<b> a <b c> d", "tag \"b\" | word a | tag \"b c\" | word d"},
        {"< <= <> < b>", "word < | word <= | word <> | word < | word b>"},
        {"<a", "word <a"},
        {"<a\n\"q\" b>", "tag \"a\\x0A\"q\" b\""},
    });
}

// "^(name)" and "^(hex)" escapes decode to characters, while unknown names or overly long hex
// sequences are kept literally with their parens. A string without an end runs to the end of the
// text. Braces nest. A char literal takes only its first character, and the rest is scanned again.
TEST(ScanStrings, QuotedBracedCharsEscapes) {
    check({
        {"\"abc\" \"\"", "string \"abc\" | string \"\""},
        {"\"a\nb\"", "string \"a\\x0Ab\""},
        {"\"a^/b^-c^^^\"d\"", "string \"a\\x0Ab\\x09c^\"d\""},
        {"\"^@^a^[^_^~^q^!\"", "string \"\\x00\\x01\\x1B\\x1F\\x7F\\x11!\""},
        {"\"^(tab)^(41)^(LINE)^(Space)^(null)^(0141)\"", "string \"\\x09A\\x0A \\x00A\""},
        {"\"^(xyz)^()^(123456789012345)\"", "string \"(xyz)()(123456789012345)\""},
        {"\"^(12345678901234)\"", "string \"4\""},
        {"\"unterminated", "string \"unterminated\""},
        {"{a{b}c}", "string \"a{b}c\""},
        {"{a^}b}", "string \"a}b\""},
        {"{a\"b} c", "string \"a\"b\" | word c"},
        {"{{}", "string \"{}\""},
        {"#\"a\" #\"\"", "char 97 | char 0"},
        {"#\"^(tab)\" #\"^(41)\" #\"^(LINE)\" #\"^@\" #\"^\"\"", "char 9 | char 65 | char 10 | char 0 | char 34"},
        {"#\"ab\"", "char 97 | word b | string \"\""},
    });
}

// As the rows show, a hex digit without a partner before a space or the closing brace forms a byte
// by itself. The 64# forms accept braces, quotes or a bare token. Only lowercase construct names
// are recognised. #[unset] ends the current block, so nothing after it loads at top level.
TEST(ScanStrings, BinariesAndConstructs) {
    check({
        {"#{F 0} #{} #{0a1}", "binary 0F00 | binary  | binary 0A01"},
        {"#{DE\nAD be ef}", "binary DEADBEEF"},
        {"64#{SGk=} 64#\"SGVsbG8\" 64#SGk", "binary 4869 | binary 48656C6C6F | binary 4869"},
        {"64#{SG\n k=}", "binary 4869"},
        {"#[none] #[true] #[false]", "none | true | false"},
        {"#[None] #[]", "issue \"None\" | issue \"\""},
        {"#[unset] a", ""},
    });
}

// A closer of the wrong kind ends the open series, and a stray "]" at top level ends the load. A
// stray "}" gives none and scanning goes on. Blocks still open at the end of the text are closed
// there. Comments run from ";" to the end of the line.
TEST(ScanStructure, BlocksParensAndStrayClosers) {
    check({
        {"[a [b 1] (c)]", "block [word a, block [word b, int 1], paren [word c]]"},
        {"[a #[unset] b] c", "block [word a] | word b"},
        {"[a) b", "block [word a]"},
        {"(a] b", "paren [word a]"},
        {"a ] b", "word a"},
        {"[a [b", "block [word a, block [word b]]"},
        {"a } b", "word a | none | word b"},
        {"a ; note\n b;c\nd", "word a | word b | word d"},
        {"[]()", "block [] | paren []"},
    });
    // A line break after a value sets the line flag of the series holding it. Here that is the
    // top-level block, while the inner block, which has no break inside, stays unflagged.
    Value top = load_text("[a]\n", 4);
    EXPECT_EQ(top.ser->lineflag, 1);
    EXPECT_EQ(ser_at(top.ser, 0)->ser->lineflag, 0);
}

// A case-insensitive QUARN word followed by a block is a header. The block goes to the header
// argument and both are removed from the result. In any other arrangement, including a lit-word,
// nothing is removed and the header becomes none.
TEST(ScanStructure, ScriptHeader) {
    struct HeaderCase {
        const char* text;
        const char* rest;
        const char* header;
    };
    const HeaderCase cases[] = {
        {"QUARN [title: 1] print 1", "word print | int 1", "block [set-word title, int 1]"},
        {"quarn [] x", "word x", "block []"},
        {"QuArN []", "", "block []"},
        {"QUARN", "word QUARN", "none"},
        {"QUARN x [a]", "word QUARN | word x | block [word a]", "none"},
        {"'QUARN [] x", "lit-word QUARN | block [] | word x", "none"},
    };
    for (const auto& c : cases) {
        // The header starts as 99, so a "none" result shows the loader overwrote it.
        Value header = val_int(99);
        Value blk = load_text(c.text, strlen(c.text), &header);
        EXPECT_EQ(describe_items(blk, " | "), c.rest) << c.text;
        EXPECT_EQ(describe(header), c.header) << c.text;
    }
    EXPECT_EQ(load("QUARN [] a"), "word a");  // stripped even when no header place is given
}

// A plain word is cut at 510 characters and the rest of it is dropped. A file keeps 510
// characters, an issue 60 and a construct 30, and in each case the rest of the token scans again
// as a word. An email of 499 characters fits, and one of 500 becomes a word.
TEST(ScanLimits, TokenBuffers) {
    std::string a600(600, 'a'), a510(510, 'a');
    EXPECT_EQ(load(a600), "word " + a510);
    EXPECT_EQ(load("'" + a600 + " x"), "lit-word " + a510 + " | word x");
    EXPECT_EQ(load("%" + std::string(600, 'f')), "file " + quoted(std::string(510, 'f').data(), 510) + " | word " + std::string(90, 'f'));
    EXPECT_EQ(load("#" + std::string(70, 'i')), "issue " + quoted(std::string(60, 'i').data(), 60) + " | word " + std::string(10, 'i'));
    EXPECT_EQ(load("#[" + std::string(40, 'x') + "]"), "issue " + quoted(std::string(30, 'x').data(), 30) + " | word " + std::string(10, 'x'));
    std::string mail499 = "a@" + std::string(497, 'b'), mail500 = "a@" + std::string(498, 'b');
    EXPECT_EQ(load(mail499), "email " + quoted(mail499.data(), 499));
    EXPECT_EQ(load(mail500), "word " + mail500);
    // The set-word colon of an over-long token is cut off with the rest.
    EXPECT_EQ(load(a600 + ":"), "word " + a510);
}

// Texts that end inside a literal, placed so that the byte after their
// terminating zero is unreadable: any read past the end faults.
TEST(ScanLimits, NeverReadsPastTheEnd) {
    const Case cases[] = {
        {"\"abc^", "string \"abc\""},
        {"{ab^", "string \"ab\""},
        {"{a{", "string \"a{\""},
        {"#\"", "char 0"},
        {"#\"^", "char 0"},
        {"#\"a", "char 97"},
        {"#{a", "binary 0A"},
        {"#[non", "issue \"non\""},
        {"64#", "binary "},
        {"64#{SG", "binary 48"},
        {"^", "word ^"},
        {"\"^(ta", "string \"(ta\""},
        {"\"^(", "string \"(\""},
        {"<a", "word <a"},
        {"<", "word <"},
        {"1-Ja", "int 1 | word -Ja"},
        {"1-J", "int 1 | word -J"},
        {"1:", "time 3600"},
        {"1:30:", "time 5400"},
        {"1:30.", "time 5400 | word ."},
        {"1:30P", "time 5400 | word P"},
        {"1.2.", "tuple 1.2"},
        {"1x-", "int 1 | word x-"},
        {"1e+", "int 1 | word e+"},
        {"$", "word $"},
        {"#", "issue \"\""},
        {"2000-1-", "date 1999-12-31"},
        {"1-Jan-2000/", "date 2000-1-1 | word /"},
        {"1-Jan-2000/10:00+", "date 2000-1-1 t36000 | word +"},
        {"1-Jan-2000T", "date 2000-1-1 | word T"},
        {"a/", "path [word a]"},
        {"'", "word '"},
        {";", ""},
        {"[", "block []"},
    };
    // Two pages are mapped and the second is made unreadable, so the text can end exactly at the
    // boundary.
    long page = sysconf(_SC_PAGESIZE);
    char* mem = static_cast<char*>(mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(mem, MAP_FAILED);
    ASSERT_EQ(mprotect(mem + page, page, PROT_NONE), 0);
    for (const Case& c : cases) {
        size_t n = strlen(c.text);
        // The text, with its terminating zero, fills the last bytes of the readable page, and the
        // length passed to load_text includes that zero.
        char* text = mem + page - n - 1;
        memcpy(text, c.text, n + 1);
        EXPECT_EQ(describe_items(load_text(text, n + 1), " | "), c.expect) << "text: " << c.text;
    }
    // Random short texts over the characters that steer the scanner.
    static const char alphabet[] = "[](){}\"^#$%<>:;'/@.,-+xX0123456789aAeEtTpPmMzZJjn \n\v\xE9";
    std::mt19937 rng(12345);
    for (int i = 0; i < 20000; i++) {
        // Lengths run from 0 to 23. The load's result is ignored, because only a fault matters
        // here.
        size_t n = rng() % 24;
        char* text = mem + page - n - 1;
        for (size_t k = 0; k < n; k++) text[k] = alphabet[rng() % (sizeof alphabet - 1)];
        text[n] = 0;
        load_text(text, n + 1);
    }
    munmap(mem, 2 * page);
}

TEST(ScanLimits, MillionOpenBracketsRaiseStackOverflow) {
    stack_guard_init(4 << 20);
    std::string deep(1000000, '[');
    // Clears any earlier raise so that the id check below sees this one.
    vm.raised = RaisedError{};
    EXPECT_THROW(load_text(deep.data(), deep.size()), ScriptError);
    EXPECT_EQ(vm.raised.id, "stack-overflow");
    // Moderate nesting still loads.
    std::string some = std::string(1000, '[') + std::string(1000, ']');
    Value v = load_text(some.data(), some.size());
    // 1000 balanced levels stay within the budget and load as a single top-level block.
    EXPECT_EQ(v.ser->len, 1);
}

TEST(ScanEntry, ScanOneCursorAndTextBounds) {
    const char* text = "  a ]x";
    const char* p = text;
    // scan_one moves the cursor past each value. At "]" it returns unset and steps past the
    // closer, leaving "x". On text that is only whitespace it returns unset with the cursor on the
    // terminator.
    EXPECT_EQ(describe(scan_one(p)), "word a");
    EXPECT_EQ(describe(scan_one(p)), "unset");
    EXPECT_STREQ(p, "x");
    const char* end = "   ";
    p = end;
    EXPECT_EQ(describe(scan_one(p)), "unset");
    EXPECT_EQ(*p, 0);

    // load_text stops at the length given, and also at an embedded zero before that length. A null
    // text with zero length gives an empty block.
    EXPECT_EQ(describe_items(load_text("abc def", 3), " | "), "word abc");
    EXPECT_EQ(describe_items(load_text("a\0b", 3), " | "), "word a");
    EXPECT_EQ(load_text(nullptr, 0).ser->len, 0);
}

TEST(ScanEntry, LoadFile) {
    char path[] = "/tmp/scan_test_XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    // The file has a zero byte in it, and the bytes after that zero are ignored by the load, as
    // the expected values show.
    const char body[] = "QUARN [t: 1]\n1 \"two\"\0ignored";
    ASSERT_EQ(write(fd, body, sizeof body - 1), (ssize_t)(sizeof body - 1));
    close(fd);
    Value header = val_none();
    Value blk = load_file(path, &header);
    EXPECT_EQ(describe_items(blk, " | "), "int 1 | string \"two\"");
    EXPECT_EQ(describe(header), "block [set-word t, int 1]");
    unlink(path);

    // A missing file and a directory both raise "cannot-open" with the path as the first argument.
    // The header is reset to none even though the call fails.
    for (const char* bad : {"/nonexistent/scan-test", "/tmp"}) {
        header = val_int(1);
        vm.raised = RaisedError{};
        EXPECT_THROW(load_file(bad, &header), ScriptError) << bad;
        EXPECT_EQ(vm.raised.id, "cannot-open");
        EXPECT_EQ(vm.raised.arg1, bad);
        EXPECT_EQ(header.type, T_NONE);
    }
}

// Releases the series of nested blocks before the series that holds them. It has no cycle marks,
// so it suits only acyclic values such as a fresh load.
void release_deep(const Value& v) {
    if (is_block_type(v.type))
        for (int32_t i = 0; i < v.ser->len; i++) release_deep(*ser_at(v.ser, i));
    if (is_series_backed(v.type)) ser_release(v.ser);
}

// Load speed on ~20 MB of mixed data text. The cold figure includes the
// first touch of every page the values occupy; the warm one reuses memory
// released from the cold load, which isolates the scanner and allocator.
TEST(ScanBench, DISABLED_LoadSpeed) {
    const char* lines[] = {
        "[name: \"Widget number\" id: 123456 price: $19.99 ratio: -0.125 tags: [red green blue]]\n",
        "item/field: 42 size: 640x480 when: 12-Mar-2021/10:20:30+1:00 at: 10:45 color: 255.128.0\n",
        "{a braced string with ^/ escapes and {nested} braces} %data/file.txt #issue-77 <tag>\n",
        "(compute total 1.5e3 2.25 -17 +8 some-word other-word 'lit :get set: /refine) ; note\n",
    };
    std::string text;
    // The four lines are appended in turn until the text reaches 20 MiB.
    for (size_t i = 0; text.size() < (20u << 20); i++) text += lines[i % 4];
    // A high trim threshold keeps memory freed after the cold load inside the process, so that the
    // warm load can reuse it.
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    double mb = text.size() / 1048576.0;
    for (const char* run : {"cold", "warm"}) {
        auto t0 = std::chrono::steady_clock::now();
        // The length includes the string's terminating zero, the same way the bounded tests pass
        // their texts.
        Value blk = load_text(text.data(), text.size() + 1);
        double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        printf("%s: %.1f MB, %d top-level values, %.3f s, %.0f MB/s\n", run, mb, blk.ser->len, secs, mb / secs);
        // Both runs must find the same number of top-level values, so loading into reused memory
        // gives the same result.
        EXPECT_EQ(blk.ser->len, 975423);
        release_deep(blk);
    }
}

}  // namespace
