#include "eval.h"
#include <sys/mman.h>
#include <cstdio>
#include <cstdlib>
#include "codec/mold.h"
#include "core/raise.h"
#include "call.h"
#include "func.h"
#include "native.h"
#include "path.h"


void depth_overflow() {
    vm.depth_left++;
    raise_error("stack-overflow");
}

// ---- argument stack ---------------------------------------------------------

static constexpr size_t kArgStackCells = size_t(1) << 22;
// Reserved address space; pages are committed only as deep calls touch them.
static Value* map_arg_stack() {
    void* p = mmap(nullptr, kArgStackCells * sizeof(Value), PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED) {
        fputs("cannot reserve the argument stack\n", stderr);
        abort();
    }
    vm.argsp = static_cast<Value*>(p);
    vm.arg_base = vm.argsp;  // the state record is ready: built without code
    return vm.argsp;
}
static Value* const g_argbase = map_arg_stack();
Value* const g_argend = g_argbase + kArgStackCells;

void argstack_overflow() { raise_error("stack-overflow"); }

// ---- words ------------------------------------------------------------------

[[noreturn]] static void report_undefined(const Value& w, Series* blk, int32_t pos) {
    fflush(stdout);
    fprintf(stderr, "** not-defined '%s' idx=%d len=%d root?=%d near:", w.word.sym->text, pos,
            blk->len, frm_find(vm.root, w.word.sym) ? 1 : 0);
    int32_t from = pos - 6 > 0 ? pos - 6 : 0;
    for (int32_t i = from; i <= pos + 5 && i < blk->len; i++)
        fprintf(stderr, " %s", mold_text(*ser_at(blk, i), true).c_str());
    fputc('\n', stderr);
    raise_error("not-defined", w.word.sym->text);
}

static const bool g_settrace_on = getenv("Q2_SETTRACE") != nullptr;

static void settrace(const Value& w) {
    if (!g_settrace_on) return;
    const Symbol* s = w.word.sym;
    if (strcmp(s->text, "facet-words") && strcmp(s->text, "vid-words") && strcmp(s->text, "track")) return;
    fprintf(stderr, "SET %s wc=%p Current=%p Root=%p\n", s->text, (void*)w.word.bind, (void*)vm.current,
            (void*)vm.root);
}

// A native made from a spec learns its table row and name from its first set-word.
static void name_function(const Value& w, const Value& v) {
    Func* f = v.fn;
    if (!f) return;
    if (v.type == T_NATIVE && f->native_index < 0 && !f->native_fn && !f->is_routine) {
        fn_set_native_row(f, reg_find_row(w.word.sym->text));
        f->name = w.word.sym;
    } else if (v.type == T_FUNCTION && !f->name) {
        f->name = w.word.sym;
    }
}

void ev_store_setword(const Value& w, const Value& v) {
    settrace(w);
    if (v.type == T_NATIVE || v.type == T_FUNCTION) name_function(w, v);
    word_assign_setword(w, v);
}

// A set-word's spelling and binding, read before its value is computed (the block may
// change meanwhile).
struct SetWordRef {
    Symbol* sym;
    Frame* bind;
};

// Stores through the set-word cell at blk[at] when it is still the same set-word, so its
// position hints serve the next store.
// Nothing is stored while the value's expression unwinds (break, return, exit): it has no value.
static Q_HOT void store_setword_at(SetWordRef w, Series* blk, int32_t at, const Value& v) {
    if (vm.unwind) return;
    Value* cell = at < blk->len ? ser_at(blk, at) : nullptr;
    if (!g_settrace_on && v.type != T_NATIVE && v.type != T_FUNCTION && cell && cell->type == T_SET_WORD &&
        cell->word.sym == w.sym && cell->word.bind == w.bind)
        return word_assign_setword_cell(cell, v);
    ev_store_setword(val_word_sym(T_SET_WORD, w.sym, w.bind), v);
}

// ---- the loop ---------------------------------------------------------------

// The active datatypes ev_cell does not take itself: set-words, get-words, lit-words and
// get-paths.
static Value ev_active(Value* cell, Series* blk, int32_t& pos) {
    switch (cell->type) {
    case T_SET_WORD: {  // an operand such as `1 + a: 2`: nests like an argument
        DepthGuard depth;
        SetWordRef w{cell->word.sym, cell->word.bind};
        int32_t at = pos - 1;
        Value r = ev_next(blk, pos);
        store_setword_at(w, blk, at, r);
        return r;
    }
    case T_GET_WORD: {
        Value* found = word_resolve_hinted(cell);
        if (!found) raise_error("not-defined", cell->word.sym->text);
        return *found;
    }
    case T_LIT_WORD:
        return val_with_type(*cell, T_WORD);
    default: {  // T_GET_PATH
        Value v = *cell;
        return path_get(v);
    }
    }
}

static __attribute__((noinline)) Value ev_setpath(Value* cell, Series* blk, int32_t& pos) {
    stack_check();  // chains of set-paths nest: the stack bounds them (a counted level costs
                    // the hot set-path more than the check)
    return path_set(*cell, blk, pos);  // reads the cell before evaluating
}

// Evaluate one, for a position before the end of the block.
static Q_HOT Value ev_cell(Series* blk, int32_t& pos) {
    vm.trace_blk = blk;
    vm.trace_pos = pos;
    Value* cell = ser_at(blk, pos++);
    if (!is_active_type(cell->type)) return *cell;
    if (cell->type != T_WORD) {
        if (cell->type == T_PAREN) return ev_block_here(cell->ser);
        if (cell->type == T_PATH) return path_eval(*cell, blk, pos);  // reads the cell before evaluating
        if (cell->type == T_SET_PATH) return ev_setpath(cell, blk, pos);
        return ev_active(cell, blk, pos);
    }
    Value* found = word_resolve_hinted(cell);
    if (!found) report_undefined(*cell, blk, pos);
    if (is_func_type(found->type)) return ev_apply_fn(found->fn, blk, pos);
    return *found;
}

// An infix operator that is not one of the fast two-operand natives, applied to *r and right.
static void apply_infix_call(Func* op, Value* r, const Value& right) {
    if (vm.unwind) {
        *r = val_none();
        return;
    }
    ArgMark mark;
    Value* args = argstack_push(op->nslots > 2 ? op->nslots : 2);
    args[0] = *r;
    args[1] = right;
    *r = fn_call(op, args, 2);
}

// The infix native named by the word at the cell in the current context chain (the
// word's own binding is not consulted), or null.
static Q_HOT Func* infix_at(Value* cell) {
    if (cell->type != T_WORD) return nullptr;
    const Value* f = frm_find_chain_cell(vm.current, cell);
    if (!f || f->type != T_NATIVE || !f->fn->infix) return nullptr;
    return f->fn;
}

// The infix operators following a complete value r, looked for at pos; r is updated in
// place (the caller's own cell, so no copies pass between the steps). `op`: the first
// operator when the caller has already found it.
// An operand that unwound (break, return, exit) leaves none, on which nothing may be
// computed: the operators other than two integers' look first. What follows an unwound
// operand evaluates to nothing (every call, store and block checks), so the chain runs on.
static Q_HOT void infix_chain(Value& r, Series* blk, int32_t& pos, Func* op = nullptr) {
    while (op || (pos < blk->len && (op = infix_at(ser_at(blk, pos))))) {
        pos++;
        Value right = pos < blk->len ? ev_cell(blk, pos) : val_unset();
        if (op->fast_op) fast_op_unless_unwound(op->fast_op, r, right);
        else apply_infix_call(op, &r, right);
        op = nullptr;
    }
}

// A function or an unresolved word leading ev_next_word's expression, out of line: the
// general step's frame is large.
static __attribute__((noinline)) void word_through_next(Value* out, Series* blk, int32_t& pos) {
    *out = ev_next(blk, pos);
}

// An expression led by a word (at pos, before the end): as ev_next takes it, its value and
// any infix operators after it.
void ev_next_word(Value* out, Series* blk, int32_t& pos) {
    Value* cell = ser_at(blk, pos);
    const Value* v = word_resolve_hinted(cell);
    if (!v || is_func_type(v->type)) return word_through_next(out, blk, pos);
    int32_t p = pos;
    vm.trace_blk = blk;
    vm.trace_pos = p++;
    pos = p;
    if (p < blk->len)
        if (Func* op = infix_at(ser_at(blk, p))) {
            Value r = *v;
            infix_chain(r, blk, pos, op);
            *out = r;
            return;
        }
    *out = *v;
}

// A set-word leading an expression: its value's own infix operators were looked for when
// its expression ended, and the store can change only the word it names, so the look is
// repeated only when the next word is that word.
static Value ev_setword_next(Series* blk, int32_t& pos) {
    vm.trace_blk = blk;
    vm.trace_pos = pos;
    const Value* cell = ser_at(blk, pos);
    SetWordRef w{cell->word.sym, cell->word.bind};
    int32_t at = pos++;
    // The value's expression, walked here rather than through ev_next unless it is another set-word.
    Value r;
    if (pos < blk->len && ser_at(blk, pos)->type != T_SET_WORD) {
        r = ev_cell(blk, pos);
        infix_chain(r, blk, pos);
    } else {  // a chain of set-words nests one level per set-word
        DepthGuard depth;
        r = ev_next(blk, pos);
    }
    store_setword_at(w, blk, at, r);
    if (pos < blk->len) {
        const Value* nx = ser_at(blk, pos);
        if (nx->type == T_WORD && nx->word.sym->canon == w.sym->canon) infix_chain(r, blk, pos);
    }
    return r;
}

Value ev_next(Series* blk, int32_t& pos) {
    if (pos >= blk->len) return val_unset();
    if (ser_at(blk, pos)->type == T_SET_WORD) return ev_setword_next(blk, pos);
    Value r = ev_cell(blk, pos);
    infix_chain(r, blk, pos);
    return r;
}

Value ev_block(Series* blk, Frame* ctx) {
    DepthGuard depth;
    ContextGuard cg(ctx);
    return ev_run_block(blk);
}

// A block of one cell that is a plain value or a word holding one (a branch such as [n]):
// its value without entering the block. Null for any other block, and while an unwind or
// an interrupt is pending (a loop such as `while [true] []` sees Ctrl-C only here).
static Q_HOT const Value* single_value_cell(Series* blk) {
    if (blk->len != 1 || vm.unwind != 0 || vm.interrupt_pending) return nullptr;
    Value* c = ser_at(blk, 0);
    const Value* v = c;
    if (c->type == T_WORD) {
        v = word_resolve_hinted(c);
        if (!v || is_func_type(v->type)) return nullptr;
    } else if (is_active_type(c->type)) {
        return nullptr;
    }
    vm.trace_blk = blk;
    vm.trace_pos = 0;
    return v;
}

Value ev_block_here(Series* blk) {
    if (const Value* v = single_value_cell(blk)) return *v;
    DepthGuard depth;
    return ev_run_block(blk);
}

Value ev_block_entered(Series* blk) { return ev_run_block(blk); }

Value ev_branch(Series* blk) {
    if (const Value* v = single_value_cell(blk)) return *v;
    return ev_run_block(blk);
}

Value ev_reduce(const Value& bv) {
    DepthGuard depth;
    Series* blk = bv.ser;
    Value out = val_block(val_len(bv) > 8 ? (int)val_len(bv) : 8);
    int32_t pos = (int32_t)val_pos(bv);
    while (pos < blk->len && vm.unwind == 0) {
        Value r = ev_next(blk, pos);
        ser_append_value(out.ser, r);
    }
    return out;
}
