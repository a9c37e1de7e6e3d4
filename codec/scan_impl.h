// Pieces shared by the scanner's source files: character classes and the
// number readers. Private to codec/scan*.cpp.
#pragma once
#include <array>
#include <cstdint>
#include "core/value.h"

enum : uint8_t {
    SC_SPACE = 1,   // tab, line feed, carriage return, space
    SC_DELIM = 2,   // ends a token; includes the terminating zero
    SC_DIGIT = 4,
    SC_ALPHA = 8,   // ASCII letters only
    SC_HEX = 16,
    // Characters that make a token starting with a letter more than a plain word: a
    // set-word, a path, a url! ("://") or an email! ("@").
    SC_COLON = 32,
    SC_SLASH = 64,
    SC_AT = 128,
};

constexpr std::array<uint8_t, 256> scan_make_classes() {
    std::array<uint8_t, 256> t{};
    for (char c : {'\t', '\n', '\r', ' '}) t[(uint8_t)c] |= SC_SPACE | SC_DELIM;
    for (char c : {'\0', '"', '[', ']', '(', ')', '{', '}', ';'}) t[(uint8_t)c] |= SC_DELIM;
    for (int c = '0'; c <= '9'; c++) t[c] |= SC_DIGIT | SC_HEX;
    for (int c = 'a'; c <= 'z'; c++) t[c] |= SC_ALPHA | (c <= 'f' ? SC_HEX : 0);
    for (int c = 'A'; c <= 'Z'; c++) t[c] |= SC_ALPHA | (c <= 'F' ? SC_HEX : 0);
    t[':'] |= SC_COLON;
    t['/'] |= SC_SLASH;
    t['@'] |= SC_AT;
    return t;
}
inline constexpr std::array<uint8_t, 256> scan_class = scan_make_classes();
inline bool scan_is(char c, uint8_t cls) { return (scan_class[(uint8_t)c] & cls) != 0; }
inline bool scan_digit(char c) { return c >= '0' && c <= '9'; }

// Number, time, date, tuple, pair or decimal at p: an optional sign, then a
// digit or "." and a digit. Leaves p where the last parse stopped.
Value scan_number(const char*& p);
// Money after the "$" at p; false (p unchanged) when no number follows.
bool scan_money(const char*& p, Value* out);
// Saturating 64-bit value of [s, e): an optional sign and at least one digit.
int64_t scan_int_range(const char* s, const char* e);
