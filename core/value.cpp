/*
 * Builds the value cells too large or too involved for the inline constructors: tuples, words, and
 * values backed by a series or an image. Each starts from val_none(), so any payload byte not
 * written stays zero. The string, binary and block makers allocate a series with ser_new and wrap
 * it at index 0.
 */
#include "value.h"
#include <cstdlib>
#include "frame.h"
#include "image.h"
#include "raise.h"
#include "series.h"
#include "symbol.h"

// One name per TypeId; "port!" at 41 exists only here, as T_PORT_NAME.
const char* const val_type_names[42] = {
    "none!", "unset!", "logic!", "integer!", "decimal!", "char!", "tuple!", "pair!",
    "string!", "binary!", "block!", "word!", "set-word!", "get-word!", "lit-word!",
    "refinement!", "paren!", "path!", "file!", "url!", "email!", "issue!", "tag!",
    "object!", "function!", "native!", "op!", "datatype!", "error!", "time!", "date!",
    "money!", "image!", "vector!", "bitset!", "set-path!", "get-path!", "lit-path!",
    "library!", "routine!", "struct!", "port!"};

Value val_tuple4(uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
    Value v = val_none();
    v.type = T_TUPLE;
    v.bytes[0] = a; v.bytes[1] = b; v.bytes[2] = c; v.bytes[3] = d;
    // A fourth byte of 255 marks a three-part tuple, as val_tuple_n writes it: 1.2.3 is stored as
    // 1,2,3,255.
    v.count = d == 255 ? 3 : 4;
    return v;
}

Value val_tuple_n(const uint8_t* bytes, int n) {
    Value v = val_none();
    v.type = T_TUPLE;
    // The length is clamped to 0..10. With n = 2, count is 2 and byte 3 is 255.
    if (n > 10) n = 10;
    if (n < 0) n = 0;
    memcpy(v.bytes, bytes, n);
    if (n < 4) v.bytes[3] = 255;
    v.count = (uint8_t)n;
    return v;
}

Value val_word_sym(uint8_t type, Symbol* sym, Frame* bind) {
    Value v = val_none();
    v.type = type;
    v.word.sym = sym;
    v.word.bind = bind;
    return v;
}

// The spelling is interned case-sensitively and the word is left unbound.
Value val_word(uint8_t type, const char* spelling) { return val_word_sym(type, sym_intern(spelling)); }

Value val_string_n(uint8_t type, const char* text, size_t n) {
    Series* s = ser_new(SK_TEXT, (int64_t)n);
    ser_append_bytes(s, text, (int64_t)n);
    return val_series(type, s);
}

Value val_string(const char* text) { return val_string_n(T_STRING, text, strlen(text)); }

Value val_binary(const uint8_t* bytes, size_t n) {
    Series* s = ser_new(SK_BYTES, (int64_t)n);
    ser_append_bytes(s, bytes, (int64_t)n);
    return val_series(T_BINARY, s);
}

Value val_block(int capacity) { return val_series(T_BLOCK, ser_new(SK_VALUES, capacity)); }

Value val_image(int w, int h) {
    Value v = val_none();
    v.type = T_IMAGE;
    v.img = img_new(w, h);
    return v;
}
