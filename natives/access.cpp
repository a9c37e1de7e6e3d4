// Series navigation and element access: index moves, ordinals, pick and poke.
#include <cmath>
#include "codec/scan.h"
#include "core/frame.h"
#include "core/image.h"
#include "core/raise.h"
#include "core/series.h"
#include "core/symbol.h"
#include "registry.h"

// ---- lengths and elements -----------------------------------------------------

static int64_t pixel_count(const Value& v) {
    // Four bytes per pixel; 0 when there is no image record or no pixel buffer. The width is
    // widened to 64 bits before multiplying, so the product cannot overflow.
    const ImageRec* im = v.img;
    return im && im->pixels ? (int64_t)im->width * im->height : 0;
}

// Element count of a navigable value's storage, whatever its index.
static int64_t nav_len(const Value& v) { return v.type == T_IMAGE ? pixel_count(v) : v.ser->len; }

// The types whose element count is their series length, which first's past-end check and last rely
// on.
static bool is_plain_series(int t) { return t == T_STRING || t == T_BINARY || t == T_BLOCK || t == T_PAREN; }

static Value pixel_at(const Value& v, int64_t i) {
    return val_tuple_n(v.img->pixels + i * 4, 4);  // always four: transparency survives a write back
}

// Element at an absolute position the caller has checked against nav_len.
static Value elem_at(const Value& v, int64_t i) {
    // Blocks and parens give the stored value, binary a byte as integer! 0-255, images a pixel
    // tuple; every other type reads a byte as char!.
    switch (v.type) {
    case T_BLOCK: case T_PAREN: return *ser_at(v.ser, i);
    case T_BINARY: return val_int(ser_bytes(v.ser)[i]);
    case T_IMAGE: return pixel_at(v, i);
    default: return val_char(ser_bytes(v.ser)[i]);
    }
}

// Element at index + n of a navigable value, or none! past the tail.
static Value elem_rel(const Value& v, int64_t n) {
    // Computed signed, so offsets reaching before the head also give none!.
    int64_t i = (int64_t)v.index + n;
    return i >= 0 && i < nav_len(v) ? elem_at(v, i) : val_none();
}

// ---- index arguments ------------------------------------------------------------

// skip and at read integers as their low 32 bits and logic as its stored 0 or 1.
static int64_t offset_arg(const Value& v) {
    // Example: the integer 4294967299 (2^32 + 3) gives 3; the decimal 5.9 gives 5, and NaN or
    // infinity gives 0. A pair moves by its x.
    switch (v.type) {
    case T_INTEGER: case T_LOGIC: return (int32_t)v.i;
    case T_DECIMAL: return std::isfinite(v.d) ? (int32_t)(int64_t)fmax(fmin(v.d, 2e9), -2e9) : 0;
    case T_PAIR: return (int32_t)v.pair.x;
    default: return 0;
    }
}

// pick and poke read full integers; with `logic12` true stands for 1 and false for 2.
static int64_t pick_arg(const Value& v, bool logic12) {
    // Example: pick b true is pick b 1 and pick b false is pick b 2. Decimals truncate toward
    // zero; those too large for int64 give 0, which every caller treats as out of range.
    switch (v.type) {
    case T_INTEGER: return v.i;
    case T_LOGIC: return logic12 ? (v.i ? 1 : 2) : v.i;
    case T_DECIMAL: return std::isfinite(v.d) && fabs(v.d) < 9e18 ? (int64_t)v.d : 0;
    default: return 0;
    }
}

static int64_t clamp64(int64_t x, int64_t lo, int64_t hi) { return x < lo ? lo : x > hi ? hi : x; }

// ---- navigation -------------------------------------------------------------------

static void move_to(Value* out, const Value& v, int64_t index) { *out = val_with_index(v, index); }

// head and tail of a block or string: a new index, no argument vector.
template <bool Tail>
static bool quick_end(Value* out, const Value* a, int n) {
    // Any other argument shape answers false and leaves out untouched.
    if (n != 1 || (a[0].type != T_BLOCK && a[0].type != T_STRING)) return false;
    *out = a[0];
    out->index = Tail ? a[0].ser->len : 0;
    return true;
}

// Values that are not series come back unchanged; the same holds for tail, skip and at.
NATIVE(n_head) {
    if (is_series_type(a[0].type)) move_to(out, a[0], 0);
    else *out = a[0];
}

NATIVE(n_tail) {
    if (is_series_type(a[0].type)) move_to(out, a[0], nav_len(a[0]));
    else *out = a[0];
}

// Stays at the tail here, and at the head in back, rather than leaving the storage's range.
NATIVE(n_next) {
    *out = a[0];
    if (is_series_type(a[0].type) && a[0].index < nav_len(a[0])) out->index++;
}

NATIVE(n_back) {
    *out = a[0];
    if (is_series_type(a[0].type) && a[0].index > 0) out->index--;
}

// Example: at index 2 of a 4-element series, skip 5 clamps 7 to 4 (the tail) and skip -10 clamps
// to 0 (the head).
NATIVE(n_skip) {
    if (!is_series_type(a[0].type)) { *out = a[0]; return; }
    move_to(out, a[0], clamp64((int64_t)a[0].index + offset_arg(a[1]), 0, nav_len(a[0])));
}

NATIVE(n_at) {
    if (!is_series_type(a[0].type)) { *out = a[0]; return; }
    // at is 1-based: at 3 moves to index 2; at 0 and negative positions go to the head, positions
    // past the end to the tail.
    move_to(out, a[0], clamp64(offset_arg(a[1]) - 1, 0, nav_len(a[0])));
}

// 1-based; any non-series value answers 1.
NATIVE(n_index_q) { *out = val_int(is_series_type(a[0].type) ? (int64_t)a[0].index + 1 : 1); }

NATIVE(n_head_q) { *out = val_logic(is_series_type(a[0].type) && a[0].index == 0); }

// Non-series values count as being at their tail.
NATIVE(n_tail_q) { *out = val_logic(!is_series_type(a[0].type) || a[0].index >= nav_len(a[0])); }

// Measures the whole storage, not from the index, so a series moved to its tail is still not
// empty; of the other values only none! is empty.
NATIVE(n_empty_q) {
    const Value& v = a[0];
    if (is_series_type(v.type)) *out = val_logic(nav_len(v) == 0);
    else *out = val_logic(v.type == T_NONE);
}

// Counts from the index, as length? does for blocks and strings; false for any other argument
// shape.
static bool quick_length(Value* out, const Value* a, int n) {
    if (n != 1 || !(a[0].type == T_BLOCK || a[0].type == T_STRING)) return false;
    *out = val_int((int64_t)a[0].ser->len - a[0].index);
    return true;
}

// Series count from their index, tuples their bytes, objects every frame entry (self included,
// which the reflection blocks skip), functions 2, images every pixel whatever the index, anything
// else 1.
NATIVE(n_length_q) {
    const Value& v = a[0];
    int64_t n = 1;
    switch (v.type) {
    case T_STRING: case T_BINARY: case T_BLOCK: case T_PAREN: n = (int64_t)v.ser->len - v.index; break;
    case T_TUPLE: n = v.count; break;
    case T_OBJECT: n = v.obj->count; break;
    case T_FUNCTION: case T_NATIVE: case T_OP: n = 2; break;
    case T_IMAGE: n = pixel_count(v); break;
    default: break;
    }
    *out = val_int(n);
}

// ---- components of scalars and records ----------------------------------------------

// Component n (0-based) of a time! or date!, shared by the ordinals and pick.
static Value clock_component(const Value& v, int64_t n) {
    // Hours are not wrapped at 24, and seconds carry the nanoseconds. Example: 90125.5 seconds
    // gives 25, 2 and 5.5.
    if (v.type == T_TIME) {
        int64_t s = v.time.secs;
        if (n == 0) return val_int(s / 3600);
        if (n == 1) return val_int((s % 3600) / 60);
        if (n == 2) return val_dec((double)(s % 60) + v.time.nanos / 1e9);
        return val_none();
    }
    int64_t y;
    int m, d;
    // Any value that is not time! is read as a date: its day number converted to year, month and
    // day.
    civil_from_days(v.date.day, &y, &m, &d);
    if (n == 0) return val_int(y);
    if (n == 1) return val_int(m);
    if (n == 2) return val_int(d);
    return val_none();
}

// 0-based; each byte answers as an integer!, and positions outside the tuple give none!.
static Value tuple_component(const Value& v, int64_t n) {
    return n >= 0 && n < v.count ? val_int(v.bytes[n]) : val_none();
}

static Value pair_component(const Value& v, int64_t n) {
    return n == 0 ? val_int(v.pair.x) : n == 1 ? val_int(v.pair.y) : val_none();
}

// Reflection blocks of an object: its words, its values, or set-word/value pairs.
static Value object_reflect(const Value& v, int n) {
    Frame* f = v.obj;
    // n 0: self as a word, then the other words; n 1: the object itself in self's place, then the
    // values; n 2: set-word/value pairs without self, hence twice the room.
    Value blk = val_block(f->count * (n == 2 ? 2 : 1) + 1);
    Series* s = blk.ser;
    if (n == 0) ser_append_value(s, val_word_sym(T_WORD, sym_intern("self"), f));
    if (n == 1) ser_append_value(s, v);
    for (int i = 0; i < f->count; i++) {
        // The frame's own self entry is left out of each block; n 0 and n 1 have already put their
        // own self entry first.
        if (strcmp(f->names[i]->text, "self") == 0) continue;
        if (n != 1) ser_append_value(s, val_word_sym(n == 0 ? T_WORD : T_SET_WORD, f->names[i], f));
        if (n != 0) ser_append_value(s, f->values[i]);
    }
    return blk;
}

// Used by first through tenth with n 0-9. Parens answer only first; objects answer first to third
// as reflection; functions give spec for first and third and body for second; natives, ops and
// routines answer themselves for first; other values answer themselves for first and none!
// otherwise.
static Value ordinal(const Value& v, int n) {
    switch (v.type) {
    case T_STRING: case T_BINARY: case T_BLOCK: case T_IMAGE: return elem_rel(v, n);
    case T_PAREN: return n == 0 ? elem_rel(v, 0) : val_none();
    case T_TUPLE: return tuple_component(v, n);
    case T_PAIR: return pair_component(v, n);
    case T_TIME: case T_DATE: return clock_component(v, n);
    case T_OBJECT: return n <= 2 ? object_reflect(v, n) : val_none();
    case T_FUNCTION: return n == 1 ? v.fn->body : n == 0 || n == 2 ? v.fn->spec : val_none();
    case T_NATIVE: case T_OP: case T_ROUTINE:
        return n == 0 ? v : n == 1 ? v.fn->body : n == 2 ? v.fn->spec : val_none();
    default: return n == 0 ? v : val_none();
    }
}

template <int N>
static void n_ordinal(Value* out, Value* a, int) {
    const Value& v = a[0];
    // Only first raises past-end on a plain series at its tail; second and later answer none!
    // there.
    if (N == 0 && is_plain_series(v.type) && v.index == v.ser->len) raise_error("past-end");
    // first of an object goes to vm.port_hook first, so a listening network port accepts a
    // connection; when the hook answers false the object falls through to reflection.
    if (N == 0 && v.type == T_OBJECT && vm.port_hook && vm.port_hook(PORT_FIRST, v, v, out)) return;
    *out = ordinal(v, N);
}

// Reads the final element of the whole storage, provided the index is before the tail; a tuple
// gives its last byte.
NATIVE(n_last) {
    const Value& v = a[0];
    if (is_plain_series(v.type)) {
        if (v.index < v.ser->len) *out = elem_at(v, v.ser->len - 1);
    } else if (v.type == T_TUPLE && v.count >= 1) {
        *out = val_int(v.bytes[v.count - 1]);
    }
}

// ---- pick and poke --------------------------------------------------------------------

static Value pick(const Value& v, const Value& index) {
    // Positions count 1-based from the index, except images, whose pixels count from the first one
    // whatever the index.
    switch (v.type) {
    case T_STRING: case T_BINARY: case T_BLOCK: case T_PAREN: {
        int64_t k = pick_arg(index, true);
        return k >= 1 && k <= (int64_t)v.ser->len - v.index ? elem_at(v, v.index + k - 1) : val_none();
    }
    case T_TUPLE: return tuple_component(v, pick_arg(index, true) - 1);
    case T_PAIR: return pair_component(v, pick_arg(index, true) - 1);
    case T_TIME: case T_DATE: {
        int64_t k = pick_arg(index, true);
        return k >= 1 && k <= 3 ? clock_component(v, k - 1) : val_none();
    }
    // Objects pick by word, answering the field's value or none!.
    case T_OBJECT:
        if (index.type == T_WORD)
            if (Value* f = frm_find(v.obj, index.word.sym)) return *f;
        return val_none();
    case T_IMAGE: {
        int64_t k = pick_arg(index, true);
        return k >= 1 && k <= pixel_count(v) ? pixel_at(v, k - 1) : val_none();
    }
    default: return val_none();
    }
}

// The same answer as pick's block case for an integer position, reached without the general path.
static bool quick_pick(Value* out, const Value* a, int n) {
    if (n != 2 || a[0].type != T_BLOCK || a[1].type != T_INTEGER) return false;
    int64_t k = a[1].i;
    *out = k >= 1 && k <= (int64_t)a[0].ser->len - a[0].index ? *ser_at(a[0].ser, a[0].index + k - 1) : val_none();
    return true;
}

NATIVE(n_pick) {
    if (!quick_pick(out, a, argc)) *out = pick(a[0], a[1]);
}

// A tuple sets R, G, B (missing ones 0) and alpha from a fourth byte or 0; an integer sets a gray,
// e.g. 200 gives 200.200.200 with alpha 0. Other data writes nothing.
static bool poke_pixel(const Value& img, int64_t k, const Value& data) {
    if (k < 1 || k > pixel_count(img)) return false;
    uint8_t* p = img.img->pixels + (k - 1) * 4;
    if (data.type == T_TUPLE) {
        for (int c = 0; c < 3; c++) p[c] = c < data.count ? data.bytes[c] : 0;
        p[3] = data.count >= 4 ? data.bytes[3] : 0;
        return true;
    }
    if (data.type == T_INTEGER) {
        p[0] = p[1] = p[2] = (uint8_t)data.i;
        p[3] = 0;
        return true;
    }
    return false;
}

// Overwrites one element; answers whether something was written.
static bool poke(const Value& v, const Value& index, const Value& data) {
    switch (v.type) {
    case T_BLOCK: case T_PAREN: {
        int64_t k = pick_arg(index, true);
        if (k < 1 || k > (int64_t)v.ser->len - v.index) return false;
        ser_touch(v.ser);
        *ser_at(v.ser, v.index + k - 1) = data;
        return true;
    }
    case T_STRING: {
        // Here logic true is 1 but false is 0, which the range check refuses.
        int64_t k = pick_arg(index, false);
        if (k < 1 || k > (int64_t)v.ser->len - v.index) return false;
        // Only chars and integers are written, each as its low byte.
        if (data.type != T_CHAR && data.type != T_INTEGER) return false;
        ser_bytes(v.ser)[v.index + k - 1] = (uint8_t)data.i;
        return true;
    }
    case T_IMAGE: return poke_pixel(v, pick_arg(index, true), data);
    default: return false;
    }
}

// A block and an integer position: poke's first case without an argument vector.
static bool quick_poke(Value* out, const Value* a, int n) {
    // Out-of-range positions answer none! but still return true, so the fast path reports the miss
    // itself.
    if (n != 3 || a[0].type != T_BLOCK || a[1].type != T_INTEGER) return false;
    Series* s = a[0].ser;
    int64_t k = a[1].i;
    if (k < 1 || k > (int64_t)s->len - a[0].index) {
        *out = val_none();
        return true;
    }
    ser_touch(s);
    *ser_at(s, a[0].index + k - 1) = a[2];
    *out = a[2];
    return true;
}

// Binaries, tuples, pairs, times and dates are not written: poke answers what pick finds at the
// position. For other types the data is answered only when poke wrote it.
NATIVE(n_poke) {
    const Value& v = a[0];
    switch (v.type) {
    case T_BINARY: case T_TUPLE: case T_PAIR: case T_TIME: case T_DATE: *out = pick(v, a[1]); return;
    default: if (poke(v, a[1], a[2])) *out = a[2];
    }
}

// Each entry pairs a name with its native and, where present, a quick_* fast path taking out, the
// arguments and their count.
extern const NativeImpl lib_series[] = {
    {"head", n_head, quick_end<false>, kDataOnly}, {"tail", n_tail, quick_end<true>, kDataOnly},
    {"next", n_next, nullptr, kDataOnly}, {"back", n_back, nullptr, kDataOnly},
    {"skip", n_skip, nullptr, kDataOnly}, {"at", n_at, nullptr, kDataOnly},
    {"index?", n_index_q, nullptr, kDataOnly}, {"head?", n_head_q, nullptr, kDataOnly},
    {"tail?", n_tail_q, nullptr, kDataOnly}, {"empty?", n_empty_q, nullptr, kDataOnly},
    {"length?", n_length_q, quick_length, kDataOnly},
    {"first", n_ordinal<0>, nullptr, kDataOnly}, {"second", n_ordinal<1>, nullptr, kDataOnly},
    {"third", n_ordinal<2>, nullptr, kDataOnly}, {"fourth", n_ordinal<3>, nullptr, kDataOnly},
    {"fifth", n_ordinal<4>, nullptr, kDataOnly}, {"sixth", n_ordinal<5>, nullptr, kDataOnly},
    {"seventh", n_ordinal<6>, nullptr, kDataOnly}, {"eighth", n_ordinal<7>, nullptr, kDataOnly},
    {"ninth", n_ordinal<8>, nullptr, kDataOnly}, {"tenth", n_ordinal<9>, nullptr, kDataOnly},
    {"last", n_last, nullptr, kDataOnly}, {"pick", n_pick, quick_pick, kDataOnly},
    {"poke", n_poke, quick_poke, kDataOnly},
    {nullptr, nullptr}};
