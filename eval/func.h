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
// Slot of a refinement by name in the running native's spec, or -1. The name must be a
// string literal: answers are remembered by its address.
int fn_ref_slot(const Func* f, const char* refname);
// Convenience for natives: is the refinement of that name set in this call?
bool fn_ref_used(const Value* args, const char* refname);
