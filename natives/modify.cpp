// Series modification: insert, append, change, remove, clear, copy, remove-each.
#include <cmath>
#include "codec/mold.h"
#include "core/frame.h"
#include "core/raise.h"
#include "core/gc.h"
#include "core/series.h"
#include "core/symbol.h"
#include "eval/eval.h"
#include "loopvar.h"
#include "modify.h"
#include "registry.h"

static constexpr int64_t kMaxElems = INT32_MAX - 1;

static int64_t clamp64(int64_t x, int64_t lo, int64_t hi) { return x < lo ? lo : x > hi ? hi : x; }

// ---- refinements and counts -------------------------------------------------------

// The argument slot after a set refinement of the running native, or null.
static const Value* ref_arg(const Value* a, const char* name) {
    int i = fn_ref_slot(vm.running_native, name);
    return i >= 0 && truthy(a[i]) ? &a[i + 1] : nullptr;
}

static int64_t dup_count(const Value* a) {
    const Value* c = ref_arg(a, "dup");
    return c && c->type == T_INTEGER ? (c->i > 0 ? c->i : 0) : 1;
}

// How many elements a /part range covers, seen from `target`.
static int64_t part_count(const Value& range, const Value& target) {
    switch (range.type) {
    case T_INTEGER: return range.i > 0 ? range.i : 0;
    case T_DECIMAL: return std::isfinite(range.d) && range.d > 0 ? (int64_t)fmin(range.d, 9e18) : 0;
    default: break;
    }
    if (!is_series_backed(range.type)) return 0;
    int64_t n = is_series_backed(target.type) && range.ser == target.ser
                    ? (int64_t)range.index - target.index
                    : (int64_t)range.ser->len - range.index;
    return n > 0 ? n : 0;
}

static int64_t part_or(const Value* a, const Value& target, int64_t otherwise) {
    const Value* r = ref_arg(a, "part");
    return r ? part_count(*r, target) : otherwise;
}

static int64_t sat_mul(int64_t x, int64_t y) { return y != 0 && x > INT64_MAX / y ? INT64_MAX : x * y; }

// ---- storage ------------------------------------------------------------------------

// Writes `dup` copies of n elements at pos (clamped) and answers the position past them.
// `src` must not point into `s`.
static int64_t splice_in_gap(Series* s, int64_t pos, const void* src, int64_t n, int64_t dup) {
    if (n <= 0 || dup <= 0) return clamp64(pos, 0, s->len);
    if (dup > kMaxElems / n) raise_no_memory();
    int64_t total = n * dup;
    pos = ser_open_gap(s, pos, total);
    size_t es = (size_t)elem_size(s->kind);
    char* d = static_cast<char*>(s->data) + pos * es;
    memcpy(d, src, (size_t)n * es);
    for (int64_t done = n; done < total; done *= 2)  // doubling copies
        memcpy(d + done * es, d, (size_t)(done < total - done ? done : total - done) * es);
    return pos + total;
}

// As splice_in_gap. Inserting once at the tail is appending: the common case (the boot
// block's append), spared the gap.
static Q_HOT int64_t splice_in(Series* s, int64_t pos, const void* src, int64_t n, int64_t dup) {
    if (dup != 1 || n <= 0 || pos < s->len) return splice_in_gap(s, pos, src, n, dup);
    if (s->kind == SK_VALUES && n > 1) return splice_in_gap(s, pos, src, n, dup);
    if (s->kind == SK_VALUES) ser_append_value(s, *static_cast<const Value*>(src));
    else if (n == 1) ser_append_byte(s, *static_cast<const uint8_t*>(src));
    else ser_append_bytes(s, src, n);
    return s->len;
}

// Removes up to `n` elements at pos, then splices in as splice_in does.
static int64_t splice(Series* s, int64_t pos, int64_t n, const void* src, int64_t count, int64_t dup) {
    pos = clamp64(pos, 0, s->len);
    ser_remove(s, pos, n < s->len - pos ? n : s->len - pos);
    return splice_in(s, pos, src, count, dup);
}

// A run of values to place: a block's elements or one value, detached from the target.
struct ValueRun {
    const Value* p = nullptr;
    int64_t n = 0;
    Value one;
    Series* owned = nullptr;
    ~ValueRun() {
        if (owned) ser_release(owned);
    }
};

// Whether v goes in as one value rather than as its elements.
static bool one_value(const Value& v, bool spread) { return !spread || v.type != T_BLOCK; }

static Q_HOT void value_run(ValueRun& r, const Value& v, const Series* target, bool spread) {
    if (one_value(v, spread)) {
        r.one = v;
        r.p = &r.one;
        r.n = 1;
    } else if (v.ser == target) {
        r.owned = ser_copy_range(v.ser, val_pos(v), val_len(v));
        r.p = ser_values(r.owned);
        r.n = r.owned->len;
    } else {
        r.p = val_head(v);
        r.n = val_len(v);
    }
}

// Scratch text for formed values; one spare is kept between calls.
struct Scratch {
    Series* s;
    Scratch() : s(take()) {}
    ~Scratch() {
        if (!spare() && s->cap <= 65536) spare() = s;
        else ser_release(s);
    }
    static Series*& spare() {
        static Series* keep = nullptr;
        static bool rooted = (gc_root_pointer(reinterpret_cast<void* const*>(&keep)), true);
        (void)rooted;
        return keep;
    }
    static Series* take() {
        Series* s = spare();
        spare() = nullptr;
        if (!s) s = ser_new(SK_TEXT, 256);
        ser_set_len(s, 0);
        return s;
    }
};

struct Bytes {
    const uint8_t* p;
    int64_t n;
};

static Bytes scratch_bytes(Series* buf) { return {ser_bytes(buf), buf->len}; }

// Bytes from the index of a text or binary value, copied aside when they live in `target`.
static Bytes own_bytes(const Value& v, const Series* target, Series* buf) {
    if (v.ser != target) return {val_bytes(v), val_len(v)};
    ser_append_bytes(buf, val_bytes(v), val_len(v));
    return scratch_bytes(buf);
}

// Text a value gives a text target. With `concat`, a block gives its elements'
// formed texts without separators (insert, change); otherwise its formed text.
static Bytes text_of(const Value& v, const Series* target, Series* buf, bool concat) {
    if (v.type == T_STRING) return own_bytes(v, target, buf);
    if (v.type == T_CHAR) {
        ser_append_byte(buf, (uint8_t)v.i);
    } else if (concat && v.type == T_BLOCK) {
        for (int64_t i = val_pos(v); i < v.ser->len; i++) mold_into(buf, *ser_at(v.ser, i), false);
    } else {
        mold_into(buf, v, false);
    }
    return scratch_bytes(buf);
}

// Bytes a value gives a binary target.
static Bytes bytes_of(const Value& v, const Series* target, Series* buf) {
    switch (v.type) {
    case T_BINARY: case T_STRING: case T_FILE: case T_URL: case T_EMAIL: case T_TAG:
        return own_bytes(v, target, buf);
    case T_CHAR: ser_append_byte(buf, (uint8_t)v.i); return scratch_bytes(buf);
    default: mold_into(buf, v, false); return scratch_bytes(buf);
    }
}

static bool is_text_target(int t) { return t == T_STRING || t == T_FILE || t == T_URL || t == T_EMAIL; }

static Value at_index(const Value& v, int64_t index) { return val_with_index(v, index); }

// ---- insert, append, change ------------------------------------------------------------

// No refinement of the running native was used (the common call, spared the lookups).
static bool plain_call(const Value* a, int count) {
    for (int i = vm.running_native ? vm.running_native->nargs : count; i < count; i++)
        if (a[i].type != T_NONE) return false;
    return true;
}

// Places v at t's index as insert does: a block's elements one by one when `spread`, `dup`
// times; answers the position past them (a binary target answers itself). Other targets
// are left alone (ports are the sound code's, through n_insert).
static Q_HOT Value insert_into(const Value& t, const Value& v, bool spread, int64_t dup) {
    if (t.type == T_BLOCK || t.type == T_PAREN) {
        if (dup == 1 && t.index >= t.ser->len && one_value(v, spread)) {  // one value at the tail
            ser_append_value(t.ser, v);
            return at_index(t, t.ser->len);
        }
        ValueRun run;
        value_run(run, v, t.ser, spread);
        return at_index(t, splice_in(t.ser, t.index, run.p, run.n, dup));
    }
    if (is_text_target(t.type)) {
        if (v.type == T_CHAR || (v.type == T_STRING && v.ser != t.ser)) {  // no scratch text needed
            uint8_t c = (uint8_t)v.i;
            Bytes b = v.type == T_CHAR ? Bytes{&c, 1} : Bytes{val_bytes(v), val_len(v)};
            return at_index(t, splice_in(t.ser, t.index, b.p, b.n, dup));
        }
        Scratch buf;
        Bytes b = text_of(v, t.ser, buf.s, true);
        return at_index(t, splice_in(t.ser, t.index, b.p, b.n, dup));
    }
    if (t.type == T_BINARY) {
        Scratch buf;
        Bytes b = bytes_of(v, t.ser, buf.s);
        splice_in(t.ser, t.index, b.p, b.n, dup);
    }
    return t;
}

Value insert_value(const Value& t, const Value& v, bool only) {
    return insert_into(t, v, !only, 1);
}

// Out of line, so that the quick answer's own cases need no stack frame.
static __attribute__((noinline)) bool insert_one(Value* out, const Value* a) {
    *out = insert_into(a[0], a[1], true, 1);
    return true;
}

// One value into a block or string, no refinement: insert_into without an argument vector.
// At the tail with room for it (the usual append), a value into a block, or a character or
// a short text into a text, is placed here as insert_into would place it.
static bool quick_insert(Value* out, const Value* a, int n) {
    const Value& t = a[0];
    if (n != 2) return false;
    if (t.type == T_BLOCK) {
        Series* s = t.ser;
        if (t.index >= s->len && s->len < s->cap && a[1].type != T_BLOCK) {
            ser_touch(s);
            ser_values(s)[s->len++] = a[1];
            *out = t;
            out->index = s->len;
            return true;
        }
    } else if (t.type == T_STRING) {
        // a character or a short text at the tail of a text with room for it
        Series* s = t.ser;
        const Value& v = a[1];
        int64_t len = v.type == T_CHAR ? 1 : v.type == T_STRING && v.ser != s ? val_len(v) : 0;
        if (t.index >= s->len && len > 0 && len <= 16 && s->len + len <= s->cap && s->kind == SK_TEXT) {
            uint8_t* d = ser_bytes(s) + s->len;
            if (v.type == T_CHAR) {
                d[0] = (uint8_t)v.i;
            } else {
                const uint8_t* p = val_bytes(v);
                for (int64_t i = 0; i < len; i++) {
                    d[i] = p[i];
                    asm("");  // a few bytes: no library call
                }
            }
            d[len] = 0;
            s->len += (int32_t)len;
            *out = t;
            out->index = s->len;
            return true;
        }
    } else {
        return false;
    }
    return insert_one(out, a);
}

NATIVE(n_insert) {
    if (a[0].type == T_OBJECT && vm.port_hook && vm.port_hook(PORT_INSERT, a[0], a[1], out)) return;
    bool plain = plain_call(a, argc);
    *out = insert_into(a[0], a[1], plain || !fn_ref_used(a, "only"), plain ? 1 : dup_count(a));
}

NATIVE(n_append) {
    const Value& t = a[0];
    *out = t;
    Series* s = t.ser;
    if (t.type == T_BLOCK) {
        ValueRun run;
        value_run(run, a[1], s, true);
        splice_in(s, s->len, run.p, run.n, 1);
    } else if (is_text_target(t.type) || t.type == T_BINARY) {
        Scratch buf;
        Bytes b = t.type == T_BINARY ? bytes_of(a[1], s, buf.s) : text_of(a[1], s, buf.s, false);
        splice_in(s, s->len, b.p, b.n, 1);
    }
}

NATIVE(n_change) {
    const Value& t = a[0];
    *out = t;
    int64_t n = part_or(a, t, 1);
    if (t.type == T_BLOCK || t.type == T_PAREN) {
        int64_t dup = dup_count(a);
        if (dup == 0) return;
        ValueRun run;
        value_run(run, a[1], t.ser, !fn_ref_used(a, "only"));
        // Each repetition drops the next n original elements, so the drops form one run.
        *out = at_index(t, splice(t.ser, t.index, sat_mul(n, dup), run.p, run.n, dup));
    } else if (t.type == T_STRING) {
        Scratch buf;
        Bytes b = text_of(a[1], t.ser, buf.s, true);
        *out = at_index(t, splice(t.ser, t.index, n, b.p, b.n, 1));
    }
}

// ---- remove, clear ----------------------------------------------------------------------

static bool is_removable(int t) { return t == T_STRING || t == T_BINARY || t == T_BLOCK; }

NATIVE(n_remove) {
    const Value& t = a[0];
    *out = t;
    if (!is_removable(t.type) || t.index >= t.ser->len) return;
    ser_remove(t.ser, t.index, clamp64(part_or(a, t, 1), 0, t.ser->len - t.index));
}

NATIVE(n_clear) {
    const Value& t = a[0];
    *out = t;
    if (is_removable(t.type) && t.index < t.ser->len) ser_set_len(t.ser, t.index < 0 ? 0 : t.index);
}

// ---- copy ---------------------------------------------------------------------------------

static Value copy_object(const Value& v) {
    Frame* src = v.obj;
    Frame* f = frm_new(src->parent, src->count);
    for (int i = 0; i < src->count; i++) frm_add(f, src->names[i], src->values[i]);
    Value r = val_object(f);
    // The copy's self names the copy, so its methods do not act on the original.
    for (int i = 0; i < f->count; i++)
        if (strcmp(f->names[i]->text, "self") == 0 && f->values[i].type == T_OBJECT && f->values[i].obj == src)
            f->values[i] = r;
    return r;
}

static Value copy_series(const Value& v, int64_t n) {
    return val_series(v.type, ser_copy_range(v.ser, val_pos(v), n));
}

static bool is_copied_series(int t) { return t == T_STRING || t == T_BINARY || t == T_BLOCK || t == T_PAREN; }

// One level of copying for the elements of a fresh block.
static void copy_elements(Series* s) {
    for (int32_t i = 0; i < s->len; i++) {
        Value* e = ser_at(s, i);
        if (is_copied_series(e->type)) *e = copy_series(*e, INT64_MAX);
        else if (e->type == T_OBJECT) *e = copy_object(*e);
    }
}

NATIVE(n_copy) {
    const Value& v = a[0];
    if (v.type == T_OBJECT) {
        const Value* part = ref_arg(a, "part");
        if (!(vm.port_hook && vm.port_hook(PORT_COPY, v, part ? *part : val_none(), out))) *out = copy_object(v);
        return;
    }
    if (!is_copied_series(v.type)) { *out = v; return; }
    *out = copy_series(v, part_or(a, v, INT64_MAX));
    if ((v.type == T_BLOCK || v.type == T_PAREN) && fn_ref_used(a, "deep")) copy_elements(out->ser);
}

// ---- remove-each ----------------------------------------------------------------------------

// Kept elements are moved down over dropped ones as the walk goes; the hole
// between the write and read positions is closed once, on every exit.
struct Compactor {
    Series* s;
    int64_t w, r;
    ~Compactor() {
        if (r > w && w < s->len) ser_remove(s, w, (r < s->len ? r : s->len) - w);
    }
};

NATIVE(n_remove_each) {
    const Value& word = a[0];
    const Value& data = a[1];
    const Value& body = a[2];
    *out = data;
    if (data.type != T_BLOCK || !is_word_type(word.type) || (body.type != T_BLOCK && body.type != T_PAREN)) return;
    Series* s = data.ser;
    Compactor c{s, val_pos(data), val_pos(data)};
    while (c.r < s->len) {
        *loop_var(word) = *ser_at(s, c.r);
        Value res = ev_block(body.ser, vm.current);
        if (vm.unwind) {
            if (vm.unwind == 1) vm.unwind = 0;
            break;
        }
        if (c.r >= s->len) break;
        if (!truthy(res)) {
            if (c.w != c.r) {
                ser_touch(s);
                *ser_at(s, c.w) = *ser_at(s, c.r);
            }
            c.w++;
        }
        c.r++;
    }
}

extern const NativeImpl lib_modify[] = {
    {"insert", n_insert, quick_insert, kDataOnly}, {"append", n_append, nullptr, kDataOnly},
    {"change", n_change, nullptr, kDataOnly}, {"remove", n_remove, nullptr, kDataOnly},
    {"clear", n_clear, nullptr, kDataOnly},   {"copy", n_copy},     {"remove-each", n_remove_each}, {nullptr, nullptr}};
