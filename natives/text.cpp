// Ordering and text utilities: sort, reverse, trim, case conversion, split,
// maximum-of and minimum-of.
#include <algorithm>
#include <string>
#include <vector>
#include "core/compare.h"
#include "core/gc.h"
#include "core/raise.h"
#include "core/series.h"
#include "eval/eval.h"
#include "registry.h"
#include "search.h"

// ---- stable merge sort -----------------------------------------------------------------
// Only ever asks before(x, y) and moves whole elements, so a comparator that is not a
// consistent order (or throws) can never lose or duplicate an element.

template <class T, class Before> static void insertion_sort(T* v, size_t n, Before& before) {
    for (size_t i = 1; i < n; i++) {
        T x = v[i];
        size_t j = i;
        // Stops at the first element that x does not go strictly before, so equal elements keep
        // their input order: for keys 2, 1a, 1b, 1b stops behind 1a.
        for (; j > 0 && before(x, v[j - 1]); j--) v[j] = v[j - 1];
        v[j] = x;
    }
}

// Merges the sorted runs [lo, mid) and [mid, hi) into out; the caller makes sure mid > lo.
template <class T, class Before>
static void merge_runs(const T* lo, const T* mid, const T* hi, T* out, Before& before) {
    // If the right run is empty (a short tail) or its first element does not go before the left
    // run's last, the two runs joined are already sorted, so they are copied without comparing.
    if (mid == hi || !before(*mid, mid[-1])) {  // already in order
        std::copy(lo, hi, out);
        return;
    }
    const T *i = lo, *j = mid;
    // The right element is taken only when it goes strictly before the left one, so ties take the
    // left run first and the merge stays stable.
    for (size_t k = 0; i < mid && j < hi; k++) {
        if ((k & 4095) == 0) poll_interrupt();  // the last merges are long
        *out++ = before(*j, *i) ? *j++ : *i++;
    }
    // One run is used up; the rest of the other is already in order.
    out = std::copy(i, mid, out);
    std::copy(j, hi, out);
}

// Bottom-up merge sort. Runs of 24 are insertion-sorted in place, then merged at widths 24, 48, 96
// and so on, switching between v and tmp each pass. For n = 60: at width 24, [0,48) is merged and
// [48,60) is copied (mid == hi); at width 48, [0,48) is merged with [48,60). After two passes the
// result is back in v.
template <class T, class Before> static void stable_sort_by(std::vector<T>& v, Before before) {
    const size_t run = 24, n = v.size();
    for (size_t lo = 0; lo < n; lo += run) {
        poll_interrupt();
        insertion_sort(v.data() + lo, std::min(run, n - lo), before);
    }
    if (n <= run) return;
    std::vector<T> tmp(n);
    T *src = v.data(), *dst = tmp.data();
    for (size_t w = run; w < n; w *= 2) {
        for (size_t lo = 0; lo < n; lo += 2 * w) {
            size_t mid = std::min(lo + w, n), hi = std::min(lo + 2 * w, n);
            poll_interrupt();
            merge_runs(src + lo, src + mid, src + hi, dst + lo, before);
        }
        std::swap(src, dst);
    }
    // After an odd number of passes the sorted data sits in tmp.
    if (src != v.data()) std::copy(src, src + n, v.data());
}

// ---- sort ------------------------------------------------------------------------------

struct SortMode {
    bool fold = true;      // text ignores case
    bool all = false;      // different datatypes order by TypeId
    bool reverse = false;
    // Set only for a function or native given to /compare; it then replaces every built-in
    // ordering.
    Func* fn = nullptr;    // comparator function
    Value* args = nullptr; // its argument vector
    int nargs = 0;
    // Once set, sort_compare answers 0 without calling again, and n_sort throws the result away.
    bool unwound = false;  // break or exit left the comparator
};

// Binaries order bytewise like text, so /case and folding apply to them as well.
static bool sorts_as_text(int t) { return is_text_type(t) || t == T_BINARY; }

// Compares bytes, folded through lower_byte unless fold is off; a common prefix puts the shorter
// value first, so "ab" goes before "abc".
static int text_order(const Value& a, const Value& b, bool fold) {
    int64_t na = val_len(a), nb = val_len(b), n = std::min(na, nb);
    const uint8_t *p = val_bytes(a), *q = val_bytes(b);
    for (int64_t i = 0; i < n; i++) {
        int x = fold ? lower_byte(p[i]) : p[i], y = fold ? lower_byte(q[i]) : q[i];
        if (x != y) return x < y ? -1 : 1;
    }
    return na < nb ? -1 : na > nb ? 1 : 0;
}

// Turns a comparator's answer into a sign. True is 1 and false is -1. Any other type, such as
// none, counts as a tie.
static int result_sign(const Value& r) {
    switch (r.type) {
    case T_INTEGER: return r.i < 0 ? -1 : r.i > 0;
    case T_DECIMAL: return r.d < 0 ? -1 : r.d > 0;
    case T_LOGIC: return r.i ? 1 : -1;
    default: return 0;
    }
}

static int sort_compare(SortMode& m, const Value& x, const Value& y) {
    if (m.fn) {
        if (m.unwound) return 0;
        // The same argument vector serves every call, so every slot is cleared first and values
        // from the previous call do not carry over.
        for (int i = 0; i < m.nargs; i++) val_clear(&m.args[i]);
        m.args[0] = x;
        m.args[1] = y;
        int s = result_sign(fn_call(m.fn, m.args, 2));
        if (vm.unwind) m.unwound = true;
        return s;
    }
    // With /all, values of different types order by type id before any value comparison. Without
    // it, mixed types go to compare_values.
    if (m.all && x.type != y.type) return x.type < y.type ? -1 : 1;
    if (x.type == y.type && sorts_as_text(x.type)) return text_order(x, y, m.fold);
    return compare_values(x, y);
}

// The record order: a permutation of [0, nrec) that sorts the records by their keys.
static std::vector<uint32_t> sort_order(const Value* recs, int64_t nrec, int64_t size, int64_t key, SortMode& m) {
    std::vector<uint32_t> order((size_t)nrec);
    // Fast path: no comparator and every key an integer. Keys are copied next to their record
    // index and sorted as plain int64 values.
    bool ints = !m.fn;
    for (int64_t r = 0; r < nrec && ints; r++) ints = recs[r * size + key].type == T_INTEGER;
    if (ints) {
        struct Key { int64_t k; uint32_t r; };
        std::vector<Key> keys((size_t)nrec);
        for (int64_t r = 0; r < nrec; r++) keys[(size_t)r] = {recs[r * size + key].i, (uint32_t)r};
        // Strict > keeps equal keys in input order in reverse as well.
        if (m.reverse) stable_sort_by(keys, [](const Key& x, const Key& y) { return x.k > y.k; });
        else stable_sort_by(keys, [](const Key& x, const Key& y) { return x.k < y.k; });
        for (size_t i = 0; i < keys.size(); i++) order[i] = keys[i].r;
        return order;
    }
    for (size_t i = 0; i < order.size(); i++) order[i] = (uint32_t)i;
    // Record r's key is field key of record r: for size 3 and key 1, record 2's key is recs[7].
    auto k = [&](uint32_t r) -> const Value& { return recs[(int64_t)r * size + key]; };
    // x goes strictly before y; asking (later, earlier) in reverse keeps ties stable
    // for comparators that answer only true or false.
    stable_sort_by(order, [&](uint32_t x, uint32_t y) {
        return m.reverse ? sort_compare(m, k(x), k(y)) > 0 : sort_compare(m, k(y), k(x)) > 0;
    });
    return order;
}

// Sorts a copy and writes it back only when every comparison came through, so an error
// or a break in a comparator leaves the block exactly as it was.
NATIVE(n_sort) {
    // The argument is returned as it is. Any early exit leaves it unsorted.
    const Value& s = a[0];
    *out = s;
    if (s.type != T_BLOCK && s.type != T_PAREN) return;
    SortMode m;
    m.fold = !fn_ref_used(a, "case");
    m.all = fn_ref_used(a, "all");
    m.reverse = fn_ref_used(a, "reverse");
    const Value* skip = ref_arg(a, "skip");
    const Value* cmp = ref_arg(a, "compare");
    const Value* part = ref_arg(a, "part");

    int64_t start = val_pos(s), n = val_len(s);
    // /part of 0 or of a non-integer means the whole rest of the series; any other count is
    // clamped to [0, length].
    if (part && part->type == T_INTEGER && part->i != 0) n = std::clamp<int64_t>(part->i, 0, n);
    // /skip gives the record size; non-integers and values up to 1 mean single values.
    int64_t size = skip && skip->type == T_INTEGER && skip->i > 1 ? skip->i : 1;
    // Values past the last whole record are never moved: 7 values with /skip 3 make 2 records, and
    // the seventh value stays put.
    int64_t nrec = n / size, key = 0;
    if (nrec < 2) return;
    // An integer /compare picks the 1-based field in each record, capped at the last one: /skip 3
    // /compare 5 gives key 2.
    if (cmp && cmp->type == T_INTEGER && cmp->i > 1) key = std::min<int64_t>(cmp->i - 1, size - 1);

    ArgMark mark;
    if (cmp && (cmp->type == T_FUNCTION || cmp->type == T_NATIVE)) {
        m.fn = cmp->fn;
        // The vector holds at least the two arguments, or as many slots as the function declares.
        m.nargs = std::max(2, (int)m.fn->nslots);
        m.args = argstack_push(m.nargs);
    }
    int64_t used = nrec * size;
    std::vector<Value> recs(ser_values(s.ser) + start, ser_values(s.ser) + start + used);
    GcRootCells kept(recs.data(), recs.size());  // a comparator may change the series meanwhile
    std::vector<uint32_t> order = sort_order(recs.data(), nrec, size, key, m);
    // The result is dropped if a comparator left by break or exit, or if the series shrank below
    // the sorted range.
    if (m.unwound || s.ser->len < start + used) return;
    ser_touch(s.ser);
    Value* dst = ser_values(s.ser) + start;
    // Record order[r] of the copy goes to record position r.
    for (int64_t r = 0; r < nrec; r++)
        std::copy_n(recs.data() + (int64_t)order[(size_t)r] * size, size, dst + r * size);
}

// ---- reverse ---------------------------------------------------------------------------

NATIVE(n_reverse) {
    const Value& v = a[0];
    *out = v;
    // A pair comes back with its x and y swapped.
    if (v.type == T_PAIR) {
        *out = val_pair(v.pair.y, v.pair.x);
        return;
    }
    if (v.type != T_STRING && v.type != T_BINARY && v.type != T_BLOCK) return;
    int64_t from = val_pos(v), to = v.ser->len;
    // An integer /part is a count clamped to what remains. A series-backed value gives its index
    // as the end, never past the tail. From 2 with 10 values and /part 20, to is 10.
    if (const Value* range = ref_arg(a, "part")) {
        if (range->type == T_INTEGER) to = from + std::clamp<int64_t>(range->i, 0, to - from);
        else if (is_series_backed(range->type)) to = std::min<int64_t>(to, range->index);
    }
    if (to <= from) return;
    ser_touch(v.ser);
    // Blocks reverse whole values; strings and binaries reverse single bytes.
    if (v.type == T_BLOCK) std::reverse(ser_values(v.ser) + from, ser_values(v.ser) + to);
    else std::reverse(ser_bytes(v.ser) + from, ser_bytes(v.ser) + to);
}

// ---- trim ------------------------------------------------------------------------------

struct ByteSet { bool in[256] = {}; };

static ByteSet whitespace_set() {
    ByteSet w;
    w.in[' '] = w.in['\t'] = w.in['\r'] = w.in['\n'] = true;
    return w;
}

// Drops every byte in the set wherever it occurs, not only at the ends.
static std::string trim_all(const uint8_t* p, int64_t n, const ByteSet& drop) {
    std::string out;
    for (int64_t i = 0; i < n; i++)
        if (!drop.in[p[i]]) out += (char)p[i];
    return out;
}

static bool is_blank(uint8_t c) { return c == ' ' || c == '\t'; }

// Drops leading blank lines, then the first line's indentation from every line.
static std::string trim_auto(const uint8_t* p, int64_t n) {
    int64_t i = 0;
    // Each pass scans one line from i. A line holding anything but blanks and carriage returns
    // stops the scan at its start; otherwise i moves past its newline.
    for (;;) {
        int64_t j = i;
        while (j < n && (is_blank(p[j]) || p[j] == '\r')) j++;
        if (j < n && p[j] != '\n') break;
        i = j < n ? j + 1 : n;
        if (i == n) break;
    }
    // The indent is the first content line's count of spaces and tabs.
    int64_t indent = 0;
    while (i + indent < n && is_blank(p[i + indent])) indent++;
    std::string out;
    while (i < n) {
        // Each line loses up to indent leading blanks, fewer if it has fewer: "\n  a\n    b\n c"
        // becomes "a\n  b\nc".
        for (int64_t k = 0; k < indent && i < n && is_blank(p[i]); k++) i++;
        while (i < n && p[i] != '\n') out += (char)p[i++];
        if (i < n) out += (char)p[i++];
    }
    return out;
}

// Every run of set bytes becomes one space. Leading runs are dropped, and so is a trailing run,
// because its space is only written before a following byte: " a \n\n b " gives "a b".
static std::string trim_lines(const uint8_t* p, int64_t n, const ByteSet& ws) {
    std::string out;
    bool gap = false;
    for (int64_t i = 0; i < n; i++) {
        if (ws.in[p[i]]) {
            gap = !out.empty();
            continue;
        }
        if (gap) out += ' ';
        gap = false;
        out += (char)p[i];
    }
    return out;
}

NATIVE(n_trim) {
    const Value& v = a[0];
    *out = v;
    if (v.type != T_STRING) return;
    const uint8_t* p = val_bytes(v);
    int64_t n = val_len(v);
    ByteSet ws = whitespace_set();
    const Value* with = ref_arg(a, "with");
    // /with adds to the default whitespace set rather than replacing it.
    if (with && with->type == T_STRING)
        for (int64_t i = 0; i < val_len(*with); i++) ws.in[val_bytes(*with)[i]] = true;
    if (with && with->type == T_CHAR) ws.in[(uint8_t)with->i] = true;

    std::string res;
    bool head = fn_ref_used(a, "head"), tail = fn_ref_used(a, "tail");
    // Any /with trims everywhere, ahead of /auto and /lines.
    if (fn_ref_used(a, "all") || with) {
        res = trim_all(p, n, ws);
    } else if (fn_ref_used(a, "auto")) {
        res = trim_auto(p, n);
    } else if (fn_ref_used(a, "lines")) {
        res = trim_lines(p, n, ws);
    } else {
        // Neither /head nor /tail means both ends.
        if (!head && !tail) head = tail = true;
        int64_t from = 0, to = n;
        while (head && from < to && ws.in[p[from]]) from++;
        while (tail && to > from && ws.in[p[to - 1]]) to--;
        res.assign((const char*)p + from, (size_t)(to - from));
    }
    *out = val_string_n(T_STRING, res.data(), res.size());
}

// ---- case conversion -------------------------------------------------------------------

static void change_case(Value* out, const Value* a, uint8_t (*conv)(uint8_t)) {
    const Value& v = a[0];
    *out = v;
    // A char converts on its own; a string is copied, so the argument is never changed.
    if (v.type == T_CHAR) {
        *out = val_char(conv((uint8_t)v.i));
        return;
    }
    if (v.type != T_STRING) return;
    int64_t len = val_len(v), n = len;
    // n stays the full length unless range_count accepts the range; a count it gives is clamped to
    // the length.
    if (const Value* range = ref_arg(a, "part"); range && range_count(v, *range, &n))
        n = std::clamp<int64_t>(n, 0, len);
    *out = val_string_n(T_STRING, val_text(v), (size_t)len);
    uint8_t* p = ser_bytes(out->ser);
    for (int64_t i = 0; i < n; i++) p[i] = conv(p[i]);
}

NATIVE(n_uppercase) { change_case(out, a, upper_byte); }
NATIVE(n_lowercase) { change_case(out, a, lower_byte); }

// ---- split -----------------------------------------------------------------------------

NATIVE(n_split) {
    const Value& s = a[0];
    const Value& d = a[1];
    Value res = val_block();
    *out = res;
    if (s.type != T_STRING) return;
    // The delimiter is one byte: a char, the first byte of a non-empty string, or else a space.
    uint8_t delim = ' ';
    if (d.type == T_CHAR) delim = (uint8_t)d.i;
    else if (d.type == T_STRING && val_len(d) > 0) delim = val_bytes(d)[0];
    const char* p = val_text(s);
    int64_t n = val_len(s), from = 0;
    // Position n acts as a final delimiter, so "a,,b" splits into "a", "" and "b", a trailing
    // comma adds an empty string, and an empty string yields one empty string.
    for (int64_t i = 0; i <= n; i++) {
        if (i < n && (uint8_t)p[i] != delim) continue;
        ser_append_value(res.ser, val_string_n(T_STRING, p + from, (size_t)(i - from)));
        from = i + 1;
    }
}

// ---- maximum-of, minimum-of ------------------------------------------------------------

// The extreme element of the whole block and its 1-based position; ties keep the first.
static void extreme_of(Value* out, const Value& s, int want) {
    if (s.type != T_BLOCK) return;
    // The result is [value position]; an empty block gives an empty result block.
    Value res = val_block(2);
    *out = res;
    int32_t len = s.ser->len;
    if (len == 0) return;
    int32_t best = 0;
    for (int32_t i = 1; i < s.ser->len; i++) {
        int c = compare_values(*ser_at(s.ser, i), *ser_at(s.ser, best));
        // Strict comparison keeps the earlier index when values tie.
        if (want > 0 ? c > 0 : c < 0) best = i;
    }
    ser_append_value(res.ser, *ser_at(s.ser, best));
    ser_append_value(res.ser, val_int(best + 1));
}

// Asks compare_values for a larger value (1) or a smaller one (-1).
NATIVE(n_maximum_of) { extreme_of(out, a[0], 1); }
NATIVE(n_minimum_of) { extreme_of(out, a[0], -1); }

// Returns its argument unchanged; entab and detab use it.
NATIVE(n_identity) { *out = a[0]; }

// Maps script names to natives; the null pair ends the table.
extern const NativeImpl lib_text[] = {
    {"sort", n_sort}, {"reverse", n_reverse}, {"trim", n_trim}, {"uppercase", n_uppercase},
    {"lowercase", n_lowercase}, {"split", n_split}, {"maximum-of", n_maximum_of},
    {"minimum-of", n_minimum_of}, {"entab", n_identity}, {"detab", n_identity}, {nullptr, nullptr}};
