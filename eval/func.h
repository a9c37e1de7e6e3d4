// Function records shared by function!, native! and routine! values.
#pragma once
#include "core/frame.h"
#include "core/func.h"
#include "core/value.h"

Func* fn_new();
void fn_parse_spec(Func* f, const Value& spec);
Value fn_make(const Value& spec, const Value& body);                 // func
Value fn_make_native_row(int row);                                     // from the table
Value fn_make_native_spec(const Value& spec);                          // native, action, op
void fn_set_native_row(Func* f, int row);  // native_index and what is cached with it
Value fn_call(Func* f, Value* args, int count);                        // call with vector
Value fn_call_user(Func* f, Value* args, int count);                   // a function! record
// Checking the datatypes of a call's arguments against the spec (Func::typed says whether
// any are declared): the plain ones inline, a refinement's when the refinement is used.
inline bool slot_allows(const SlotInfo& s, const Value& v) { return (s.types >> v.type) & 1; }
[[noreturn]] void fn_arg_type_error(const Func* f, int slot);
void fn_check_refined_types(const Func* f, const Value* args, int count);
inline void fn_check_arg_types(const Func* f, const Value* args, int count) {
    int n = count < f->nargs ? count : f->nargs;
    for (int i = 0; i < n; i++)
        if (!slot_allows(f->slots[i], args[i])) fn_arg_type_error(f, i);
    if (f->typed & TYPED_REFINED) fn_check_refined_types(f, args, count);
}
// Slot of a refinement by name in the running native's spec, or -1. The name must be a
// string literal: answers are remembered by its address.
int fn_ref_slot(const Func* f, const char* refname);
// Convenience for natives: is the refinement of that name set in this call?
bool fn_ref_used(const Value* args, const char* refname);
