// Function bodies that only call natives, run without walking them. A body made of calls of
// natives whose routines work on their values alone (the `data_only` trait, and the
// two-operand operators), conditionals with literal branch blocks, the function's own
// arguments, words holding plain values and literals is planned when the function is first
// called: a tree of direct native calls with every word resolved. A call then runs the tree
// on the caller's argument vector, without filling the function's frame or looking words up.
//
// What the tree assumes is checked at every call before anything runs (plan_holds):
// - the blocks it was made from say what they said (their cells against a copy; a word's
//   position hint may differ, the cell's meaning may not);
// - the frame epoch is the one it was made at, so each slot found for a word is still that
//   word's slot, and a spelling looked up from the function's frame finds the same slot;
// - each word that named a native still holds that native, and each word read for its value
//   holds no function (a function there would take arguments: another tree).
// Nothing in the tree can set a word or run script code, so what held at the start holds
// to the end. When a check fails the plan is made again; a body that cannot be planned is
// walked as usual from then on.
#include "plan.h"
#include <emmintrin.h>
#include <cstring>
#include <vector>
#include "call.h"
#include "core/series.h"
#include "eval.h"
#include "native.h"

namespace {

enum Kind : uint8_t { K_CONST, K_ARG, K_WORD, K_CALL, K_INFIX, K_BRANCH, K_SEQ };

struct Node {
    uint8_t kind;
    uint8_t op;           // K_BRANCH: the BranchOp
    int32_t slot;         // K_ARG: the argument's slot
    int32_t first, n;     // the children: kids[first .. first + n)
    int32_t refs, nrefs;  // K_CALL: refinement flag slots set, ref_slots[refs .. refs + nrefs)
    Func* fn;             // K_CALL, K_INFIX, K_BRANCH: the native
    const Value* held;    // K_WORD: the slot read
    Series* blk;          // where evaluating the node starts (the trace position)
    int32_t pos;
    Value konst;          // K_CONST
};

// A word's slot and what it must still hold.
struct Guard {
    const Value* slot;
    Func* fn;        // the native it named, or null: no function (or anything, for `any`)
    Series* ser;     // where the word is, to look it up again when the frame epoch moves
    int32_t pos;
    uint8_t infix;   // looked up as the infix look does, from the function's frame
    uint8_t any;     // read as a get-word: any value
};

// A block the plan was made from, and where the copy of its cells starts.
struct Source {
    Series* ser;
    int32_t len;
    int32_t at;
};

constexpr int kMaxNodes = 64;                   // small bodies only
constexpr uintptr_t kStackMargin = 64 * 1024;   // room the natives of a run may take

}  // namespace

struct Plan {
    std::vector<Node> nodes;
    std::vector<int32_t> kids;
    std::vector<int32_t> ref_slots;
    std::vector<int32_t> ends;        // K_SEQ: where each statement ends, ends[refs .. refs + n)
    std::vector<Guard> guards;
    std::vector<int32_t> arg_guards;  // argument slots read as plain words
    std::vector<Source> sources;
    std::vector<Value> cells;         // the copies of the sources' cells
    uint64_t epoch = 0;
    uint64_t writes = 0;              // vm.watched_writes when the sources were last compared
    int depth = 0;                    // nesting levels a run may take
    int root = -1;
};

namespace {

// ---- making a plan ----------------------------------------------------------------

struct Maker {
    Plan& p;
    Func* f;
    bool ok = true;

    int fail() {
        ok = false;
        return -1;
    }

    int add(const Node& n, const std::vector<int32_t>& kids) {
        if (!ok || p.nodes.size() >= kMaxNodes) return fail();
        Node m = n;
        m.first = (int32_t)p.kids.size();
        m.n = (int32_t)kids.size();
        p.kids.insert(p.kids.end(), kids.begin(), kids.end());
        p.nodes.push_back(m);
        return (int)p.nodes.size() - 1;
    }

    void guard(const Value* slot, Func* fn, Series* ser, int32_t pos, bool infix = false, bool any = false) {
        p.guards.push_back({slot, fn, ser, pos, infix, any});
    }

    void guard_arg(int32_t slot) {
        for (int32_t a : p.arg_guards)
            if (a == slot) return;
        p.arg_guards.push_back(slot);
    }

    void note_source(Series* s) {
        for (const Source& src : p.sources)
            if (src.ser == s) return;
        p.sources.push_back({s, s->len, 0});
    }

    // The word's slot, found as evaluating it finds it; null unless looking its spelling up
    // from the function's frame (as the infix look does) finds the same slot.
    Value* slot_of(Value* cell) {
        Value* slot = word_resolve_hinted(cell);
        if (!slot || slot != frm_find_chain_cell(f->locals, cell)) return nullptr;
        return slot;
    }

    int arg_slot(const Value* slot) const {
        const Frame* fr = f->locals;
        if (slot < fr->values || slot >= fr->values + fr->count) return -1;
        int i = (int)(slot - fr->values);
        return i < f->nslots ? i : -2;  // -2: a local, which the plan does not fill
    }

    // Each cell of a block, as ev_run_block evaluates them.
    int seq(Series* blk) {
        note_source(blk);
        std::vector<int32_t> kids, ends;
        int32_t pos = 0;
        while (ok && pos < blk->len) {
            kids.push_back(expr(blk, pos));
            ends.push_back(pos);
        }
        Node n{};
        n.kind = K_SEQ;
        n.blk = blk;
        n.refs = (int32_t)p.ends.size();
        p.ends.insert(p.ends.end(), ends.begin(), ends.end());
        return add(n, kids);
    }

    // One expression, as ev_next takes it: an operand and the infix operators after it.
    int expr(Series* blk, int32_t& pos) {
        if (!ok || pos >= blk->len || ser_at(blk, pos)->type == T_SET_WORD) return fail();
        int left = operand(blk, pos);
        while (ok && pos < blk->len) {
            Value* cell = ser_at(blk, pos);
            if (cell->type != T_WORD) break;
            Value* slot = frm_find_chain_cell(f->locals, cell);
            if (!slot || slot->type != T_NATIVE || !slot->fn->infix) break;
            Func* op = slot->fn;
            if (!op->fast_op && !op->data_only) return fail();
            guard(slot, op, blk, pos, true);
            Node n{};
            n.kind = K_INFIX;
            n.fn = op;
            n.blk = blk;
            n.pos = pos++;
            if (pos >= blk->len) return fail();
            int right = operand(blk, pos);
            left = add(n, {left, right});
        }
        return left;
    }

    // One cell, as ev_cell evaluates it.
    int operand(Series* blk, int32_t& pos) {
        Value* cell = ser_at(blk, pos);
        Node n{};
        n.blk = blk;
        n.pos = pos++;
        if (!is_active_type(cell->type)) {
            n.kind = K_CONST;
            n.konst = *cell;
            return add(n, {});
        }
        switch (cell->type) {
        case T_LIT_WORD:
            n.kind = K_CONST;
            n.konst = val_with_type(*cell, T_WORD);
            return add(n, {});
        case T_GET_WORD:
        case T_WORD: {
            Value* slot = slot_of(cell);
            if (!slot) return fail();
            int arg = arg_slot(slot);
            if (arg == -2) return fail();
            bool get = cell->type == T_GET_WORD;
            if (!get && slot->type == T_NATIVE) return call(slot, {}, blk, n.pos, blk, pos, n);
            if (!get && is_func_type(slot->type)) return fail();
            if (arg >= 0) {
                n.kind = K_ARG;
                n.slot = arg;
                if (!get) guard_arg(arg);
            } else {
                n.kind = K_WORD;
                n.held = slot;
                guard(slot, nullptr, blk, n.pos, false, get);
            }
            return add(n, {});
        }
        case T_PATH:
            return path_call(cell, blk, pos, n);
        default:
            return fail();
        }
    }

    // A path of a native's name and flag refinements, as path_eval applies it.
    int path_call(Value* cell, Series* blk, int32_t& pos, Node& n) {
        Series* ps = cell->ser;
        if (ps->len < 2 || ser_at(ps, 0)->type != T_WORD) return fail();
        note_source(ps);
        Value* slot = slot_of(ser_at(ps, 0));
        if (!slot || slot->type != T_NATIVE) return fail();
        Func* fn = slot->fn;
        std::vector<int32_t> refs;
        for (int32_t i = 1; i < ps->len; i++) {
            const Value& w = *ser_at(ps, i);
            if (w.type != T_WORD) return fail();
            int s = -1;
            for (int k = fn->nargs; k < fn->nslots; k++)
                if (fn->slots[k].is_ref && fn->slots[k].name == w.word.sym) s = k;
            if (s < 0 || fn->slots[s].nrefargs != 0) return fail();
            for (int32_t r : refs)
                if (r == s) return fail();
            refs.push_back(s);
        }
        return call(slot, refs, ps, 0, blk, pos, n);
    }

    // A native named at n's cell, its arguments gathered from pos, as ev_apply_fn applies it.
    int call(Value* slot, const std::vector<int32_t>& refs, Series* wser, int32_t wpos, Series* blk, int32_t& pos,
             Node& n) {
        Func* fn = slot->fn;
        if (fn->is_routine || fn->infix || fn->apply_rule != APPLY_SPEC || !fn->native_fn || !fn->slots)
            return fail();
        for (int i = 0; i < fn->nargs; i++)
            if (fn->slots[i].kind != ARG_EVAL) return fail();
        guard(slot, fn, wser, wpos);
        n.fn = fn;
        std::vector<int32_t> kids;
        if (fn->branch_op) {
            if (!refs.empty() || fn->nargs != (fn->branch_op == BR_EITHER ? 3 : 2)) return fail();
            n.kind = K_BRANCH;
            n.op = fn->branch_op;
            kids.push_back(expr(blk, pos));
            for (int i = 1; ok && i < fn->nargs; i++) {
                int b = expr(blk, pos);
                if (!ok || p.nodes[b].kind != K_CONST || p.nodes[b].konst.type != T_BLOCK) return fail();
                kids.push_back(seq(p.nodes[b].konst.ser));
            }
        } else {
            if (!fn->data_only && !fn->fast_op) return fail();
            n.kind = K_CALL;
            for (int i = 0; ok && i < fn->nargs; i++) kids.push_back(expr(blk, pos));
            n.refs = (int32_t)p.ref_slots.size();
            n.nrefs = (int32_t)refs.size();
            p.ref_slots.insert(p.ref_slots.end(), refs.begin(), refs.end());
        }
        if (fn->nrefs > 0 && pos < blk->len && ser_at(blk, pos)->type == T_REFINEMENT) return fail();
        return add(n, kids);
    }
};

int depth_of(const Plan& p, int i) {
    const Node& n = p.nodes[i];
    int d = 0;
    for (int k = 0; k < n.n; k++) {
        int c = depth_of(p, p.kids[n.first + k]);
        if (c > d) d = c;
    }
    return d + (n.kind == K_CALL || n.kind == K_INFIX || n.kind == K_BRANCH || n.kind == K_SEQ);
}

__attribute__((noinline)) Plan* make_plan(Func* f) {
    if (f->body.type != T_BLOCK || f->body.index != 0 || !f->locals || f->locals->count < f->nslots) return nullptr;
    Plan* p = new Plan;
    Maker m{*p, f};
    {
        ContextGuard cg(f->locals);
        p->root = m.seq(f->body.ser);
    }
    if (!m.ok) {
        delete p;
        return nullptr;
    }
    // The cells are copied last: resolving the words refreshed their hints.
    for (Source& s : p->sources) {
        s.at = (int32_t)p->cells.size();
        p->cells.insert(p->cells.end(), ser_values(s.ser), ser_values(s.ser) + s.len);
        s.ser->watched = 1;
    }
    p->writes = vm.watched_writes;
    p->depth = depth_of(*p, p->root);
    p->epoch = vm.frame_epoch;
    return p;
}

// ---- checking a plan ----------------------------------------------------------------

// What evaluating a cell depends on: a word's datatype, spelling and binding; any other
// cell's every byte but the flags (line breaks) and, for words, the position hint.
bool same_meaning(const Value& now, const Value& was) {
    if (now.type != was.type) return false;
    if (is_word_type(now.type)) return now.word.sym == was.word.sym && now.word.bind == was.word.bind;
    return now.index == was.index && memcmp(&now.i, &was.i, sizeof(Value) - offsetof(Value, i)) == 0;
}

// Some byte of the n cells differs from the copies.
bool cells_differ(const Value* now, const Value* was, int32_t n) {
    __m128i diff = _mm_setzero_si128();
    for (int32_t i = 0; i < n; i++) {
        const __m128i* a = reinterpret_cast<const __m128i*>(now + i);
        const __m128i* b = reinterpret_cast<const __m128i*>(was + i);
        diff = _mm_or_si128(diff, _mm_xor_si128(_mm_loadu_si128(a), _mm_loadu_si128(b)));
        diff = _mm_or_si128(diff, _mm_xor_si128(_mm_loadu_si128(a + 1), _mm_loadu_si128(b + 1)));
    }
    return _mm_movemask_epi8(_mm_cmpeq_epi8(diff, _mm_setzero_si128())) != 0xFFFF;
}

// A hint moved: the cells are compared by meaning and the copies refreshed.
__attribute__((noinline)) bool same_meanings(const Series* s, Value* was) {
    for (int32_t i = 0; i < s->len; i++)
        if (!same_meaning(*ser_at(s, i), was[i])) return false;
    if (s->len > 0) memcpy(static_cast<void*>(was), s->data, sizeof(Value) * s->len);
    return true;
}

// Some watched block was written since the sources were last compared: they are compared
// now (the write may have been to another block, or may have left the meaning alone).
__attribute__((noinline)) bool sources_hold(Plan* p) {
    for (const Source& s : p->sources) {
        Value* was = p->cells.data() + s.at;
        if (s.ser->len != s.len) return false;
        if (cells_differ(ser_values(s.ser), was, s.len) && !same_meanings(s.ser, was)) return false;
    }
    p->writes = vm.watched_writes;
    return true;
}

// The frame epoch moved (a frame somewhere gained an entry): each word is looked up again
// and must find the slot it found.
__attribute__((noinline)) bool slots_hold(Plan* p, Func* f) {
    ContextGuard cg(f->locals);
    for (const Guard& g : p->guards) {
        Value* cell = ser_at(g.ser, g.pos);
        Value* chain = frm_find_chain_cell(f->locals, cell);
        if (chain != g.slot || (!g.infix && word_resolve_hinted(cell) != g.slot)) return false;
    }
    p->epoch = vm.frame_epoch;
    return true;
}

bool plan_holds(Plan* p, Func* f, const Value* args) {
    if (p->writes != vm.watched_writes && !sources_hold(p)) return false;
    if (p->epoch != vm.frame_epoch && !slots_hold(p, f)) return false;
    for (const Guard& g : p->guards) {
        if (g.fn ? g.slot->type != T_NATIVE || g.slot->fn != g.fn : !g.any && is_func_type(g.slot->type)) return false;
    }
    for (int32_t a : p->arg_guards)
        if (is_func_type(args[a].type)) return false;
    return true;
}

// ---- running a plan -------------------------------------------------------------------

// The rest of the body from pos, walked as call_user walks it, the frame filled as the
// walk expects.
__attribute__((noinline)) void walk_on(Func* f, Series* body, int32_t pos, Value* args, Value* out) {
    Frame* fr = f->locals;
    {
        FrameSave save(fr);
        for (int i = 0; i < f->nslots; i++) fr->values[i] = args[i];
        ContextGuard cg(fr);
        while (pos < body->len && vm.unwind == 0) {
            if (vm.interrupt_pending) {
                vm.interrupt_pending = 0;
                throw Interrupted{};
            }
            *out = ev_next(body, pos);
        }
    }
    if (vm.unwind == 2) {
        vm.unwind = 0;
        *out = vm.return_slot;
    }
}

void run(const Plan& p, int i, Value* args, Value* out);

// A child's value: the arguments and literals most children are, without a call.
inline void run_kid(const Plan& p, int i, Value* args, Value* out) {
    const Node& c = p.nodes[i];
    if (c.kind == K_ARG) *out = args[c.slot];
    else if (c.kind == K_CONST) *out = c.konst;
    else run(p, i, args, out);
}

// A native's call through its argument vector, as apply_plain and apply_general make it;
// `gathered`: the plain arguments already evaluated for a quick answer that declined.
__attribute__((noinline)) void call_by_vector(const Plan& p, const Node& n, Value* args, const Value* gathered,
                                              Value* out) {
    Func* fn = n.fn;
    ArgMark mark;
    int cells = arg_cells(fn);
    Value* v = argstack_alloc(cells);
    if (gathered) {
        cells_copy(v, gathered, n.n);
        cells_clear(v + n.n, cells - n.n);
    } else {
        native_cells_clear(v + fn->nargs, cells - fn->nargs);
        for (int k = 0; k < n.n; k++) run_kid(p, p.kids[n.first + k], args, &v[k]);
        for (int r = 0; r < n.nrefs; r++) v[p.ref_slots[n.refs + r]] = val_logic(true);
    }
    *out = call_native(fn, v, fn->nslots);
}

// A native's call, through its operator or quick answer when it has one (as apply_quick).
inline void run_call(const Plan& p, const Node& n, Value* args, Value* out) {
    Func* fn = n.fn;
    vm.trace_blk = n.blk;  // where an error in the native is reported
    vm.trace_pos = n.pos;
    if (n.nrefs != 0 || !(fn->fast_op || fn->quick) || n.n > kMaxQuickArgs)
        return call_by_vector(p, n, args, nullptr, out);
    const int32_t* kid = &p.kids[n.first];
    Value a[kMaxQuickArgs];
    for (int k = 0; k < n.n; k++) run_kid(p, kid[k], args, &a[k]);
    if (fn->fast_op) *out = fast_op(fn->fast_op, a[0], a[1]);
    else if (!fn->quick(out, a, n.n)) call_by_vector(p, n, args, a, out);
}

void run_seq(const Plan& p, const Node& n, Value* args, Value* out) {
    *out = val_unset();
    for (int k = 0; k < n.n; k++) {
        if (vm.interrupt_pending) {
            vm.interrupt_pending = 0;
            throw Interrupted{};
        }
        run_kid(p, p.kids[n.first + k], args, out);
    }
}

// The body's statements, each followed by the check that no native of the run changed a
// block of the plan (the function's own body given as a series); when one did, the body
// is walked on from there, as the walk would have gone on reading the block as it now is.
void run_body(Plan& p, Func* f, const Node& n, Value* args, Value* out) {
    *out = val_unset();
    for (int k = 0; k < n.n; k++) {
        if (vm.interrupt_pending) {
            vm.interrupt_pending = 0;
            throw Interrupted{};
        }
        run_kid(p, p.kids[n.first + k], args, out);
        if (p.writes != vm.watched_writes && !sources_hold(&p))
            return walk_on(f, n.blk, p.ends[n.refs + k], args, out);
    }
}

void run(const Plan& p, int i, Value* args, Value* out) {
    const Node& n = p.nodes[i];
    switch (n.kind) {
    case K_CONST: *out = n.konst; return;
    case K_ARG: *out = args[n.slot]; return;
    case K_WORD: *out = *n.held; return;
    case K_CALL: return run_call(p, n, args, out);
    case K_INFIX: {
        Value a, b;
        run_kid(p, p.kids[n.first], args, &a);
        run_kid(p, p.kids[n.first + 1], args, &b);
        if (n.fn->fast_op) {
            *out = fast_op(n.fn->fast_op, a, b);
            return;
        }
        ArgMark mark;
        Value* v = argstack_push(n.fn->nslots > 2 ? n.fn->nslots : 2);
        v[0] = a;
        v[1] = b;
        *out = fn_call(n.fn, v, 2);
        return;
    }
    case K_BRANCH: {
        const int32_t* kid = &p.kids[n.first];
        Value c;
        run_kid(p, kid[0], args, &c);
        bool cond = truthy(c);
        int pick = n.op == BR_EITHER ? (cond ? kid[1] : kid[2]) : cond == (n.op == BR_IF) ? kid[1] : -1;
        if (pick < 0) *out = val_none();
        else run_seq(p, p.nodes[pick], args, out);
        return;
    }
    default: return run_seq(p, n, args, out);
    }
}

}  // namespace

bool plan_call(Func* f, Value* args, int count, Value* out) {
    if (count != f->nslots || vm.unwind) return false;
    Plan* p = f->plan;
    if (!p || !plan_holds(p, f, args)) {
        delete p;
        f->plan = p = make_plan(f);
        f->plan_state = p ? PLAN_MADE : PLAN_NONE;
        if (!p || !plan_holds(p, f, args)) return false;
    }
    char here;
    if (vm.depth_left <= p->depth + 1 || (uintptr_t)&here < (uintptr_t)vm.stack_limit + kStackMargin)
        return false;  // near the limits: the walk raises where it would
    ArgMark mark;
    Series* body = p->nodes[p->root].blk;
    run_body(*p, f, p->nodes[p->root], args, out);  // the plan may be gone once the walk went on
    vm.trace_blk = body;  // where the walk would have left the trace
    vm.trace_pos = body->len - 1;
    return true;
}
