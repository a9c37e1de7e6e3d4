// `to`: converting a value to a datatype, one rule per target.
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include "codec/mold.h"
#include "codec/scan.h"
#include "convert.h"
#include "core/frame.h"
#include "core/raise.h"
#include "core/series.h"
#include "core/symbol.h"
#include "eval/object.h"
#include "sets.h"


// ---- helpers ----------------------------------------------------------------

static int64_t saturate(double r) {
    // NaN has no integer, so it gives 0.
    if (std::isnan(r)) return 0;
    // The literal rounds to 2^63 as a double, so >= also catches 2^63 itself, which would overflow
    // the cast; 1e30 gives INT64_MAX.
    if (r >= 9223372036854775807.0) return INT64_MAX;
    if (r <= -9223372036854775808.0) return INT64_MIN;
    return (int64_t)r;
}
// Rounding is half away from zero: 2.5 gives 3 and -2.5 gives -3; dec_trunc turns -2.7 into -2.
int64_t dec_round(double d) { return saturate(std::round(d)); }
int64_t dec_trunc(double d) { return saturate(std::trunc(d)); }

std::string text_from_index(const Value& s) {
    // The explicit length starts at the value's index and keeps embedded zero bytes instead of
    // stopping at the first one.
    return std::string(reinterpret_cast<const char*>(val_bytes(s)), (size_t)val_len(s));
}

Value formed_as(uint8_t type, const Value& s) {
    Value r;
    if (s.type == T_STRING) {
        std::string t = text_from_index(s);  // bounded: the series may be a shared binary
        // String sources are copied from their index; everything else is formed, so
        // formed_as(T_FILE, 12) gives a file whose text is 12.
        r = val_string_n(T_STRING, t.data(), t.size());
    } else {
        r = mold_to_string(s, false);
    }
    // Only the type tag changes, so one routine serves file, issue, tag, url, email and word text.
    r.type = type;
    return r;
}

bool elem_number(const Value& e, int64_t* n) {
    switch (e.type) {
    case T_INTEGER: *n = e.i; return true;
    // A decimal is rounded, not truncated: 2.5 gives 3.
    case T_DECIMAL: *n = dec_round(e.d); return true;
    case T_CHAR: *n = e.i; return true;
    default: *n = 0; return false;
    }
}

// -4 gives 0 and 300 gives 255.
static uint8_t clamp_byte(int64_t n) { return (uint8_t)(n < 0 ? 0 : n > 255 ? 255 : n); }

static bool loads_first(const Value& s, uint8_t type, Value* out) {
    std::string t = text_from_index(s);
    Value blk = load_text(t.data(), t.size());
    // Only the first loaded value is checked, so trailing text is ignored; empty text, or a first
    // value of another type, answers false.
    if (blk.ser->len == 0 || ser_at(blk.ser, 0)->type != type) return false;
    *out = *ser_at(blk.ser, 0);
    return true;
}

// ---- scalar targets ---------------------------------------------------------

static Value to_integer(const Value& s) {
    switch (s.type) {
    // Logic, integer and char all keep their stored i.
    case T_LOGIC: case T_INTEGER: case T_CHAR: return val_int(s.i);
    case T_DECIMAL: return val_int(dec_trunc(s.d));
    case T_PAIR: return val_int(s.pair.x);
    // The nanoseconds are dropped, and only whole seconds remain.
    case T_TIME: return val_int(s.time.secs);
    // Money stores ten-thousandths and the division truncates toward zero: $1.99 is stored as
    // 19900 and gives 1.
    case T_MONEY: return val_int(s.i / 10000);
    case T_STRING: {
        std::string t = text_from_index(s);
        char* end;
        errno = 0;
        // Leading whitespace is skipped, trailing text is ignored ("12abc" gives 12), and
        // out-of-range text gives strtoll's LLONG_MAX or LLONG_MIN.
        long long n = strtoll(t.c_str(), &end, 10);
        // Only text with no leading number raises.
        if (end == t.c_str()) raise_error("invalid-arg", "to-integer", t.c_str());
        return val_int(n);
    }
    default: return val_int(0);
    }
}

static Value to_decimal(const Value& s) {
    switch (s.type) {
    case T_INTEGER: return val_dec((double)s.i);
    case T_DECIMAL: return s;
    // Unlike to_integer, text with no number quietly gives 0.0.
    case T_STRING: return val_dec(strtod(text_from_index(s).c_str(), nullptr));
    // 1 second and 500000000 ns give 1.5.
    case T_TIME: return val_dec((double)s.time.secs + s.time.nanos / 1e9);
    case T_MONEY: return val_dec((double)s.i / 10000.0);
    default: return val_dec(0.0);
    }
}

static Value to_char(const Value& s) {
    switch (s.type) {
    case T_CHAR: return s;
    // Only the low 8 bits are kept: 321 gives 65.
    case T_INTEGER: return val_char((uint8_t)s.i);
    // The first byte at the index is used; an empty string gives char 0.
    case T_STRING: return val_char(val_len(s) > 0 ? *val_bytes(s) : 0);
    default: return val_char(0);
    }
}

Value tuple_from(const Value& s) {
    uint8_t b[10] = {0};
    int64_t v;
    switch (s.type) {
    case T_TUPLE: return s;
    case T_INTEGER: case T_DECIMAL: case T_CHAR:
        elem_number(s, &v);
        return val_tuple4((uint8_t)(v >> 24), (uint8_t)(v >> 16), (uint8_t)(v >> 8), (uint8_t)v);
    case T_PAIR:
        b[0] = (uint8_t)s.pair.x;
        // Each coordinate keeps its low 8 bits, and the third byte stays 0.
        b[1] = (uint8_t)s.pair.y;
        return val_tuple_n(b, 3);
    case T_STRING: {
        std::string t = text_from_index(s);
        const char* p = t.c_str();
        int n = 0;
        for (;;) {
            char* end;
            long x = strtol(p, &end, 10);
            if (end == p) break;
            b[n++] = clamp_byte(x);
            if (n == 10 || *end != '.') break;
            p = end + 1;
        }
        // Fewer than three fields are padded with zeros ("1.2" gives 1.2.0); text with no number
        // gives an empty tuple.
        return val_tuple_n(b, n == 0 ? 0 : n < 3 ? 3 : n);
    }
    case T_BINARY: {
        int n = s.ser->len < 4 ? s.ser->len : 4;  // from the head, not the index
        memcpy(b, ser_bytes(s.ser), (size_t)n);
        if (n == 4) return val_tuple4(b[0], b[1], b[2], b[3]);
        // Fewer than four bytes still make a 3-tuple padded with zeros: two bytes x and y give
        // x.y.0.
        return val_tuple_n(b, 3);
    }
    case T_BLOCK: case T_PAREN: {
        int64_t n = val_len(s);
        // A tuple holds at most ten bytes, so longer blocks raise.
        if (n > 10) raise_error("out-of-range", "11");
        const Value* e = val_head(s);
        for (int64_t i = 0; i < n; i++) {
            elem_number(e[i], &v);
            b[i] = clamp_byte(v);
        }
        return val_tuple_n(b, n == 0 ? 0 : n < 3 ? 3 : (int)n);
    }
    // Other sources give 0.0.0.0.
    default: return val_tuple_n(b, 4);
    }
}

Value pair_from(const Value& s) {
    int64_t x = 0, y = 0;
    switch (s.type) {
    case T_PAIR: return s;
    case T_INTEGER: case T_DECIMAL: case T_CHAR:
        elem_number(s, &x);
        // A single number fills both halves: 5 gives 5x5.
        return val_pair(x, x);
    // A tuple's first two bytes become x and y.
    case T_TUPLE: return val_pair(s.bytes[0], s.bytes[1]);
    case T_STRING: {
        std::string t = text_from_index(s);
        char* end;
        x = strtoll(t.c_str(), &end, 10);
        // "3x4" gives 3x4, "5" gives 5x5, and text with no number gives 0x0.
        y = (*end == 'x' || *end == 'X') ? strtoll(end + 1, nullptr, 10) : x;
        return val_pair(x, y);
    }
    case T_BLOCK: case T_PAREN: {
        int64_t n = val_len(s);
        if (n == 0) return val_pair(0, 0);
        elem_number(val_head(s)[0], &x);
        // A one-element block is used for both halves; non-numbers count as 0.
        if (n == 1) return val_pair(x, x);
        elem_number(val_head(s)[1], &y);
        return val_pair(x, y);
    }
    default: return val_pair(0, 0);
    }
}

Value time_from_decimal(double d) {
    // Flooring keeps the fraction non-negative: -1.25 gives -2 s plus 750000000 ns.
    double whole = std::floor(d);
    int64_t secs = saturate(whole);
    int64_t nanos = dec_round((d - whole) * 1e9);
    // The fraction can round up to a full second (1.9999999999 rounds to 1e9 ns), which is carried
    // into secs.
    if (nanos >= 1000000000) { secs++; nanos -= 1000000000; }
    return val_time(secs, (int32_t)nanos);
}

static Value to_time(const Value& s) {
    Value r;
    switch (s.type) {
    case T_TIME: return s;
    // Text that does not load as a time gives 0:00 rather than an error.
    case T_STRING: return loads_first(s, T_TIME, &r) ? r : val_time(0, 0);
    // An integer counts seconds.
    case T_INTEGER: return val_time(s.i, 0);
    case T_DECIMAL: return time_from_decimal(s.d);
    default: return val_time(0, 0);
    }
}

static Value date_of_day(int64_t day) {
    Value v = val_none();
    v.type = T_DATE;
    // The day is a day count; every other field stays as val_none left it.
    v.date.day = day;
    return v;
}

bool date_from_block(const Value& s, Value* out) {
    int64_t n = val_len(s);
    // Only 3 to 5 elements are accepted.
    if (n < 3 || n > 5) return false;
    const Value* e = val_head(s);
    int64_t a, m, b;
    // The first and third elements are not type-checked: non-numbers count as 0.
    elem_number(e[0], &a);
    elem_number(e[2], &b);
    if (!elem_number(e[1], &m) || m < 1 || m > 12) return false;
    // A first element above 99 is read as the year, with the third as the day; otherwise the first
    // is the day and the third the year.
    int64_t year = a > 99 ? a : b, day = a > 99 ? b : a;
    // The day is not range-checked (overflowing days roll over), but must stay computable.
    if (year < 0 || year > 9999 || day < -1000000000 || day > 1000000000) return false;
    Value v = date_of_day(days_from_civil(year, m, day));
    if (n >= 4) {
        if (e[3].type != T_TIME) return false;
        // A fourth element must be a time; its seconds become the time of day, and the flag marks
        // that one was given.
        v.date.secs = e[3].time.secs;
        v.flag = 1;
    }
    if (n == 5) {
        if (e[4].type != T_TIME) return false;
        // The zone is stored in minutes: a 5:30 zone is 19800 s and is stored as 330.
        v.date.zone = (int32_t)(e[4].time.secs / 60);
    }
    *out = v;
    return true;
}

static Value to_date(const Value& s) {
    Value r;
    switch (s.type) {
    case T_DATE: return s;
    // Text that does not load as a date gives day 0; only a rejected block raises.
    case T_STRING: return loads_first(s, T_DATE, &r) ? r : date_of_day(0);
    // The integer is taken as a day count.
    case T_INTEGER: return date_of_day(s.i);
    case T_BLOCK: case T_PAREN:
        if (!date_from_block(s, &r)) raise_error("invalid-arg", "date");
        return r;
    default: return date_of_day(0);
    }
}

// A text read as the scanner reads money: an optional sign, an optional "$", the amount,
// spaces around it allowed; anything else is refused rather than taken as nothing.
static Value money_from_text(const Value& s) {
    std::string t = text_from_index(s);
    size_t b = t.find_first_not_of(" \t\r\n"), e = t.find_last_not_of(" \t\r\n");
    // Whitespace-only text leaves the body empty, which is refused below.
    std::string body = b == std::string::npos ? "" : t.substr(b, e - b + 1);
    std::string sign;
    auto take_sign = [&] {
        // The empty-sign guard lets at most one sign be taken: "--5" keeps "-5" as its body and is
        // refused.
        if (sign.empty() && !body.empty() && (body[0] == '+' || body[0] == '-')) sign = body.substr(0, 1), body.erase(0, 1);
    };
    take_sign();  // before the "$" or after it
    if (!body.empty() && body[0] == '$') body.erase(0, 1);
    take_sign();
    // The body must start with a digit or a dot, otherwise nothing is scanned and the text is
    // refused.
    bool amount = !body.empty() && (isdigit((unsigned char)body[0]) || body[0] == '.');
    // " -$1.50 " is rebuilt as "$-1.50" before scanning.
    std::string token = "$" + sign + body;
    const char* p = token.c_str();
    Value v = amount ? scan_one(p) : val_none();
    // The scan must produce money and consume the whole token: "$1.50x" leaves "x" behind and
    // raises.
    if (v.type != T_MONEY || *p) raise_error("invalid-arg", "to-money", t.c_str());
    return v;
}

static Value to_money(const Value& s) {
    switch (s.type) {
    case T_MONEY: return s;
    case T_STRING: return money_from_text(s);
    case T_INTEGER: return val_money((int64_t)((uint64_t)s.i * 10000u));  // wraps like integers
    // Decimals are rounded to hundredths, then scaled to ten-thousandths: 0.126 gives 13
    // hundredths, stored as 1300.
    case T_DECIMAL: return val_money(saturate(std::round(s.d * 100.0) * 100.0));  // whole hundredths
    default: return val_money(0);
    }
}

// ---- series targets ---------------------------------------------------------

static Value to_string(const Value& s) {
    if (s.type == T_STRING) return s;
    if (s.type == T_BINARY) {
        // The bytes from the index are taken as text without any decoding.
        std::string t = text_from_index(s);
        return val_string_n(T_STRING, t.data(), t.size());
    }
    return formed_as(T_STRING, s);
}

static Value to_binary(const Value& s) {
    switch (s.type) {
    case T_BINARY: return s;
    case T_STRING: return val_binary(val_bytes(s), (size_t)val_len(s));
    // A char gives one byte, its low 8 bits.
    case T_CHAR: { uint8_t c = (uint8_t)s.i; return val_binary(&c, 1); }
    // At most ten tuple bytes are used.
    case T_TUPLE: return val_binary(s.bytes, s.count > 10 ? 10 : s.count);
    default: {
        Value t = formed_as(T_STRING, s);
        // Other values become the bytes of their formed text.
        return val_binary(ser_bytes(t.ser), (size_t)t.ser->len);
    }
    }
}

static Value wrap_in(uint8_t type, const Value& s) {
    // The single-element container is built as a block and then retyped.
    Value b = val_block(1);
    ser_append_value(b.ser, s);
    b.type = type;
    return b;
}

// Loaded text keeps no trailing line break: the conversion made no line.
static Value loaded_block(const char* text, size_t n) {
    Value header = val_none();
    // Any script header is taken into header and then discarded.
    Value b = load_text(text, n, &header);
    b.ser->lineflag = 0;
    return b;
}

static Value to_block(const Value& s) {
    switch (s.type) {
    case T_BLOCK: return s;
    case T_STRING: {
        std::string t = text_from_index(s);
        // A string loads from its index onward.
        return loaded_block(t.data(), t.size());
    }
    // A binary, unlike a string, loads its whole series from the head.
    case T_BINARY: return loaded_block(reinterpret_cast<const char*>(ser_bytes(s.ser)), (size_t)s.ser->len);
    // Any other value becomes the single element of a new block.
    default: return wrap_in(T_BLOCK, s);
    }
}

static Value to_paren(const Value& s) {
    if (s.type != T_BLOCK && s.type != T_PAREN) return wrap_in(T_PAREN, s);
    // Copying the Value keeps its series pointer, so the paren shares the block's series and only
    // the type changes.
    Value r = s;
    r.type = T_PAREN;
    return r;
}

static Value path_piece(const char* p, size_t n) {
    bool digits = true;
    for (size_t i = 0; i < n; i++) digits = digits && p[i] >= '0' && p[i] <= '9';
    // Only all-digit pieces become integers: "a/1/b" gives a, 1 and b, while "-1" stays a word.
    if (digits) return val_int(strtoll(std::string(p, n).c_str(), nullptr, 10));
    return val_word_sym(T_WORD, sym_intern(p, n));
}

// Any block-like value keeps its elements: turning a path into another path type loses nothing.
static Value to_path(uint8_t type, const Value& s) {
    // Non-block sources start with room 8.
    int64_t n = is_block_type(s.type) ? val_len(s) : 8;
    Value r = val_series(type, ser_new(SK_VALUES, n));
    if (is_block_type(s.type)) {
        // Elements are copied as whole Values, so to path! of a get-path keeps every element.
        memcpy(ser_values(r.ser), val_head(s), sizeof(Value) * (size_t)n);
        r.ser->len = (int32_t)n;
    } else if (s.type == T_STRING) {
        std::string t = text_from_index(s);  // split a copy: the string stays as it is
        size_t start = 0;
        for (size_t i = 0; i <= t.size(); i++) {
            if (i < t.size() && t[i] != '/') continue;
            // Empty pieces are skipped: "/a//b/" gives a and b.
            if (i > start) ser_append_value(r.ser, path_piece(t.data() + start, i - start));
            start = i + 1;
        }
    } else if (is_word_type(s.type)) {
        // A word of any kind becomes one plain word with the same symbol.
        ser_append_value(r.ser, val_word_sym(T_WORD, s.word.sym));
    }
    // Any other source gives an empty path.
    return r;
}

Value words_from(int target, const Value& s) {
    // Words keep their symbol and only the type changes.
    if (is_word_type(s.type)) return val_word_sym((uint8_t)target, s.word.sym);
    Value t = formed_as(T_STRING, s);
    // Other values are interned by their formed text, so to-word "foo bar" gives one symbol that
    // contains a space.
    return val_word_sym((uint8_t)target, sym_intern(ser_text(t.ser), (size_t)t.ser->len));
}

// A value of the same type is returned as it is; others are formed.
static Value to_url_email(uint8_t type, const Value& s) { return s.type == type ? s : formed_as(type, s); }

// ---- other targets ----------------------------------------------------------

static Value to_datatype(const Value& s) {
    if (s.type == T_DATATYPE) return s;  // its formed text drops the "!"
    Value t = formed_as(T_STRING, s);
    const char* text = ser_text(t.ser);
    // A word bound in the current frame chain to a datatype wins over any name match.
    Value* bound = frm_find_chain(vm.current, sym_intern(text, (size_t)t.ser->len));
    if (bound && bound->type == T_DATATYPE) return *bound;
    for (int i = 0; i <= T_BITSET; i++)
        if (strcasecmp(val_type_names[i], text) == 0) return val_datatype(i);
    // Unknown names give the none datatype rather than an error.
    return val_datatype(T_NONE);
}

static Value to_image(const Value& s) {
    Value r;
    // An object becomes an image only when the hook fills r; in every other case the value is
    // returned unchanged.
    if (s.type == T_OBJECT && vm.face_to_image_hook && vm.face_to_image_hook(s, &r)) return r;
    return s;
}

// A block follows charset's rules; a string sets the bit of each of its bytes.
Value bitset_from(const Value& s) {
    Value r = bitset_new();
    uint8_t* bits = ser_bytes(r.ser);
    // Other source types leave the new bitset empty.
    if (s.type == T_BLOCK) bitset_add_block(bits, s);
    else if (s.type == T_STRING)
        for (int64_t i = 0, n = val_len(s); i < n; i++) bits_set(bits, val_bytes(s)[i]);
    return r;
}

Value convert_to(int target, const Value& s) {
    switch (target) {
    // Non-logic values go through truthy.
    case T_LOGIC: return s.type == T_LOGIC ? s : val_logic(truthy(s));
    case T_INTEGER: return to_integer(s);
    case T_DECIMAL: return to_decimal(s);
    case T_CHAR: return to_char(s);
    case T_TUPLE: return tuple_from(s);
    case T_PAIR: return pair_from(s);
    case T_STRING: return to_string(s);
    case T_BINARY: return to_binary(s);
    case T_BLOCK: return to_block(s);
    case T_WORD: case T_SET_WORD: case T_GET_WORD: case T_LIT_WORD: case T_REFINEMENT:
        return words_from(target, s);
    case T_PAREN: return to_paren(s);
    case T_PATH: case T_SET_PATH: case T_GET_PATH: case T_LIT_PATH: return to_path((uint8_t)target, s);
    case T_FILE: return s.type == T_FILE ? s : formed_as(T_FILE, s);
    case T_URL: case T_EMAIL: return to_url_email((uint8_t)target, s);
    case T_ISSUE: case T_TAG: return formed_as((uint8_t)target, s);
    // Only a block spec builds an object; any other value builds one from none.
    case T_OBJECT: return obj_make(s.type == T_BLOCK ? s : val_none());
    case T_DATATYPE: return to_datatype(s);
    case T_TIME: return to_time(s);
    case T_DATE: return to_date(s);
    case T_MONEY: return to_money(s);
    case T_IMAGE: return to_image(s);
    case T_BITSET: return s.type == T_BITSET ? s : bitset_from(s);
    // Targets with no rule, such as function!, return the value unchanged.
    default: return s;
    }
}
