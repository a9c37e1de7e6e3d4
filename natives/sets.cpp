// Bitsets and the set natives over bitsets and blocks.
#include "sets.h"
#include <algorithm>
#include <cstring>
#include "core/series.h"
#include "core/symbol.h"
#include "registry.h"
#include "search.h"

Value bitset_new() {
    // The bitset is a zeroed binary of kBitsetBytes retyped, so it uses the same byte storage as a
    // binary.
    static const uint8_t zeros[kBitsetBytes] = {};
    Value v = val_binary(zeros, kBitsetBytes);
    v.type = T_BITSET;
    return v;
}

void bitset_read(const Value& v, uint8_t bits[kBitsetBytes]) {
    // Bytes past a short bitset, or every byte when there is no series, read as clear. A longer
    // series is cut at kBitsetBytes.
    memset(bits, 0, kBitsetBytes);
    if (v.ser) memcpy(bits, ser_bytes(v.ser), (size_t)std::min<int32_t>(v.ser->len, kBitsetBytes));
}

static Value bitset_of(const uint8_t bits[kBitsetBytes]) {
    Value v = bitset_new();
    memcpy(ser_bytes(v.ser), bits, kBitsetBytes);
    return v;
}

static bool is_dash(const Value& v) { return v.type == T_WORD && strcmp(v.word.sym->text, "-") == 0; }

void bitset_add_block(uint8_t bits[kBitsetBytes], const Value& blk) {
    Series* s = blk.ser;
    // The block is read from its series head, not its index.
    for (int32_t i = 0; i < s->len; i++) {
        const Value& e = *ser_at(s, i);
        switch (e.type) {
        case T_CHAR: bits_set(bits, (uint8_t)e.i); break;
        case T_STRING:
            for (int64_t k = 0; k < val_len(e); k++)
                if (val_bytes(e)[k] < 128) bits_set(bits, val_bytes(e)[k]);
            break;
        case T_BINARY:
            for (int32_t k = 0; k < e.ser->len; k++) bits_set(bits, ser_bytes(e.ser)[k]);
            break;
        case T_BITSET: {
            uint8_t other[kBitsetBytes];
            bitset_read(e, other);
            for (int k = 0; k < kBitsetBytes; k++) bits[k] |= other[k];
            break;
        }
        case T_WORD:
            // "word - word" sets the inclusive range between the first bytes of the two spellings,
            // e.g. [a - z]. i skips the dash and the upper word. A lone word is ignored, and lo >
            // hi sets nothing.
            if (i + 2 < s->len && is_dash(*ser_at(s, i + 1)) && ser_at(s, i + 2)->type == T_WORD) {
                unsigned lo = (uint8_t)e.word.sym->text[0], hi = (uint8_t)ser_at(s, i + 2)->word.sym->text[0];
                // An unsigned counter lets hi be 255 without the loop wrapping.
                for (unsigned c = lo; c <= hi; c++) bits_set(bits, (uint8_t)c);
                i += 2;
            }
            break;
        default: break;
        }
    }
}

Value bitset_complement(const Value& v) {
    uint8_t bits[kBitsetBytes];
    bitset_read(v, bits);
    for (uint8_t& b : bits) b = (uint8_t)~b;
    return bitset_of(bits);
}

// A string sets every character from its index, as make bitset! does.
NATIVE(n_charset) {
    uint8_t bits[kBitsetBytes] = {};
    const Value& chars = a[0];
    if (chars.type == T_BLOCK) bitset_add_block(bits, chars);
    // Unlike strings inside a block, a plain string sets bytes of 128 and above too.
    if (chars.type == T_STRING)
        for (int64_t k = 0; k < val_len(chars); k++) bits_set(bits, val_bytes(chars)[k]);
    *out = bitset_of(bits);
}

enum SetOp { OP_UNION, OP_INTERSECT, OP_DIFFERENCE, OP_EXCLUDE };

static uint8_t bits_combine(SetOp op, uint8_t x, uint8_t y) {
    switch (op) {
    case OP_UNION: return x | y;
    case OP_INTERSECT: return x & y;
    // Difference is symmetric (xor); exclude keeps only the bits of x that are absent from y.
    case OP_DIFFERENCE: return x ^ y;
    default: return x & (uint8_t)~y;
    }
}

static MatchSet index_of(Series* s) {
    MatchSet m;
    // fold makes membership case-blind for chars and strings, and lets datatypes match.
    m.fold = true;
    for (int32_t i = 0; i < s->len; i++) mset_add(m, *ser_at(s, i));
    return m;
}

// Appends the elements of src that are (or are not) members of other; with seen, each
// only when the result does not hold an equal value yet.
static void take(Series* res, Series* src, const MatchSet* other, bool want_member, MatchSet* seen) {
    for (int32_t i = 0; i < src->len; i++) {
        Value e = *ser_at(src, i);
        // A membership test that disagrees with want_member skips the element.
        if (other && mset_has(*other, e) != want_member) continue;
        if (seen) {
            if (mset_has(*seen, e)) continue;
            mset_add(*seen, e);
        }
        ser_append_value(res, e);
    }
}

static Value block_set_op(SetOp op, Series* s1, Series* s2) {
    Value res = val_block();
    MatchSet seen;
    seen.fold = true;
    switch (op) {
    case OP_UNION:
        // Union and difference share seen, so the result never repeats an equal value, even one
        // that is repeated within a single input.
        take(res.ser, s1, nullptr, false, &seen);
        take(res.ser, s2, nullptr, false, &seen);
        break;
    case OP_DIFFERENCE: {
        MatchSet in1 = index_of(s1), in2 = index_of(s2);
        take(res.ser, s1, &in2, false, &seen);
        take(res.ser, s2, &in1, false, &seen);
        break;
    }
    default: {
        MatchSet in2 = index_of(s2);
        // Intersect and exclude pass no seen, so repeats in s1 survive. Example: intersect [1 1 2]
        // [1] gives [1 1].
        take(res.ser, s1, &in2, op == OP_INTERSECT, nullptr);
    }
    }
    return res;
}

static void set_native(Value* out, const Value* a, SetOp op) {
    const Value &x = a[0], &y = a[1];
    *out = x;
    if (x.type == T_BITSET && y.type == T_BITSET) {
        uint8_t p[kBitsetBytes], q[kBitsetBytes];
        bitset_read(x, p);
        bitset_read(y, q);
        for (int k = 0; k < kBitsetBytes; k++) p[k] = bits_combine(op, p[k], q[k]);
        *out = bitset_of(p);
    } else if (x.type == T_BLOCK && y.type == T_BLOCK) {
        *out = block_set_op(op, x.ser, y.ser);
    }
}

NATIVE(n_union) { set_native(out, a, OP_UNION); }
NATIVE(n_intersect) { set_native(out, a, OP_INTERSECT); }
NATIVE(n_difference) { set_native(out, a, OP_DIFFERENCE); }
NATIVE(n_exclude) { set_native(out, a, OP_EXCLUDE); }

// The null row ends the table.
extern const NativeImpl lib_sets[] = {
    {"charset", n_charset}, {"union", n_union}, {"intersect", n_intersect},
    {"difference", n_difference}, {"exclude", n_exclude}, {nullptr, nullptr}};
