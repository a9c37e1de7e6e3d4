// The evaluation loop.
#pragma once
#include "core/frame.h"
#include "core/raise.h"
#include "core/series.h"
#include "core/value.h"

// Refinements named by a path, for the application the path starts.
enum { kMaxPendingRefs = 32 };
struct PendingRefs {
    Symbol* syms[kMaxPendingRefs];
    int count = 0;
};

Value ev_next(Series* blk, int32_t& pos);

// Datatypes whose cells do something when evaluated; every other cell is its own value.
constexpr uint64_t kActiveTypes =
    (1ull << T_WORD) | (1ull << T_SET_WORD) | (1ull << T_GET_WORD) | (1ull << T_LIT_WORD) |
    (1ull << T_PAREN) | (1ull << T_PATH) | (1ull << T_SET_PATH) | (1ull << T_GET_PATH);
inline bool is_active_type(int t) { return (kActiveTypes >> t) & 1; }

// Evaluate next into *out. An inert value that no word follows (so no infix operator can)
// is taken here without the general walk; ev_next_word takes an expression led by a word.
void ev_next_word(Value* out, Series* blk, int32_t& pos);
Q_HOT void ev_next_to(Value* out, Series* blk, int32_t& pos) {
    int32_t p = pos;
    if (p < blk->len) {
        const Value* c = ser_at(blk, p);
        if (c->type == T_WORD) return ev_next_word(out, blk, pos);
        if (!is_active_type(c->type) && (p + 1 >= blk->len || c[1].type != T_WORD)) {
            vm.trace_blk = blk;
            vm.trace_pos = p;
            *out = *c;
            pos = p + 1;
            return;
        }
    }
    *out = ev_next(blk, pos);
}
// Every expression of a block from pos, in the current context, until an unwind.
Q_HOT Value ev_run_from(Series* blk, int32_t pos) {
    Value r = val_unset();
    while (pos < blk->len && vm.unwind == 0) {
        if (vm.interrupt_pending) {
            vm.interrupt_pending = 0;
            throw Interrupted{};
        }
        r = ev_next(blk, pos);
    }
    return r;
}
// The same from the head.
Q_HOT Value ev_run_block(Series* blk) { return ev_run_from(blk, 0); }
Value ev_block(Series* blk, Frame* ctx);                 // from the head
Value ev_block_here(Series* blk);                        // from the head, in the current context
// As ev_block_here, for a caller that holds one DepthGuard around all its runs of the block.
Value ev_block_entered(Series* blk);
// A branch chosen by a conditional: as ev_block_here, its nesting level being the
// conditional's own application (counted by ev_apply_fn, or by the native that called it).
Value ev_branch(Series* blk);
inline Value ev_do(const Value& blockval) { return ev_block_here(blockval.ser); }
// Evaluate every expression from the value's index into a new block.
Value ev_reduce(const Value& blockval);
Value ev_apply(const Value& fnval, Series* blk, int32_t& pos);  // apply from block
struct Func;
Value ev_apply_fn(Func* f, Series* blk, int32_t& pos);
// As ev_apply_fn, with refinements a path named (taken by name, the first time each).
Value ev_apply_refs(Func* f, Series* blk, int32_t& pos, const PendingRefs& refs);
void ev_store_setword(const Value& setword, const Value& v);

// Nesting limit for evaluation (blocks, parens, calls with their argument gathering): the
// levels still allowed, counted down so the check is the decrement's own sign.
[[noreturn]] void depth_overflow();  // undoes the count and raises stack-overflow
struct DepthGuard {
    DepthGuard() {
        if (--vm.depth_left < 0) depth_overflow();
        stack_check();
    }
    ~DepthGuard() { vm.depth_left++; }
};

// Keeps the current context across a scope; restores it on every exit.
struct ContextGuard {
    Frame* saved;
    explicit ContextGuard(Frame* next) : saved(vm.current) { vm.current = next; }
    ~ContextGuard() { vm.current = saved; }
};

// The argument stack: vectors for calls and saved frame values, popped on every exit.
extern Value* const g_argend;
[[noreturn]] void argstack_overflow();
inline Value* argstack_alloc(int n) {  // n cells, not cleared
    if (n > g_argend - vm.argsp) argstack_overflow();
    Value* v = vm.argsp;
    vm.argsp += n;
    return v;
}
// Cell loops for the few cells of a call, cheaper than the library calls they would
// otherwise become (the empty asm keeps the compiler from making them library calls).
inline void cells_clear(Value* v, int n) {
    for (int i = 0; i < n; i++) {
        val_clear(&v[i]);
        asm("");
    }
}
// The cells of a native's argument vector past its plain arguments: at most 8 cells, stored
// without a loop when there are few.
inline void native_cells_clear(Value* v, int n) {
    if (n <= 0) return;
    if (n > 8) return cells_clear(v, n);
    switch (n) {
    case 8: val_clear(&v[7]); [[fallthrough]];
    case 7: val_clear(&v[6]); [[fallthrough]];
    case 6: val_clear(&v[5]); [[fallthrough]];
    case 5: val_clear(&v[4]); [[fallthrough]];
    case 4: val_clear(&v[3]); [[fallthrough]];
    case 3: val_clear(&v[2]); [[fallthrough]];
    case 2: val_clear(&v[1]); [[fallthrough]];
    case 1: val_clear(&v[0]); [[fallthrough]];
    default: break;
    }
}
inline void cells_copy(Value* dst, const Value* src, int n) {
    for (int i = 0; i < n; i++) {
        dst[i] = src[i];
        asm("");
    }
}
inline Value* argstack_push(int n) {  // n cells, all none!
    Value* v = argstack_alloc(n);
    cells_clear(v, n);
    return v;
}
struct ArgMark {
    Value* saved;
    ArgMark() : saved(vm.argsp) {}
    ~ArgMark() { vm.argsp = saved; }
};
