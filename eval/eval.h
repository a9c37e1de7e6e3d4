// The evaluation loop.
#pragma once
#include "core/frame.h"
#include "core/series.h"
#include "core/value.h"

extern int g_unwind;          // 0 normal, 1 break, 2 return/exit
extern Value g_return_slot;

Value ev_one(Series* blk, int32_t& pos);
Value ev_next(Series* blk, int32_t& pos);
Value ev_block(Series* blk, Frame* ctx);                 // from the head
inline Value ev_do(const Value& blockval) { return ev_block(blockval.ser, g_current); }
// Evaluate every expression from the value's index into a new block.
Value ev_reduce(const Value& blockval);
Value ev_apply(const Value& fnval, Series* blk, int32_t& pos);  // apply from block

// Keeps the current context across a scope; restores it on every exit.
struct ContextGuard {
    Frame* saved;
    explicit ContextGuard(Frame* next) : saved(g_current) { g_current = next; }
    ~ContextGuard() { g_current = saved; }
};
