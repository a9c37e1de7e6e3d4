// Pieces shared by the scanner's source files: character classes and the
// number readers. Private to codec/scan*.cpp.
#pragma once
#include <cstdint>
#include "core/value.h"

enum : uint8_t {
    SC_SPACE = 1,   // tab, line feed, carriage return, space
    SC_DELIM = 2,   // ends a token; includes the terminating zero
    SC_DIGIT = 4,
    SC_ALPHA = 8,   // ASCII letters only
    SC_HEX = 16,
};
extern const uint8_t scan_class[256];
inline bool scan_is(char c, uint8_t cls) { return (scan_class[(uint8_t)c] & cls) != 0; }
inline bool scan_digit(char c) { return c >= '0' && c <= '9'; }

// Number, time, date, tuple, pair or decimal at p: an optional sign, then a
// digit or "." and a digit. Leaves p where the last parse stopped.
Value scan_number(const char*& p);
// Money after the "$" at p; false (p unchanged) when no number follows.
bool scan_money(const char*& p, Value* out);
// Saturating 64-bit value of [s, e): an optional sign and at least one digit.
int64_t scan_int_range(const char* s, const char* e);
