// Objects: construction from a spec block, copy from a prototype, deep copy.
#pragma once
#include "core/frame.h"
#include "core/value.h"

Value obj_make(const Value& spec);                           // make object! spec
Value obj_copy(const Value& proto, const Value& spec);       // make proto spec
Value obj_deep_copy(const Value& v);                         // strings, binaries, blocks, parens
// Copies the prototype's entries into a new frame (functions cloned) with self set, with
// room for extra more words (at least one).
Frame* obj_clone_frame(Frame* proto, int extra = 0);
// Binds spec to f (its direct set-words added as none!) for running inside f.
void obj_prepare_spec(Frame* f, const Value& spec);
// Runs a prepared spec inside f: set-words set entries, other expressions are discarded.
void obj_run_spec(Frame* f, const Value& spec);
