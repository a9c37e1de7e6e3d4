// Gathering a function's arguments from the block being evaluated.
#include "core/raise.h"
#include "eval.h"
#include "call.h"
#include "func.h"
#include "native.h"

// An argument whose expression unwound (break, return, exit) left none in its place: the
// function is not called on it, the unwinding goes on.
static inline bool args_unwound() { return vm.unwind != 0; }

static Value quoted_arg(Series* blk, int32_t& pos) {
    if (pos >= blk->len) return val_unset();
    Value v = *ser_at(blk, pos++);
    if (v.type == T_WORD || v.type == T_SET_WORD || v.type == T_LIT_WORD) {
        v = val_with_type(v, T_WORD);
    } else if (v.type == T_GET_WORD) {
        Value* found = word_resolve(v);
        return found ? *found : val_unset();
    }
    return v;
}

static Value gather_one(uint8_t kind, Series* blk, int32_t& pos) {
    switch (kind) {
    case ARG_EVAL: return ev_next(blk, pos);
    case ARG_LITERAL: return pos < blk->len ? *ser_at(blk, pos++) : val_unset();
    default: return quoted_arg(blk, pos);
    }
}

// `do` applies a function that follows it to the values after that, as the function's own
// word would; an external routine too, which would otherwise get none! for every argument.
static Value apply_do(Func* f, Series* blk, int32_t& pos) {
    Value v = ev_next(blk, pos);
    if (args_unwound()) return val_none();
    if (is_func_type(v.type)) return ev_apply(v, blk, pos);
    Value* args = argstack_push(arg_cells(f));
    args[0] = v;
    return fn_call(f, args, 1);
}

// The word holds that very function (a further `make` after a function's spec and body).
static bool names_function(const Value& w, const Func* f) {
    const Value* v = word_resolve(w);
    return v && is_func_type(v->type) && v->fn == f;
}

// `make` reads as many values as its first argument's datatype needs.
static Value apply_make(Func* f, Series* blk, int32_t& pos) {
    Value* args = argstack_push(arg_cells(f));
    args[0] = ev_next(blk, pos);
    int count = 2;
    int t = args[0].type == T_DATATYPE ? (int)args[0].i : -1;
    if (t == T_FUNCTION) {
        args[1] = ev_next(blk, pos);
        args[2] = ev_next(blk, pos);
        count = 3;
        if (pos < blk->len) {
            const Value& nx = *ser_at(blk, pos);
            if (nx.type == T_PAREN || (nx.type == T_WORD && names_function(nx, f))) {
                args[3] = ev_next(blk, pos);
                count = 4;
            }
        }
    } else if (t == T_ROUTINE) {
        for (int i = 1; i < 4; i++) args[i] = ev_next(blk, pos);
        count = 4;
    } else if (t == T_STRUCT) {
        args[1] = ev_next(blk, pos);
        args[2] = pos < blk->len ? ev_next(blk, pos) : val_none();
        count = 3;
    } else {
        args[1] = ev_next(blk, pos);
    }
    if (args_unwound()) return val_none();
    return fn_call(f, args, count);
}

static int find_ref(const Func* f, const Symbol* s) {
    for (int i = f->nargs; i < f->nslots; i++)
        if (f->slots[i].is_ref && f->slots[i].name == s) return i;  // exact spelling
    return -1;
}

static void fill_ref(const Func* f, int slot, Value* args, Series* blk, int32_t& pos, bool by_kind) {
    args[slot] = val_logic(true);
    for (int k = 1; k <= f->slots[slot].nrefargs; k++)
        args[slot + k] = by_kind ? gather_one(f->slots[slot + k].kind, blk, pos) : ev_next(blk, pos);
}

static inline bool refinement_follows(const Func* f, Series* blk, int32_t pos) {
    return f->nrefs > 0 && pos < blk->len && ser_at(blk, pos)->type == T_REFINEMENT;
}

// Refinements written after the arguments, each filled once, up to the first that is not the
// function's own.
static void refinements_after_slow(const Func* f, Value* args, Series* blk, int32_t& pos);
static inline void refinements_after(const Func* f, Value* args, Series* blk, int32_t& pos) {
    if (refinement_follows(f, blk, pos)) refinements_after_slow(f, args, blk, pos);
}

static void refinements_after_slow(const Func* f, Value* args, Series* blk, int32_t& pos) {
    while (pos < blk->len && ser_at(blk, pos)->type == T_REFINEMENT) {
        int slot = find_ref(f, ser_at(blk, pos)->word.sym);
        if (slot < 0 || args[slot].type != T_NONE) break;
        pos++;
        fill_ref(f, slot, args, blk, pos, true);
    }
}

// Functions applied by their spec whose plain arguments are all evaluated, the usual kind:
// those take the short way below while no refinement is pending from a path.
static bool plain_call_spec(Func* f) {
    if (f->call_plain) return f->call_plain == 1;
    bool plain = f->apply_rule == APPLY_SPEC && !f->is_routine && !f->branch_op && f->slots;
    for (int i = 0; plain && i < f->nargs; i++) plain = f->slots[i].kind == ARG_EVAL;
    f->call_plain = plain ? 1 : 2;
    return plain;
}

static Value apply_plain(Func* f, Series* blk, int32_t& pos) {
    ArgMark mark;
    int nslots = f->nslots;
    int cells = arg_cells(f);
    Value* args = argstack_alloc(cells);
    native_cells_clear(args + f->nargs, cells - f->nargs);
    for (int i = 0; i < f->nargs; i++) ev_next_to(&args[i], blk, pos);
    refinements_after(f, args, blk, pos);
    if (args_unwound()) return val_none();
    return f->is_native ? call_native(f, args, nslots) : call_user(f, args, nslots);
}

Value ev_apply(const Value& fnval, Series* blk, int32_t& pos) { return ev_apply_fn(fnval.fn, blk, pos); }

// if, unless and either with plain arguments: gathered in place, no argument vector. A
// refinement after them (if's /else) takes the general way with what was gathered.
static bool plain_branch_spec(Func* f) {
    if (f->branch_plain) return f->branch_plain == 1;
    int want = f->branch_op == BR_EITHER ? 3 : 2;
    bool plain = f->nargs == want && !f->is_routine && f->slots;
    for (int i = 0; plain && i < want; i++) plain = f->slots[i].kind == ARG_EVAL;
    f->branch_plain = plain ? 1 : 2;
    return plain;
}

// A native's plain arguments, already gathered, with the refinements that follow them: the
// full call.
static Value call_gathered(Func* f, const Value* a, int n, Series* blk, int32_t& pos) {
    ArgMark mark;
    int cells = arg_cells(f);
    Value* args = argstack_alloc(cells);
    cells_copy(args, a, n);
    cells_clear(args + n, cells - n);
    refinements_after(f, args, blk, pos);
    if (args_unwound()) return val_none();
    return call_native(f, args, f->nslots);
}

static Value apply_branch(Func* f, Series* blk, int32_t& pos) {
    Value a[3];
    int n = f->nargs;
    for (int i = 0; i < n; i++) ev_next_to(&a[i], blk, pos);
    // unwound arguments need no check here: the branch chosen does not run while unwinding
    if (!refinement_follows(f, blk, pos)) return branch_op(f->branch_op, a);
    return call_gathered(f, a, n, blk, pos);
}

// A native with a quick answer: its arguments are gathered in place, and the full call is
// made only when the quick answer declines.
static Value apply_quick(Func* f, Series* blk, int32_t& pos) {
    Value a[kMaxQuickArgs];
    int n = f->nargs;
    for (int i = 0; i < n; i++) ev_next_to(&a[i], blk, pos);
    if (args_unwound()) return val_none();
    Value out;
    if (!refinement_follows(f, blk, pos) && f->quick(&out, a, n)) return out;
    return call_gathered(f, a, n, blk, pos);
}

// The general way: every kind of argument, the refinements a path named (refs), those
// written after the arguments.
static Value apply_general(Func* f, Series* blk, int32_t& pos, Symbol* const* refs, int nrefs) {
    ArgMark mark;
    if (f->apply_rule == APPLY_DO) return apply_do(f, blk, pos);
    if (f->apply_rule == APPLY_MAKE) return apply_make(f, blk, pos);
    int nslots = f->nslots;
    int cells = arg_cells(f);
    Value* args = argstack_alloc(cells);
    native_cells_clear(args + f->nargs, cells - f->nargs);  // the plain arguments are all written
    for (int i = 0; i < f->nargs; i++) {
        uint8_t kind = f->slots[i].kind;
        if (kind == ARG_EVAL) ev_next_to(&args[i], blk, pos);
        else args[i] = gather_one(kind, blk, pos);
    }
    for (int r = 0; r < nrefs; r++) {
        int slot = find_ref(f, refs[r]);
        if (slot >= 0 && args[slot].type == T_NONE) fill_ref(f, slot, args, blk, pos, false);
    }
    refinements_after(f, args, blk, pos);
    if (args_unwound()) return val_none();
    if (f->is_routine) return fn_call(f, args, nslots);
    return f->is_native ? call_native(f, args, nslots) : call_user(f, args, nslots);
}

// Gathering arguments nests as deeply as the expressions they hold (`not not ... x`), so
// one nesting level is counted around the gathering and the call together, whichever
// way the call is made (a user function's body is not counted again).
Value ev_apply_fn(Func* f, Series* blk, int32_t& pos) {
    DepthGuard depth;
    if (f->branch_op && plain_branch_spec(f)) return apply_branch(f, blk, pos);
    if (plain_call_spec(f))
        return f->quick && f->nargs <= kMaxQuickArgs ? apply_quick(f, blk, pos) : apply_plain(f, blk, pos);
    return apply_general(f, blk, pos, nullptr, 0);
}

Value ev_apply_refs(Func* f, Series* blk, int32_t& pos, const PendingRefs& refs) {
    if (refs.count == 0) return ev_apply_fn(f, blk, pos);
    DepthGuard depth;
    return apply_general(f, blk, pos, refs.syms, refs.count);
}
