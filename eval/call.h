// Calling natives: the two-operand natives the evaluator computes without the general
// call, and the native call itself, inline for the evaluator's hot paths.
#pragma once
#include "core/raise.h"
#include "eval.h"
#include "func.h"
#include "plan.h"
#include "core/arith_util.h"

// Cells of a call's argument vector: natives see none! in every slot past the ones they were
// given, at least 8.
inline int arg_cells(const Func* f) { return f->is_native && f->nslots < 8 ? 8 : f->nslots; }

// The native's result for any operands, through the cores the natives themselves use.
Value fast_op_general(uint8_t op, const Value& a, const Value& b);

// The operations computed inline on two integers (wrapping like the arithmetic core);
// division and remainder, which may raise, take the general way.
constexpr bool fast_int_op(uint8_t op) { return op != FOP_DIVIDE && op != FOP_REMAINDER; }
template <uint8_t Op>
Q_HOT Value fast_int(int64_t x, int64_t y) {
    static_assert(fast_int_op(Op) && Op != FOP_NONE && Op < FOP_COUNT);
    if constexpr (Op == FOP_ADD) return val_int(wrap_add(x, y));
    else if constexpr (Op == FOP_SUBTRACT) return val_int(wrap_sub(x, y));
    else if constexpr (Op == FOP_MULTIPLY) return val_int(wrap_mul(x, y));
    else if constexpr (Op == FOP_LESSER) return val_logic(x < y);
    else if constexpr (Op == FOP_GREATER) return val_logic(x > y);
    else if constexpr (Op == FOP_LESSER_EQUAL) return val_logic(x <= y);
    else if constexpr (Op == FOP_GREATER_EQUAL) return val_logic(x >= y);
    else if constexpr (Op == FOP_EQUAL) return val_logic(x == y);
    else return val_logic(x != y);  // FOP_NOT_EQUAL
}

// The operation on two integer operands inline into *out; false for division and remainder.
Q_HOT bool fast_int_any(uint8_t op, int64_t x, int64_t y, Value* out) {
    switch (op) {
    case FOP_ADD: *out = fast_int<FOP_ADD>(x, y); return true;
    case FOP_SUBTRACT: *out = fast_int<FOP_SUBTRACT>(x, y); return true;
    case FOP_MULTIPLY: *out = fast_int<FOP_MULTIPLY>(x, y); return true;
    case FOP_LESSER: *out = fast_int<FOP_LESSER>(x, y); return true;
    case FOP_GREATER: *out = fast_int<FOP_GREATER>(x, y); return true;
    case FOP_LESSER_EQUAL: *out = fast_int<FOP_LESSER_EQUAL>(x, y); return true;
    case FOP_GREATER_EQUAL: *out = fast_int<FOP_GREATER_EQUAL>(x, y); return true;
    case FOP_EQUAL: *out = fast_int<FOP_EQUAL>(x, y); return true;
    case FOP_NOT_EQUAL: *out = fast_int<FOP_NOT_EQUAL>(x, y); return true;
    default: return false;
    }
}

// Integer operands inline, everything else general.
Q_HOT Value fast_op(uint8_t op, const Value& a, const Value& b) {
    Value out;
    if (a.type == T_INTEGER && b.type == T_INTEGER && fast_int_any(op, a.i, b.i, &out)) return out;
    return fast_op_general(op, a, b);
}

// The same in place on r, for the infix chain: the general way is not taken while an
// operand's expression unwinds (break, return, exit), which leaves none as any unwound
// expression does; on integers it computes harmlessly.
Q_HOT void fast_op_unless_unwound(uint8_t op, Value& r, const Value& b) {
    if (r.type == T_INTEGER && b.type == T_INTEGER && fast_int_any(op, r.i, b.i, &r)) return;
    r = vm.unwind ? val_none() : fast_op_general(op, r, b);
}

// if, unless and either (the natives run this too): a block or paren branch is evaluated
// in the current context, any other value answers itself; no branch answers none!. The
// branch nests within the conditional's own counted level.
inline Value branch_op(uint8_t op, const Value* a) {
    bool cond = truthy(a[0]);
    const Value* pick = op == BR_EITHER ? (cond ? &a[1] : &a[2]) : cond == (op == BR_IF) ? &a[1] : nullptr;
    if (!pick) return val_none();
    if (pick->type == T_BLOCK || pick->type == T_PAREN) return ev_branch(pick->ser);
    return *pick;
}

// Saves a function frame's values on the argument stack and puts them back on every exit,
// errors included, so a trapped error inside a recursive call leaves the caller's locals intact.
struct FrameSave {
    Frame* frame;
    int count;
    Value* saved;
    explicit FrameSave(Frame* f) : frame(f), count(f->count), saved(argstack_alloc(f->count)) {
        cells_copy(saved, f->values, count);
    }
    ~FrameSave() {
        if (frame->count != count) frm_truncate(frame, count);
        cells_copy(frame->values, saved, count);
    }
};

// A function! record called with its argument vector, inline for apply. Its nesting level is
// counted by the caller: ev_apply_fn around the gathering and the call, else fn_call_user.
Q_HOT Value call_user(Func* f, Value* args, int count) {
    if (f->typed) fn_check_arg_types(f, args, count);
    Value out;
    if (f->plan_state != PLAN_NONE && plan_call(f, args, count, &out)) return out;
    Frame* fr = f->locals;
    ArgMark mark;
    vm.word_changes++;
    {
        FrameSave save(fr);
        int n = f->nslots < fr->count ? f->nslots : fr->count;
        Value* vals = fr->values;
        for (int i = 0; i < n; i++) {
            if (i < count) vals[i] = args[i];
            else if (i >= f->nargs) val_clear(&vals[i]);
        }
        if (is_block_type(f->body.type)) {
            ContextGuard cg(fr);
            out = ev_run_block(f->body.ser);
        } else {
            out = val_unset();
        }
    }
    if (vm.unwind == 2) {
        vm.unwind = 0;
        return vm.return_slot;
    }
    return out;
}

struct RunningNative {
    Func* saved;
    explicit RunningNative(Func* f) : saved(vm.running_native) { vm.running_native = f; }
    ~RunningNative() { vm.running_native = saved; }
};

// The routine of a native whose cached pointer is empty; raises native-not-implemented.
NativeFn fn_resolve_native(Func* f);

Q_HOT Value call_native(Func* f, Value* args, int count) {
    if (f->fast_op && count >= 2) return fast_op(f->fast_op, args[0], args[1]);
    if (f->branch_op && count >= (f->branch_op == BR_EITHER ? 3 : 2)) return branch_op(f->branch_op, args);
    NativeFn fn = f->native_fn;
    if (!fn) fn = fn_resolve_native(f);
    RunningNative running(f);
    Value out = val_none();
    fn(&out, args, count);
    return out;
}
