// Rule matching for `parse`: alternatives, items, keywords, repetition, literals.
#include "parse_match.h"
#include <cstring>
#include <iterator>
#include <string_view>
#include "core/compare.h"
#include "core/frame.h"
#include "core/raise.h"
#include "core/symbol.h"
#include "eval/eval.h"

namespace {

enum Keyword : uint8_t { K_END, K_NONE, K_SKIP, K_SOME, K_ANY, K_OPT, K_TO, K_THRU, K_COPY, K_SET,
                         K_NOT, K_AND, K_INTO, K_COUNT, K_BAR };
// The rule words by Keyword, with what `help parse` says of them.
struct KeywordRow { const char* text; const char* use; const char* what; };
const KeywordRow kKeywords[] = {
    {"end", "end", "matches at the end of the input only"},
    {"none", "none", "matches without moving"},
    {"skip", "skip", "matches any one value or character"},
    {"some", "some rule", "the rule once or more, as often as it matches"},
    {"any", "any rule", "the rule as often as it matches, maybe never"},
    {"opt", "opt rule", "the rule once or not at all"},
    {"to", "to rule", "moves up to the next place the rule matches"},
    {"thru", "thru rule", "moves past the next place the rule matches"},
    {"copy", "copy word rule", "sets the word to a copy of what the rule matched"},
    {"set", "set word rule", "sets the word to the first value the rule matched"},
    {"not", "not rule", "matches, without moving, where the rule does not"},
    {"and", "and rule", "matches, without moving, where the rule does"},
    {"into", "into rule", "matches a block value whose contents match the rule"},
    {"|", "rule | rule", "the next alternative when the one before fails"},
};
static_assert(std::size(kKeywords) == K_COUNT + 1, "a row for every keyword and the bar");

// What each spelling means in a rule, by symbol id: a keyword, K_BAR, or K_COUNT for an
// ordinary name. Symbols are interned case-sensitively, so an id is one exact spelling;
// ids are dense, so the table is only as long as the highest of these ids.

inline int rule_word(const Value& v) {
    if (v.type != T_WORD) return K_COUNT;
    uint32_t id = v.word.sym->id;
    return id < vm.rule_word_len ? (int)vm.rule_word[id] : (int)K_COUNT;
}

// The keyword a rule value spells, or K_COUNT.
inline int keyword_of(const Value& v) {
    int k = rule_word(v);
    return k < K_COUNT ? k : K_COUNT;
}

inline bool is_bar(const Value& v) { return rule_word(v) == K_BAR; }

struct FoldTable {
    uint8_t t[256];
    constexpr FoldTable() : t() {
        for (int i = 0; i < 256; i++) t[i] = (uint8_t)(i >= 'A' && i <= 'Z' ? i + 32 : i);
    }
};
constexpr FoldTable kFold;
inline uint8_t fold(uint8_t c) { return kFold.t[c]; }
inline bool is_letter(uint8_t c) { return fold(c) >= 'a' && fold(c) <= 'z'; }

inline bool is_space(uint8_t b) { return b == ' ' || b == '\t' || b == '\n' || b == '\r'; }

inline int64_t tail(const ParseInput& in) { return in.ser->len; }

void skip_space(const ParseMode& m, const ParseInput& in, int64_t& pos) {
    if (m.all || in.block) return;
    const uint8_t* b = ser_bytes(in.ser);
    int64_t n = tail(in);
    while (pos < n && is_space(b[pos])) pos++;
}

inline bool bitset_has(const Series* bits, uint8_t c) {
    int i = c >> 3;
    return i < bits->len && ((ser_bytes(bits)[i] >> (c & 7)) & 1);
}

// A bitset's first 256 bits, for loops that test many bytes against it: no length check
// per byte. A short bitset is copied out with its missing bytes cleared.
struct ByteSet {
    const uint8_t* bits;
    uint8_t own[32];
    explicit ByteSet(const Series* s) : bits(ser_bytes(s)) {
        if (s->len >= 32) return;
        memset(own, 0, sizeof own);
        memcpy(own, bits, (size_t)s->len);
        bits = own;
    }
    bool has(uint8_t c) const { return (bits[c >> 3] >> (c & 7)) & 1; }
};

bool bytes_equal(const uint8_t* a, const uint8_t* b, int64_t n, bool cas) {
    if (cas) return memcmp(a, b, (size_t)n) == 0;
    for (int64_t i = 0; i < n; i++)
        if (fold(a[i]) != fold(b[i])) return false;
    return true;
}

// ---- literal matching ------------------------------------------------------------

// Byte input: the length the rule value matches at b[0..avail), or -1.
int64_t byte_literal_len(const ParseMode& m, const uint8_t* b, int64_t avail, const Value& v) {
    switch (v.type) {
    case T_CHAR: {
        uint8_t r = (uint8_t)v.i;
        return (m.cas ? b[0] == r : fold(b[0]) == fold(r)) ? 1 : -1;
    }
    case T_BITSET: return bitset_has(v.ser, b[0]) ? 1 : -1;
    case T_STRING: {
        int64_t k = val_len(v);
        return k <= avail && bytes_equal(b, val_bytes(v), k, m.cas) ? k : -1;
    }
    default: return -1;
    }
}

// Block input: does element e match rule value v?
bool value_literal_eq(const ParseMode& m, const Value& e, const Value& v) {
    if (!m.cas && e.type == T_STRING && v.type == T_STRING) {
        int64_t k = val_len(e);
        return k == val_len(v) && bytes_equal(val_bytes(e), val_bytes(v), k, false);
    }
    if (!m.cas && e.type == T_CHAR && v.type == T_CHAR) return fold((uint8_t)e.i) == fold((uint8_t)v.i);
    if (is_word_type(e.type)) return is_word_type(v.type) && sym_same_word(e.word.sym, v.word.sym);
    return equal_values(e, v, false);
}

bool match_literal(const ParseMode& m, const ParseInput& in, int64_t& pos, const Value& v) {
    int64_t n = tail(in);
    if (pos >= n) return false;
    if (in.block) {
        if (!value_literal_eq(m, *ser_at(in.ser, pos), v)) return false;
        pos++;
        return true;
    }
    int64_t k = byte_literal_len(m, ser_bytes(in.ser) + pos, n - pos, v);
    if (k < 0) return false;
    pos += k;
    return true;
}

// A datatype named through a variable matches only some bytes in byte input.
bool match_datatype(const ParseInput& in, int64_t& pos, int64_t t, bool via_word) {
    if (pos >= tail(in)) return false;
    bool ok = in.block ? (t == T_NONE || ser_at(in.ser, pos)->type == t)
                       : (!via_word || t == T_INTEGER || t == T_CHAR || t == T_NONE);
    if (ok) pos++;
    return ok;
}

// What a non-keyword rule word stands for: its value when that is a rule block or a
// matchable value, else the word itself. `w` is the rule's own cell, so the lookup keeps
// its position hints there for the next time; the answer is good until code runs.
inline const Value* word_target(Value* w) {
    if (const Value* v = word_resolve_hinted(w)) {
        switch (v->type) {
        case T_BLOCK: case T_CHAR: case T_STRING: case T_BITSET: case T_WORD: case T_LIT_WORD:
        case T_DATATYPE:
            return v;
        default: break;
        }
    }
    return w;
}

// Assignment by copy and set and by set-word marks, through the same hinted lookup.
void assign_rule_word(Value* w, const Value& v) {
    if (Value* slot = word_resolve_hinted(w)) *slot = v;
    else word_assign_set(*w, v);
}

// ---- items -----------------------------------------------------------------------

bool match_item(ParseMode& m, const ParseInput& in, Series* rules, int64_t& rp, int64_t& pos);

// Rule position after the item at rp, without matching it: prefixes and their
// operands are passed over up to and including the next other element.
int64_t skip_item(Series* rules, int64_t rp) {
    while (rp < rules->len) {
        const Value& v = *ser_at(rules, rp);
        if (v.type == T_INTEGER) { rp++; continue; }
        switch (keyword_of(v)) {
        case K_COPY: case K_SET: rp += 2; continue;
        case K_TO: case K_THRU: case K_INTO: case K_SOME: case K_ANY: case K_OPT: case K_NOT:
        case K_AND:
            rp++;
            continue;
        default: return rp + 1;
        }
    }
    return rules->len;
}

// A rule item that matches one way without evaluating anything and spans one rule
// element: a literal, a datatype, or a non-keyword word not naming a block. Loops over
// such items resolve it once. The value lies in the rules or a context, which hold still
// while such items are matched.
struct Simple {
    const Value* v;
    bool via_word;
};

inline bool simple_item(Value* item, Simple* s) {
    switch (item->type) {
    case T_INTEGER: case T_BLOCK: case T_PAREN: case T_SET_WORD: return false;
    case T_WORD:
        if (keyword_of(*item) != K_COUNT) return false;
        s->v = word_target(item);
        s->via_word = true;
        return s->v->type != T_BLOCK;
    default:
        s->v = item;
        s->via_word = false;
        return true;
    }
}

inline bool match_simple(const ParseMode& m, const ParseInput& in, int64_t& pos, const Simple& s) {
    if (s.v->type == T_DATATYPE) return match_datatype(in, pos, s.v->i, s.via_word);
    return match_literal(m, in, pos, *s.v);
}

bool match_word(ParseMode& m, const ParseInput& in, int64_t& pos, Value* w) {
    const Value* t = word_target(w);
    if (t->type == T_BLOCK) return parse_match_block(m, in, t->ser, pos);
    return match_simple(m, in, pos, Simple{t, true});
}

bool match_count(ParseMode& m, const ParseInput& in, Series* rules, int64_t& rp, int64_t& pos,
                 int64_t n) {
    int64_t item = rp, start = pos;
    if (n <= 0) {
        rp = skip_item(rules, item);
        return true;
    }
    for (int64_t i = 0; i < n; i++) {
        int64_t before = pos, evals = m.evals;
        skip_space(m, in, pos);
        rp = item;
        if (!match_item(m, in, rules, rp, pos)) {
            pos = start;
            return false;
        }
        // No progress and no paren run: every further round would do exactly the same.
        if (pos == before && evals == m.evals) break;
    }
    return true;
}

// some / any / opt: greedy, never gives back what it matched. `once` matches the
// item one time; answers the number of matches.
template <typename Once>
int64_t repeat_loop(const ParseMode& m, const ParseInput& in, int64_t& pos, int kw, Once once) {
    int64_t good = pos, count = 0;
    for (;;) {
        skip_space(m, in, pos);
        if (!once(pos)) {
            pos = good;
            break;
        }
        count++;
        if (kw == K_OPT || pos <= good) break;
        good = pos;
    }
    return count;
}

// The same loop for an item that matches exactly one byte: no calls per byte.
template <typename Pred>
int64_t repeat_bytes(const ParseMode& m, const ParseInput& in, int64_t& pos, int kw, Pred pred) {
    const uint8_t* b = ser_bytes(in.ser);
    int64_t n = tail(in), good = pos, count = 0;
    if (m.all) {  // no spaces to pass over: a plain run
        int64_t p = good;
        if (kw == K_OPT) p += p < n && pred(b[p]);
        else
            while (p < n && pred(b[p])) p++;
        pos = p;
        return p - good;
    }
    for (;;) {
        int64_t p = good;
        if (!m.all)
            while (p < n && is_space(b[p])) p++;
        if (p >= n || !pred(b[p])) break;
        good = p + 1;
        count++;
        if (kw == K_OPT) break;
    }
    pos = good;
    return count;
}

int64_t repeat_simple(const ParseMode& m, const ParseInput& in, int64_t& pos, int kw,
                      const Simple& s) {
    if (!in.block && s.v->type == T_BITSET) {
        const ByteSet set(s.v->ser);
        return repeat_bytes(m, in, pos, kw, [&set](uint8_t c) { return set.has(c); });
    }
    if (!in.block && s.v->type == T_CHAR) {
        uint8_t r = (uint8_t)s.v->i;
        if (m.cas) return repeat_bytes(m, in, pos, kw, [r](uint8_t c) { return c == r; });
        r = fold(r);
        return repeat_bytes(m, in, pos, kw, [r](uint8_t c) { return fold(c) == r; });
    }
    return repeat_loop(m, in, pos, kw, [&](int64_t& p) { return match_simple(m, in, p, s); });
}

bool match_repeat(ParseMode& m, const ParseInput& in, Series* rules, int64_t& rp, int64_t& pos,
                  int kw) {
    int64_t item = rp, count;
    Simple s;
    if (item < rules->len && simple_item(ser_at(rules, item), &s)) {
        count = repeat_simple(m, in, pos, kw, s);
        rp = item + 1;
    } else {
        int64_t after = -1;
        count = repeat_loop(m, in, pos, kw, [&](int64_t& p) {
            // A sub-rule block, read afresh each round as parens may change the rules.
            if (item < rules->len && ser_at(rules, item)->type == T_BLOCK) {
                bool ok = parse_match_block(m, in, ser_at(rules, item)->ser, p);
                if (ok) after = item + 1;
                return ok;
            }
            int64_t r = item;
            bool ok = match_item(m, in, rules, r, p);
            if (ok) after = r;
            return ok;
        });
        rp = after >= 0 ? after : skip_item(rules, item);
    }
    return kw != K_SOME || count > 0;
}

// First position at or after `from` where the literal matches; -1 when none.
int64_t find_literal(const ParseMode& m, const ParseInput& in, int64_t from, const Value& v,
                     int64_t* mlen) {
    const uint8_t* b = ser_bytes(in.ser);
    int64_t n = tail(in);
    if (from >= n) return -1;
    if (v.type != T_CHAR && v.type != T_STRING && v.type != T_BITSET) return -1;
    if (v.type == T_BITSET) {
        *mlen = 1;
        const ByteSet set(v.ser);
        for (int64_t q = from; q < n; q++)
            if (set.has(b[q])) return q;
        return -1;
    }
    uint8_t one;
    const uint8_t* s = &one;
    int64_t k = 1;
    if (v.type == T_CHAR) one = (uint8_t)v.i;
    else s = val_bytes(v), k = val_len(v);
    *mlen = k;
    if (k == 0) return from;
    if (m.cas || !is_letter(s[0])) {
        // Case counts, or the first byte has no other case: let the library find it.
        std::string_view hay((const char*)b + from, (size_t)(n - from));
        for (size_t at = 0;;) {
            at = hay.find((char)s[0], at);
            if (at == std::string_view::npos) return -1;
            int64_t q = from + (int64_t)at;
            if (k <= n - q && bytes_equal(b + q, s, k, m.cas)) return q;
            at++;
        }
    }
    uint8_t f = fold(s[0]);
    for (int64_t q = from; q + k <= n; q++)
        if (fold(b[q]) == f && bytes_equal(b + q, s, k, false)) return q;
    return -1;
}

// to / thru: the first position from here to the end where the next item matches.
bool match_scan(ParseMode& m, const ParseInput& in, Series* rules, int64_t& rp, int64_t& pos,
                bool thru) {
    int64_t item = rp;
    if (item >= rules->len) return false;
    Value* it = ser_at(rules, item);
    if (keyword_of(*it) == K_END) {
        pos = tail(in);
        rp = item + 1;
        return true;
    }
    Simple s;
    if (simple_item(it, &s)) {
        rp = item + 1;
        if (!in.block && s.v->type != T_DATATYPE) {
            int64_t k = 0, q = find_literal(m, in, pos, *s.v, &k);
            if (q < 0) return false;
            pos = thru ? q + k : q;
            return true;
        }
        for (int64_t q = pos; q < tail(in); q++) {
            int64_t at = q;
            if (match_simple(m, in, at, s)) {
                pos = thru ? at : q;
                return true;
            }
        }
        return false;
    }
    // The last position is fixed when the scan starts: parens that grow the input on
    // every attempt must not keep the scan going for ever.
    for (int64_t q = pos, last = tail(in); q <= last; q++) {
        int64_t r = item, at = q;
        if (match_item(m, in, rules, r, at)) {
            pos = thru ? at : q;
            rp = r;
            return true;
        }
    }
    return false;
}

// Copies are many and small and seldom grow, as loaded strings are: they take the
// loader's packed storage rather than an allocation each.
Value copy_span(const ParseInput& in, int64_t from, int64_t to) {
    const Series* s = in.ser;
    const char* at = static_cast<const char*>(s->data) + from * elem_size(s->kind);
    return val_series(in.block ? (uint8_t)T_BLOCK : in.type, ser_new_packed(s->kind, at, to - from));
}

// copy word item / set word item.
bool match_capture(ParseMode& m, const ParseInput& in, Series* rules, int64_t& rp, int64_t& pos,
                   bool is_set) {
    if (is_set && !in.block) raise_error("invalid-arg", "set");
    if (rp >= rules->len) return false;
    int64_t wp = rp++, start = pos, evals = m.evals;
    Value w = *ser_at(rules, wp);  // a paren in the item may change the rules
    if (!is_word_type(w.type)) return false;
    if (!match_item(m, in, rules, rp, pos)) return false;
    int64_t n = tail(in);
    Value* target = m.evals == evals ? ser_at(rules, wp) : &w;
    if (start >= n || (!is_set && pos <= start)) assign_rule_word(target, val_none());
    else if (is_set) assign_rule_word(target, *ser_at(in.ser, start));
    else assign_rule_word(target, copy_span(in, start, pos < n ? pos : n));
    return true;
}

bool match_into(ParseMode& m, const ParseInput& in, Series* rules, int64_t& rp, int64_t& pos) {
    if (rp >= rules->len) return false;
    const Value r = *ser_at(rules, rp++);
    if (r.type != T_BLOCK || !in.block || pos >= tail(in)) return false;
    const Value e = *ser_at(in.ser, pos);
    if (e.type != T_STRING && e.type != T_BINARY && e.type != T_BLOCK && e.type != T_PAREN)
        return false;
    ParseInput sub{e.ser, e.type, e.type == T_BLOCK || e.type == T_PAREN};
    int64_t p = val_pos(e);
    if (!parse_match_block(m, sub, r.ser, p) || p < e.ser->len) return false;
    pos++;
    return true;
}

bool match_keyword(ParseMode& m, const ParseInput& in, Series* rules, int64_t& rp, int64_t& pos,
                   int kw) {
    switch (kw) {
    case K_END: return pos >= tail(in);
    case K_NONE: return true;
    case K_SKIP:
        if (pos >= tail(in)) return false;
        pos++;
        return true;
    case K_SOME: case K_ANY: case K_OPT: return match_repeat(m, in, rules, rp, pos, kw);
    case K_TO: case K_THRU: return match_scan(m, in, rules, rp, pos, kw == K_THRU);
    case K_COPY: case K_SET: return match_capture(m, in, rules, rp, pos, kw == K_SET);
    case K_NOT: case K_AND: {
        int64_t p = pos, item = rp;
        if (match_item(m, in, rules, rp, p)) return kw == K_AND;
        rp = skip_item(rules, item);
        return kw == K_NOT;
    }
    default: return match_into(m, in, rules, rp, pos);
    }
}

void run_paren(ParseMode& m, Series* code) {
    m.evals++;
    ev_block(code, vm.current);
    if (vm.unwind) throw ParseUnwind{};
}

// One item; on success rp is left after it. On failure the position is as it was (every
// kind of item leaves it so) and rp is of no use: the callers that go on after a failed
// item find its end by skip_item.
bool match_item(ParseMode& m, const ParseInput& in, Series* rules, int64_t& rp, int64_t& pos) {
    stack_check();
    poll_interrupt();
    if (rp >= rules->len) return false;
    Value* it = ser_at(rules, rp++);
    switch (it->type) {
    case T_INTEGER: return match_count(m, in, rules, rp, pos, it->i);
    case T_BLOCK: return parse_match_block(m, in, it->ser, pos);
    case T_PAREN: run_paren(m, it->ser); return true;
    case T_SET_WORD: assign_rule_word(it, val_series(in.type, in.ser, (int32_t)pos)); return true;
    case T_DATATYPE: return match_datatype(in, pos, it->i, false);
    case T_WORD: {
        int kw = keyword_of(*it);
        return kw == K_COUNT ? match_word(m, in, pos, it) : match_keyword(m, in, rules, rp, pos, kw);
    }
    default: return match_literal(m, in, pos, *it);
    }
}

// The other kinds of rule item, as match_item tells them apart.
const KeywordRow kItemKinds[] = {
    {"3 rule", "count rule", "the rule exactly that many times"},
    {"1 3 rule", "min max rule", "the rule at least min and at most max times"},
    {"[rules]", "[rules]", "a block of rules, with its own alternatives"},
    {"(code)", "(code)", "runs the code, matches without moving"},
    {"mark:", "word:", "sets the word to the input at this place"},
    {"integer!", "datatype", "a value of that datatype (blocks only)"},
    {"\"text\"", "value", "that value; a word names a value or a rule block"},
};

// Rule position just after the next | at or after rp, or -1.
int64_t next_alternative(Series* rules, int64_t rp) {
    for (; rp < rules->len; rp++)
        if (is_bar(*ser_at(rules, rp))) return rp + 1;
    return -1;
}

}  // namespace

void parse_init_keywords() {
    if (vm.rule_word) return;
    Symbol* sym[K_COUNT + 1];
    uint32_t top = 0;
    for (int i = 0; i <= K_COUNT; i++) {
        sym[i] = sym_intern(kKeywords[i].text);
        if (sym[i]->id > top) top = sym[i]->id;
    }
    vm.rule_word_len = top + 1;
    vm.rule_word = new uint8_t[vm.rule_word_len];
    memset(vm.rule_word, K_COUNT, vm.rule_word_len);
    for (int i = 0; i < K_COUNT; i++) vm.rule_word[sym[i]->id] = (uint8_t)i;
    vm.rule_word[sym[K_COUNT]->id] = K_BAR;
}

Value parse_rule_table() {
    Value table = val_block((int)(std::size(kKeywords) + std::size(kItemKinds)) * 3);
    auto add = [&table](const KeywordRow& r, bool word) {
        ser_append_value(table.ser, word ? val_word(T_WORD, r.text) : val_string(r.text));
        ser_append_value(table.ser, val_string(r.use));
        ser_append_value(table.ser, val_string(r.what));
    };
    for (const KeywordRow& r : kKeywords) add(r, true);
    for (const KeywordRow& r : kItemKinds) add(r, false);
    return table;
}

// Rule blocks nest under the evaluator's nesting limit, so a rule that names itself
// without consuming input ends in stack-overflow long before the stack runs out.
bool parse_match_block(ParseMode& m, const ParseInput& in, Series* rules, int64_t& pos) {
    DepthGuard nesting;
    int64_t start = pos;
    for (int64_t alt = 0; alt >= 0; alt = next_alternative(rules, alt)) {
        pos = start;
        int64_t rp = alt;
        for (;;) {
            if (rp >= rules->len) return true;
            skip_space(m, in, pos);
            if (is_bar(*ser_at(rules, rp))) return true;
            if (!match_item(m, in, rules, rp, pos)) break;
        }
    }
    pos = start;
    return false;
}
