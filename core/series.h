// Growable buffers behind strings, binaries and blocks.
#pragma once
#include "state.h"
#include "value.h"

enum SeriesKind : int32_t { SK_BYTES = 3, SK_TEXT = 5, SK_VALUES = 10 };

// 24 bytes: a block of many short strings (the lines of a file) pays this once per string.
struct Series {
    int32_t refcount;
    int32_t len;
    int32_t cap;       // for text, not counting the terminating zero
    uint8_t kind;      // SeriesKind
    uint8_t lineflag;  // trailing line break, set by the text loader
    uint8_t packed;    // data lies in a shared block (never freed; moved out when it grows)
    uint8_t watched;   // a function body's plan was made from these cells (eval/plan.cpp)
    void* data;
};
static_assert(sizeof(Series) == 24);

Series* ser_new(int kind, int64_t cap);
// A series of exactly n elements copied from src, its data packed with others': for
// the loader's many small strings and blocks, which rarely grow.
Series* ser_new_packed(int kind, const void* src, int64_t n);
void ser_grow(Series* s, int64_t needed);        // capacity >= needed, by doubling
void ser_append_value(Series* s, const Value& v);
void ser_append_byte(Series* s, uint8_t b);
void ser_append_bytes(Series* s, const void* p, int64_t n);
void ser_append_text(Series* s, const char* text);
void ser_insert_value(Series* s, int64_t pos, const Value& v);
void ser_insert_byte(Series* s, int64_t pos, uint8_t b);
// Open a gap of n elements at pos (clamped) and answer the clamped pos.
int64_t ser_open_gap(Series* s, int64_t pos, int64_t n);
int64_t ser_remove(Series* s, int64_t pos, int64_t n);
void ser_set_len(Series* s, int64_t n);          // truncate or extend (terminator kept)
Series* ser_copy_range(const Series* s, int64_t from, int64_t n, int64_t min_cap = 1);
void ser_retain(Series* s);
void ser_release(Series* s);
void ser_free_storage(Series* s);  // the collector frees the header itself

// Every writer of a block's cells or length calls this first: a write to a block some plan
// was made from moves the count the plans compare (eval/caches.h).
inline void ser_touch(Series* s) {
    if (s->watched) vm.block_writes++;
}

inline int elem_size(int kind) { return kind == SK_VALUES ? (int)sizeof(Value) : 1; }
inline Value* ser_values(const Series* s) { return static_cast<Value*>(s->data); }
inline uint8_t* ser_bytes(const Series* s) { return static_cast<uint8_t*>(s->data); }
inline char* ser_text(const Series* s) { return static_cast<char*>(s->data); }
inline Value* ser_at(const Series* s, int64_t i) { return ser_values(s) + i; }

// Elements visible through a series value: from its index (clamped) to the tail.
inline int64_t val_len(const Value& v) {
    int64_t n = (int64_t)v.ser->len - v.index;
    return n > 0 ? n : 0;
}
inline int64_t val_pos(const Value& v) {  // index clamped to the tail
    return v.index < v.ser->len ? (v.index < 0 ? 0 : v.index) : v.ser->len;
}
inline Value* val_head(const Value& v) { return ser_at(v.ser, val_pos(v)); }
inline const char* val_text(const Value& v) { return ser_text(v.ser) + val_pos(v); }
inline uint8_t* val_bytes(const Value& v) { return ser_bytes(v.ser) + val_pos(v); }
