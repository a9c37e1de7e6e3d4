// Control flow: conditionals and loops over blocks handed to the evaluator.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <strings.h>
#include "core/compare.h"
#include "core/frame.h"
#include "core/raise.h"
#include "core/series.h"
#include "core/symbol.h"
#include "eval/call.h"
#include "eval/eval.h"
#include "eval/func.h"
#include "loopvar.h"
#include "registry.h"

// ---- shared machinery -------------------------------------------------------

// Q2_LOOP_LIMIT, read once: 0 no limit, > 0 bodies per loop call, < 0 no body at all.
static int64_t loop_limit() {
    if (vm.loop_limit == -2) {
        const char* s = getenv("Q2_LOOP_LIMIT");
        vm.loop_limit = s ? atoi(s) : 0;
    }
    return vm.loop_limit;
}

// Counts the body evaluations of one loop call against the limit.
struct LoopGate {
    int64_t limit = loop_limit();
    int64_t runs = 0;
    bool open() { return limit == 0 || (limit > 0 && runs++ < limit); }
};

// After a body: break (1) is consumed here, return (2) is left for the function call.
static inline bool loop_ends() {
    if (vm.unwind == 0) return false;
    if (vm.unwind == 1) vm.unwind = 0;
    return true;
}

static const char* running_name() {
    return vm.running_native && vm.running_native->name ? vm.running_native->name->text : "?";
}

static const Value& need_block(const Value& v, const char* arg) {
    if (v.type != T_BLOCK && v.type != T_PAREN) raise_error("expect-arg", running_name(), arg);
    return v;
}

static const Value& need_word(const Value& v) {
    if (!is_word_type(v.type)) raise_error("expect-arg", running_name(), "word");
    return v;
}

static inline Value run(const Value& blk) { return ev_block_here(blk.ser); }

// A case action or switch default that is not a block: a word gives its value uncalled.
static Value single_value(const Value& v) {
    if (v.type == T_BLOCK || v.type == T_PAREN) return run(v);
    if (v.type != T_WORD) return v;
    Value* found = word_resolve(v);
    if (!found) raise_error("not-defined", v.word.sym->text);
    return *found;
}

// The word's slot: its binding frame (or the current context) and their parents.
static Value* var_slot(const Value& word) {
    return frm_find_chain(word.word.bind ? word.word.bind : vm.current, word.word.sym);
}

// The loops keep their words in cells of their own, so the position a word was found at is
// remembered in that cell from one round to the next (word_resolve_hinted checks it).
static Q_HOT void set_loop_var(Value& word, const Value& v) {
    Value* slot = word_resolve_hinted(&word);
    if (!slot) slot = loop_var(word);
    // A function set or replaced: the body's plan checks its words again.
    if (is_func_type(v.type) || is_func_type(slot->type)) vm.word_changes++;
    *slot = v;
}

// A loop's body. Its first run enters one nesting level that the later runs share: each run
// would enter and leave that same level. A body of natives runs through its plan (made on
// its second run); a body that has none is walked for the rest of the loop.
struct LoopBody {
    Series* blk;
    std::optional<DepthGuard> depth;
    bool walk_only = false;
    uint64_t number = ++vm.loops;
    explicit LoopBody(const Value& body) : blk(body.ser) {}
    Value run() {
        if (!depth) depth.emplace();
        if (!walk_only) {
            Value out;
            BodyRun ran = plan_run_block(blk, &out, number);
            if (ran == BODY_RAN) return out;
            walk_only = ran == BODY_UNPLANNED;
        }
        vm.word_changes++;  // what a walk sets, a plan of the loop (while's other block) checks again
        return ev_block_entered(blk);
    }
};

// The loop count of loop and repeat: an integer, or a decimal taken toward zero.
static int64_t count_of(const Value& v) {
    if (v.type == T_INTEGER) return v.i;
    if (v.type == T_DECIMAL) return v.d >= 9.2e18 ? INT64_MAX : v.d <= 0 || v.d != v.d ? 0 : (int64_t)v.d;
    raise_error("expect-arg", running_name(), "count");
}

// ---- conditionals -----------------------------------------------------------

// The evaluator runs these three without the native call when it can (eval/call.h).
NATIVE(n_if) { *out = branch_op(BR_IF, a); }
NATIVE(n_unless) { *out = branch_op(BR_UNLESS, a); }
NATIVE(n_either) { *out = branch_op(BR_EITHER, a); }

// any and all walk the block from its index; a break or return stops them too.
static void any_all(Value* out, const Value& blk, bool want_any) {
    if (blk.type != T_BLOCK && blk.type != T_PAREN) { *out = blk; return; }
    DepthGuard depth;
    Series* s = blk.ser;
    int32_t pos = (int32_t)val_pos(blk);
    Value last = val_none();
    while (pos < s->len && vm.unwind == 0) {
        last = ev_next(s, pos);
        if (truthy(last) == want_any) {
            *out = want_any ? last : val_none();
            return;
        }
    }
    *out = want_any ? val_none() : last;
}

NATIVE(n_any) { any_all(out, a[0], true); }
NATIVE(n_all) { any_all(out, a[0], false); }

NATIVE(n_case) {
    if (a[0].type != T_BLOCK) return;
    bool all = fn_ref_used(a, "all");
    DepthGuard depth;
    Series* s = a[0].ser;
    int32_t pos = 0;
    while (pos < s->len && vm.unwind == 0) {
        Value cond = ev_next(s, pos);
        bool has_action = pos < s->len;
        Value action = has_action ? *ser_at(s, pos++) : val_none();
        if (!truthy(cond)) continue;
        *out = has_action ? single_value(action) : cond;
        if (!all) return;
    }
}

// A datatype matches a word spelled like its name, with or without the "!".
static bool datatype_word_match(const Value& dt, const Value& w) {
    if (dt.type != T_DATATYPE || w.type < T_WORD || w.type > T_LIT_WORD) return false;
    if (dt.i < 0 || dt.i > T_PORT_NAME) return false;
    const char* name = val_type_names[dt.i];
    size_t n = strlen(name) - 1;  // without the "!"
    const Symbol* sym = w.word.sym;
    return sym_is(sym, name) || (sym->len == n && strncasecmp(sym->text, name, n) == 0);
}

static bool switch_match(const Value& elem, const Value& v) {
    return equal_values(elem, v, false) || datatype_word_match(elem, v) || datatype_word_match(v, elem);
}

NATIVE(n_switch) {
    if (a[1].type != T_BLOCK) return;
    const Value& value = a[0];
    Series* s = a[1].ser;
    bool matched = false;
    for (int32_t i = 0; i < s->len; i++) {
        const Value elem = *ser_at(s, i);
        if (elem.type == T_BLOCK || elem.type == T_PAREN) {
            if (matched) { *out = run(elem); return; }
        } else if (!matched && switch_match(elem, value)) {
            matched = true;
        }
    }
    int def = fn_ref_slot(vm.running_native, "default");
    if (def >= 0 && truthy(a[def])) *out = single_value(a[def + 1]);
}

// ---- loops ------------------------------------------------------------------

NATIVE(n_while) {
    const Value& cond = need_block(a[0], "cond-block");
    const Value& body = need_block(a[1], "body-block");
    LoopGate gate;
    LoopBody run_cond(cond), run_body(body);
    for (;;) {
        Value c = run_cond.run();
        if (loop_ends() || !truthy(c) || !gate.open()) return;
        *out = run_body.run();
        if (loop_ends()) return;
    }
}

NATIVE(n_until) {
    const Value& body = need_block(a[0], "block");
    LoopGate gate;
    LoopBody run_body(body);
    while (gate.open()) {
        *out = run_body.run();
        if (loop_ends() || truthy(*out)) return;
    }
}

NATIVE(n_loop) {
    int64_t n = count_of(a[0]);
    const Value& body = need_block(a[1], "block");
    LoopGate gate;
    LoopBody run_body(body);
    for (int64_t i = 0; i < n && gate.open(); i++) {
        *out = run_body.run();
        if (loop_ends()) return;
    }
}

NATIVE(n_forever) {
    const Value& body = need_block(a[0], "block");
    LoopGate gate;
    LoopBody run_body(body);
    while (gate.open()) {
        *out = run_body.run();
        if (loop_ends()) return;
    }
}

NATIVE(n_repeat) {
    Value word = need_word(a[0]);
    int64_t n = count_of(a[1]);
    const Value& body = need_block(a[2], "body");
    LoopGate gate;
    LoopBody run_body(body);
    for (int64_t i = 1; i <= n && gate.open(); i++) {
        set_loop_var(word, val_int(i));
        *out = run_body.run();
        if (loop_ends()) return;
    }
}

enum { kMaxForeachWords = 32 };

// The word or words of foreach, from a block's index; 1 to 32 words.
static int foreach_words(const Value& spec, Value* words) {
    if (is_word_type(spec.type)) {
        words[0] = spec;
        return 1;
    }
    if (spec.type != T_BLOCK) raise_error("expect-arg", "foreach", "word");
    int64_t n = val_len(spec);
    if (n < 1 || n > kMaxForeachWords) raise_error("invalid-arg", "foreach", "1 to 32 words");
    for (int64_t i = 0; i < n; i++) {
        words[i] = val_head(spec)[i];
        if (!is_word_type(words[i].type)) raise_error("invalid-arg", "foreach", "word");
    }
    return (int)n;
}

NATIVE(n_foreach) {
    Value words[kMaxForeachWords];
    int nwords = foreach_words(a[0], words);
    const Value& data = a[1];
    const Value& body = need_block(a[2], "body");
    if (data.type != T_STRING && data.type != T_BLOCK && data.type != T_PAREN) return;
    Series* s = data.ser;
    bool text = data.type == T_STRING;
    int step = text ? 1 : nwords;
    LoopGate gate;
    LoopBody run_body(body);
    for (int64_t pos = val_pos(data); pos < s->len && gate.open(); pos += step) {
        if (text) {
            set_loop_var(words[0], val_char(ser_bytes(s)[pos]));
        } else {
            for (int k = 0; k < nwords; k++)
                set_loop_var(words[k], pos + k < s->len ? *ser_at(s, pos + k) : val_none());
        }
        *out = run_body.run();
        if (loop_ends()) return;
    }
}

static bool walkable(const Value* v) {
    return v && (v->type == T_STRING || v->type == T_BINARY || v->type == T_BLOCK);
}

// Puts the word's value back as it was before the loop, however the loop ends.
struct WordRestore {
    Value word, saved;
    ~WordRestore() {
        if (Value* slot = var_slot(word)) *slot = saved;
    }
};

static void forskip_run(Value* out, const Value& word, int64_t step, const Value& body) {
    const Value* start = var_slot(word);
    if (!start) return;
    WordRestore restore{word, *start};
    LoopGate gate;
    for (;;) {
        Value* v = var_slot(word);
        if (!gate.open() || !walkable(v) || v->index >= v->ser->len) return;
        *out = run(body);
        if (loop_ends()) return;
        v = var_slot(word);  // the body may have moved the frame's storage
        if (!walkable(v)) return;
        int64_t next = (int64_t)v->index + step;
        v->index = (int32_t)(next < v->ser->len ? next : v->ser->len);
    }
}

NATIVE(n_forall) { forskip_run(out, need_word(a[0]), 1, need_block(a[1], "body")); }

NATIVE(n_forskip) {
    // read in full: any step past the series' length reaches its tail
    int64_t step = a[1].type == T_INTEGER ? std::clamp<int64_t>(a[1].i, 1, INT32_MAX) : 1;
    forskip_run(out, need_word(a[0]), step, need_block(a[2], "body"));
}

NATIVE(n_for) {
    Value word = need_word(a[0]);
    const Value& end = a[2];
    const Value& body = need_block(a[4], "body");
    Value cur = a[1];
    Value bump = compare_values(a[3], val_dec(0.0)) == 0 ? val_int(1) : a[3];
    int dir = compare_values(val_dec(0.0), bump);
    int64_t limit = loop_limit();
    int64_t cap = limit == 0 ? 1000000 : limit < 0 ? 0 : limit;
    for (int64_t n = 0; n < cap; n++) {
        int c = compare_values(cur, end);
        if ((dir == -1 && c > 0) || (dir == 1 && c < 0)) return;
        set_loop_var(word, cur);
        *out = run(body);
        if (loop_ends()) return;
        cur = arith(cur, bump, OP_ADD);
    }
}

extern const NativeImpl lib_control[] = {
    {"if", n_if, nullptr, {FOP_NONE, BR_IF}}, {"unless", n_unless, nullptr, {FOP_NONE, BR_UNLESS}},
    {"either", n_either, nullptr, {FOP_NONE, BR_EITHER}}, {"any", n_any}, {"all", n_all},
    {"case", n_case}, {"switch", n_switch}, {"while", n_while}, {"until", n_until},
    {"loop", n_loop}, {"forever", n_forever}, {"repeat", n_repeat}, {"foreach", n_foreach},
    {"forall", n_forall}, {"forskip", n_forskip}, {"for", n_for}, {nullptr, nullptr}};
