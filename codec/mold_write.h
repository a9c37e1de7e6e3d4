// Molder internals: appending into the target text series, and the writers
// for scalar, text and byte datatypes (mold_scalar.cpp).
#pragma once
#include <charconv>
#include <cstring>
#include "core/series.h"
#include "core/symbol.h"
#include "core/value.h"

// Grows the text to hold `need` bytes, or raises no-memory when a text that long would take
// more than a share of the machine's memory (a small value shared many times over molds
// to an enormous text).
void mold_grow(Series* out, int64_t need);
// Room for n more bytes at the tail; write there, then commit the new end.
inline char* mold_room(Series* out, int64_t n) {
    int64_t need = (int64_t)out->len + n;
    if (need > out->cap) mold_grow(out, need);
    return ser_text(out) + out->len;
}
inline void mold_commit(Series* out, char* end) {
    out->len = (int32_t)(end - ser_text(out));
    if (out->kind == SK_TEXT) ser_text(out)[out->len] = 0;
}
inline void mold_put(Series* out, const char* p, size_t n) {
    char* d = mold_room(out, (int64_t)n);
    memcpy(d, p, n);
    mold_commit(out, d + n);
}
inline void mold_put_char(Series* out, char c) {
    char* d = mold_room(out, 1);
    *d = c;
    mold_commit(out, d + 1);
}
inline void mold_put_cstr(Series* out, const char* s) { mold_put(out, s, strlen(s)); }
template <size_t N>
inline void mold_put_lit(Series* out, const char (&lit)[N]) { mold_put(out, lit, N - 1); }
inline void mold_put_sym(Series* out, const Symbol* s) {
    if (s) mold_put(out, s->text, s->len);
    else mold_put_char(out, '?');
}
// "%lld" into d (room for 20 bytes); answers the new end.
inline char* mold_w_int(char* d, int64_t n) { return std::to_chars(d, d + 20, n).ptr; }
inline void mold_put_int(Series* out, int64_t n) {
    char* d = mold_room(out, 20);
    mold_commit(out, mold_w_int(d, n));
}

void mold_decimal(Series* out, double d, bool exact = false);
void mold_char(Series* out, uint8_t c, bool mold, bool exact = false);
void mold_tuple(Series* out, const Value& v);
void mold_pair(Series* out, int64_t x, int64_t y);
void mold_money(Series* out, int64_t amount, bool exact = false);
void mold_date(Series* out, const Value& v);
void mold_datatype(Series* out, int64_t type, bool mold);
// string!, file!, url!, email!, issue!, tag!
void mold_text_value(Series* out, const Value& v, bool mold);
void mold_binary(Series* out, const Value& v);
void mold_bitset(Series* out, const Value& v);
// Base 2, 16 or 64, from system/options/binary-base.
int mold_binary_base();
