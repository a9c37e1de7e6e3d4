// Series search: find, select, unique and the replace native, and the matching rules
// the set natives share.
#include "search.h"
#include <algorithm>
#include <cstring>
#include "core/compare.h"
#include "core/frame.h"
#include "core/series.h"
#include "registry.h"

// ---- the value-match rule ----------------------------------------------------------

static bool text_equal_fold(const uint8_t* p, const uint8_t* q, int64_t n) {
    // Both buffers must hold n bytes; only ASCII letters are folded, so bytes of 128 and above
    // compare exactly.
    for (int64_t i = 0; i < n; i++)
        if (lower_byte(p[i]) != lower_byte(q[i])) return false;
    return true;
}

// The datatype test comes before any case handling, so a looked-for datatype matches elements of
// that type in either mode. Example with case mode off: "ABC" against "abc" has the same type and
// length 3, and the bytes agree once folded, so the result is true.
bool value_match(const Value& e, const Value& v, bool case_mode) {
    if (v.type == T_DATATYPE) return e.type == v.i;
    if (!case_mode && e.type == v.type) {
        if (e.type == T_CHAR) return lower_byte((uint8_t)e.i) == lower_byte((uint8_t)v.i);
        if (e.type == T_STRING) {
            // The lengths are compared first, so the fold never reads past the shorter text.
            int64_t n = val_len(e);
            return n == val_len(v) && text_equal_fold(val_bytes(e), val_bytes(v), n);
        }
    }
    return equal_values(e, v, false);
}

// Example: s at index 2 and a range at index 5 of the same series gives 3, while a range at index
// 1 gives -1. Callers clamp the result themselves.
bool range_count(const Value& s, const Value& range, int64_t* n) {
    if (range.type == T_INTEGER) *n = range.i;
    else if (is_series_backed(range.type) && is_series_backed(s.type) && range.ser == s.ser)
        *n = (int64_t)range.index - s.index;
    else if (is_series_backed(range.type)) *n = (int64_t)range.ser->len - range.index;
    else return false;
    return true;
}

// ---- hashed membership ---------------------------------------------------------------

static uint64_t mix64(uint64_t x) {
    // This scrambles every input bit into the low bits, which matters because set slots are picked
    // by masking the low bits of the hash.
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdULL;
    x ^= x >> 33;
    x *= 0xc4ceb9fe1a85ec53ULL;
    return x ^ (x >> 33);
}

static uint64_t hash_bytes_folded(const uint8_t* p, int64_t n) {
    // The hash is FNV-1a over case-folded bytes, with the length mixed into the seed. Folding
    // keeps the hash consistent with the case-blind value-match rule; equality still decides every
    // hit.
    uint64_t h = 1469598103934665603ULL ^ (uint64_t)n;
    for (int64_t i = 0; i < n; i++) h = (h ^ lower_byte(p[i])) * 1099511628211ULL;
    return h;
}

// Equal values (loosely, or by the value-match rule outside case mode) hash alike:
// text folds case, integers hash as the decimal they equal, blocks by a few elements.
static uint64_t match_hash(const Value& v, bool shallow) {
    // The type sits in the top byte for the other cases, but numbers leave it out, so that 1 and
    // 1.0 land on the same hash.
    uint64_t t = (uint64_t)v.type << 56;
    switch (v.type) {
    case T_INTEGER: case T_DECIMAL: {
        double d = v.type == T_INTEGER ? (double)v.i : v.d;
        // -0.0 compares equal to 0, and this assignment stores +0.0, so both zeros give the same
        // bit pattern.
        if (d == 0) d = 0;  // -0.0 equals 0
        uint64_t bits;
        memcpy(&bits, &d, sizeof bits);
        return mix64(bits);
    }
    case T_CHAR: return mix64(t | lower_byte((uint8_t)v.i));
    case T_LOGIC: return mix64(t | (v.i != 0));
    case T_MONEY: case T_DATATYPE: return mix64(t ^ (uint64_t)v.i);
    case T_NONE: case T_UNSET: return mix64(t);
    case T_TUPLE: {
        uint64_t h = t | v.count;
        // At most the first 10 tuple bytes feed the hash.
        for (int i = 0; i < v.count && i < 10; i++) h = mix64(h ^ v.bytes[i]);
        return h;
    }
    case T_PAIR: return mix64(t ^ mix64((uint64_t)v.pair.x) ^ (uint64_t)v.pair.y);
    case T_TIME: return mix64(t ^ mix64((uint64_t)v.time.secs) ^ (uint64_t)v.time.nanos);
    case T_DATE:
        // Day and seconds are brought to one instant by subtracting the zone (counted in minutes,
        // times 60), so equal instants written in different zones hash alike.
        return mix64(t ^ ((uint64_t)v.date.day * 86400u + (uint64_t)v.date.secs -
                          (uint64_t)((int64_t)v.date.zone * 60)));
    case T_STRING: case T_BINARY: case T_FILE: case T_URL: case T_EMAIL: case T_ISSUE: case T_TAG:
        return mix64(t ^ hash_bytes_folded(val_bytes(v), val_len(v)));
    case T_BLOCK: case T_PAREN: {
        int64_t n = val_len(v);
        uint64_t h = mix64(t ^ (uint64_t)n);
        // Nested blocks inside a block contribute only their type and length, which keeps hashing
        // cost bounded.
        if (shallow) return h;
        const Value* p = val_head(v);
        // Only the first 4 elements are hashed. Blocks that differ only later collide, and
        // equality then separates them.
        for (int64_t i = 0; i < n && i < 4; i++) h = mix64(h ^ match_hash(p[i], true));
        return h;
    }
    case T_WORD: case T_SET_WORD: case T_GET_WORD: case T_LIT_WORD: case T_REFINEMENT:
        // Hashing the canon pointer makes words that share a canonical symbol collide.
        return mix64(t ^ (uint64_t)(uintptr_t)v.word.sym->canon);
    // Other types hash by identity, so only values holding the same pointer land in the same slot.
    default: return mix64(t ^ (uint64_t)(uintptr_t)v.ptr);
    }
}

static bool mset_match(const MatchSet& s, const Value& e, const Value& v) {
    return s.fold ? value_match(e, v, false) : equal_values(e, v, false);
}

// Linear probing needs a power-of-two slot count and at least one empty slot. mset_add keeps the
// load at most one half, so this loop ends.
static void mset_place(MatchSet& s, int32_t idx) {
    size_t mask = s.slots.size() - 1;
    size_t k = s.hashes[(size_t)idx] & mask;
    while (s.slots[k] >= 0) k = (k + 1) & mask;
    s.slots[k] = idx;
}

bool mset_has(const MatchSet& s, const Value& v) {
    // In fold mode a datatype probe matches any stored item of that type, which no hash lookup
    // could find. The per-type bitmask answers instead.
    if (s.fold && v.type == T_DATATYPE) return v.i >= 0 && v.i < 64 && (s.types >> v.i & 1);
    if (s.slots.empty()) return false;
    uint32_t h = (uint32_t)match_hash(v, false);
    size_t mask = s.slots.size() - 1;
    // Probing stops at the first empty slot. The stored 32-bit hash is checked before the costlier
    // match.
    for (size_t k = h & mask; s.slots[k] >= 0; k = (k + 1) & mask) {
        int32_t idx = s.slots[k];
        if (s.hashes[(size_t)idx] == h && mset_match(s, s.items[(size_t)idx], v)) return true;
    }
    return false;
}

// Duplicates are not rejected, so callers check mset_has first.
void mset_add(MatchSet& s, const Value& v) {
    s.types |= 1ULL << (v.type & 63);
    s.items.push_back(v);
    s.hashes.push_back((uint32_t)match_hash(v, false));
    // The table grows when the items exceed half the slots. It starts at 16 and doubles, and every
    // item is re-placed from its saved hash. Example: the 9th item gives 18 > 16, so 32 slots are
    // built and all 9 items are placed again.
    if (s.items.size() * 2 > s.slots.size()) {
        s.slots.assign(s.slots.empty() ? 16 : s.slots.size() * 2, -1);
        for (size_t i = 0; i < s.items.size(); i++) mset_place(s, (int32_t)i);
    } else {
        mset_place(s, (int32_t)(s.items.size() - 1));
    }
}

// ---- find ----------------------------------------------------------------------------

struct FindOpts {
    int64_t limit = 0;  // elements searched from the index
    bool case_mode = false, wild = false, match = false, tail = false, last = false, reverse = false;
    uint8_t star = '*', any1 = '?';
    bool has_any1 = true;
};

static FindOpts find_opts(const Value* a, const Value& s) {
    FindOpts o;
    // Without /part the search covers everything from the index to the end. A /part range is
    // clamped to [0, remaining], so a negative range searches nothing.
    o.limit = val_len(s);
    int64_t n;
    if (const Value* range = ref_arg(a, "part"); range && range_count(s, *range, &n))
        o.limit = std::clamp<int64_t>(n, 0, o.limit);
    o.case_mode = fn_ref_used(a, "case");
    o.match = fn_ref_used(a, "match");
    // /match anchors the search and also reports the position after the match.
    o.tail = o.match || fn_ref_used(a, "tail");
    o.last = fn_ref_used(a, "last");
    o.reverse = fn_ref_used(a, "reverse");
    o.wild = fn_ref_used(a, "any");
    // With a one-character /with string, only the multi-character wildcard is used. An empty or
    // non-string /with keeps both defaults.
    if (const Value* w = ref_arg(a, "with")) {
        o.wild = true;
        if (w->type == T_STRING && val_len(*w) > 0) {
            o.star = val_bytes(*w)[0];
            o.has_any1 = val_len(*w) > 1;
            if (o.has_any1) o.any1 = val_bytes(*w)[1];
        }
    }
    return o;
}

// First (or, last mode, the last) p in [0, count) passing test; -1 when none does.
template <class Test> static int64_t scan(int64_t count, bool last, Test test) {
    if (last) {
        for (int64_t p = count - 1; p >= 0; p--)
            if (test(p)) return p;
    } else {
        for (int64_t p = 0; p < count; p++)
            if (test(p)) return p;
    }
    return -1;
}

static int64_t candidates(int64_t room, const FindOpts& o) {
    // This is the count of start positions to try. A pattern longer than the searched span
    // (negative room) gives none, and /match tries only position 0.
    return room < 0 ? 0 : o.match ? std::min<int64_t>(room, 1) : room;
}

static bool block_match_at(const Value* at, const Value& v, int64_t n, bool case_mode) {
    // A block pattern must match n consecutive elements one by one. Any other value matches a
    // single element. The caller ensures that n elements exist.
    if (v.type != T_BLOCK) return value_match(*at, v, case_mode);
    const Value* pv = val_head(v);
    for (int64_t k = 0; k < n; k++)
        if (!value_match(at[k], pv[k], case_mode)) return false;
    return true;
}

static bool bytes_match_at(const uint8_t* at, const uint8_t* pat, int64_t n, bool case_mode) {
    return case_mode ? memcmp(at, pat, (size_t)n) == 0 : text_equal_fold(at, pat, n);
}

static bool bitset_bit(const Value& bits, uint8_t c) {
    // Bits beyond the bitset's stored bytes read as clear.
    return c / 8 < bits.ser->len && (ser_bytes(bits.ser)[c / 8] >> (c % 8) & 1);
}

// Which bytes a single-character search accepts.
struct ByteClass { bool hit[256]; };

static ByteClass class_of_bitset(const Value& bits) {
    ByteClass k;
    // Each byte's answer is computed once, so the scan that follows is a single table lookup per
    // character.
    for (int c = 0; c < 256; c++) k.hit[c] = bitset_bit(bits, (uint8_t)c);
    return k;
}

static ByteClass class_of_byte(uint8_t b, bool case_mode) {
    ByteClass k;
    for (int c = 0; c < 256; c++)
        k.hit[c] = case_mode ? c == b : lower_byte((uint8_t)c) == lower_byte(b);
    return k;
}

static ByteClass class_of_value(const Value& v, bool case_mode) {
    if (v.type == T_CHAR) return class_of_byte((uint8_t)v.i, case_mode);
    ByteClass k;
    // Each of the 256 characters is run once through value_match; a datatype value, for example,
    // accepts every char.
    for (int c = 0; c < 256; c++) k.hit[c] = value_match(val_char((uint8_t)c), v, case_mode);
    return k;
}

static int64_t found_at(int64_t base, int64_t p, int64_t n, const FindOpts& o) {
    // Example: base 2, hit p 3, length 2 gives 5, or 7 in tail mode.
    return p < 0 ? -1 : base + p + (o.tail ? n : 0);
}

static int64_t find_reverse(const Value& s, const Value& v, const FindOpts& o) {
    // The reverse search looks back from s's index toward the head and does not use the /part
    // limit. Its results are absolute, so the base is 0.
    int64_t pos = val_pos(s);
    if (s.type == T_BLOCK || s.type == T_PAREN) {
        int64_t n = v.type == T_BLOCK ? val_len(v) : 1;
        const Value* base = ser_values(s.ser);
        int64_t room = pos - n + 1;  // start positions pos-n .. 0, nearest first
        // Passing !o.last makes the default try the highest start first, the match nearest the
        // index, while /last takes the leftmost. Example: pos 5 and n 2 gives starts 0..3, tried
        // from 3 down.
        int64_t q = scan(room < 0 ? 0 : room, !o.last, [&](int64_t p) {
            return block_match_at(base + p, v, n, o.case_mode);
        });
        return found_at(0, q, n, o);
    }
    const uint8_t* text = ser_bytes(s.ser);
    if (v.type == T_STRING || v.type == T_BINARY) {
        int64_t n = val_len(v);
        const uint8_t* pat = val_bytes(v);
        int64_t room = pos - n + 1;
        int64_t q = scan(room < 0 ? 0 : room, !o.last, [&](int64_t p) {
            return bytes_match_at(text + p, pat, n, o.case_mode);
        });
        return found_at(0, q, n, o);
    }
    ByteClass k;
    if (v.type == T_BITSET) k = class_of_bitset(v);
    else if (v.type == T_CHAR || v.type == T_INTEGER) k = class_of_byte((uint8_t)v.i, o.case_mode);
    else return -1;
    int64_t q = scan(pos, !o.last, [&](int64_t p) { return k.hit[text[p]]; });
    return found_at(0, q, 1, o);
}

// Wildcard match of pat at text[0, n): the characters consumed, or -1.
static int64_t wild_match(const uint8_t* text, int64_t n, const uint8_t* pat, int64_t m, const FindOpts& o) {
    // On a mismatch the match backtracks to the latest star and lets it absorb one more character.
    // Example: "a*c" over "abxc": the star first takes "b", then "bx", then "c" matches and 4 is
    // returned.
    int64_t ti = 0, pi = 0, star_p = -1, star_t = 0;
    for (;;) {
        // Once the pattern is used up, the characters consumed so far are returned, so a trailing
        // star consumes nothing.
        if (pi == m) return ti;
        if (pat[pi] == o.star) {
            star_p = pi++;
            star_t = ti;
            continue;
        }
        // When the text is exhausted, only trailing stars can still match.
        if (ti == n) {
            while (pi < m && pat[pi] == o.star) pi++;
            return pi == m ? ti : -1;
        }
        bool same = (o.has_any1 && pat[pi] == o.any1) ||
                    (o.case_mode ? pat[pi] == text[ti] : lower_byte(pat[pi]) == lower_byte(text[ti]));
        if (same) {
            pi++;
            ti++;
        } else if (star_p >= 0) {
            ti = ++star_t;
            pi = star_p + 1;
        } else {
            return -1;
        }
    }
}

static int64_t find_text(const Value& s, const Value& v, const FindOpts& o) {
    int64_t pos = val_pos(s);
    const uint8_t* text = ser_bytes(s.ser) + pos;
    // A bitset is the only lookup done for binary series. Every other search below needs a string.
    if (v.type == T_BITSET) {
        ByteClass k = class_of_bitset(v);
        return found_at(pos, scan(candidates(o.limit, o), o.last, [&](int64_t p) { return k.hit[text[p]]; }), 1, o);
    }
    if (s.type != T_STRING) return -1;
    if (v.type == T_STRING && o.wild) {
        const uint8_t* pat = val_bytes(v);
        int64_t m = val_len(v), len = 0;
        // limit + 1 starts are allowed because a pattern such as "*" matches empty text at the
        // end. Each try sees only the text up to the limit. scan stops at the first hit, so len
        // belongs to that match.
        int64_t q = scan(candidates(o.limit + 1, o), o.last, [&](int64_t p) {
            len = wild_match(text + p, o.limit - p, pat, m, o);
            return len >= 0;
        });
        return found_at(pos, q, len, o);
    }
    if (v.type == T_STRING) {
        int64_t n = val_len(v);
        const uint8_t* pat = val_bytes(v);
        // Plain text can start at 0..limit-n, so the pattern always fits within the limit.
        int64_t q = scan(candidates(o.limit - n + 1, o), o.last, [&](int64_t p) {
            return bytes_match_at(text + p, pat, n, o.case_mode);
        });
        return found_at(pos, q, n, o);
    }
    // Any other value, such as a char or a datatype, is searched as one character.
    ByteClass k = class_of_value(v, o.case_mode);
    return found_at(pos, scan(candidates(o.limit, o), o.last, [&](int64_t p) { return k.hit[text[p]]; }), 1, o);
}

static int64_t find_block(const Value& s, const Value& v, const FindOpts& o) {
    int64_t pos = val_pos(s);
    // A block value is looked for as a run of its elements; anything else is looked for as one
    // element.
    int64_t n = v.type == T_BLOCK ? val_len(v) : 1;
    const Value* base = ser_values(s.ser) + pos;
    int64_t q = scan(candidates(o.limit - n + 1, o), o.last, [&](int64_t p) {
        return block_match_at(base + p, v, n, o.case_mode);
    });
    return found_at(pos, q, n, o);
}

static bool searchable(const Value& s) {
    return s.type == T_BLOCK || s.type == T_PAREN || s.type == T_STRING || s.type == T_BINARY;
}

// Absolute position of the result in s's series (searchable), or -1.
static int64_t find_in(const Value& s, const Value& v, const FindOpts& o) {
    if (o.reverse) return find_reverse(s, v, o);
    return s.type == T_BLOCK || s.type == T_PAREN ? find_block(s, v, o) : find_text(s, v, o);
}

NATIVE(n_find) {
    // When nothing is found, out is left as the caller set it.
    if (!searchable(a[0])) return;
    int64_t p = find_in(a[0], a[1], find_opts(a, a[0]));
    if (p < 0) return;
    *out = a[0];
    // With tail, p may equal the series length when a match ends there.
    out->index = (int32_t)p;
}

NATIVE(n_select) {
    const Value& s = a[0];
    if (s.type == T_OBJECT) {
        if (a[1].type != T_WORD || !s.obj) return;
        if (Value* field = frm_find(s.obj, a[1].word.sym)) *out = *field;
        return;
    }
    if (s.type != T_STRING && s.type != T_BLOCK && s.type != T_PAREN) return;
    FindOpts o = find_opts(a, s);
    // Forcing tail makes p the element after the match. Example: selecting 2 in [1 10 2 20] finds
    // index 2 and yields 20.
    o.tail = true;
    int64_t p = find_in(s, a[1], o);
    // A match that ends at the series end has nothing after it, so nothing is returned.
    if (p < 0 || p >= s.ser->len) return;
    *out = s.type == T_STRING ? val_char(ser_bytes(s.ser)[p]) : *ser_at(s.ser, p);
}

// ---- unique and replace ----------------------------------------------------------------

NATIVE(n_unique) {
    if (a[0].type != T_BLOCK) { *out = a[0]; return; }
    int64_t n = val_len(a[0]);
    MatchSet kept;
    // Preallocation is capped at 1<<20 elements; larger inputs grow as they are appended.
    Value res = val_block((int)std::min<int64_t>(n, 1 << 20));
    for (int64_t i = 0; i < n; i++) {
        Value e = *ser_at(a[0].ser, val_pos(a[0]) + i);
        // kept uses loose equality, not the fold rule. The first occurrence wins and the order is
        // kept.
        if (mset_has(kept, e)) continue;
        mset_add(kept, e);
        ser_append_value(res.ser, e);
    }
    *out = res;
}

// The native form only; the boot scripts install a fuller replace over it.
NATIVE(n_replace) {
    const Value& target = a[0];
    if (target.type != T_BLOCK) { *out = target; return; }
    Series* src = target.ser;
    Value res = val_block(src->len);
    // The loop runs from the series head, not from the target's index. A matching element is taken
    // only when at least two elements follow it; it and the next two are replaced by a[2].
    // Example: replacing x by z in [x 1 2 y] gives [z y].
    for (int64_t i = 0; i < src->len;) {
        Value e = *ser_at(src, i);
        if (i + 2 < src->len && equal_values(e, a[1], false)) {
            ser_append_value(res.ser, a[2]);
            i += 3;
        } else {
            ser_append_value(res.ser, e);
            i++;
        }
    }
    *out = res;
}

// The null row ends the table.
extern const NativeImpl lib_search[] = {
    {"find", n_find}, {"select", n_select}, {"unique", n_unique}, {"replace", n_replace}, {nullptr, nullptr}};
