// Plans of small function bodies and loop bodies that only call natives (see plan.cpp).
#pragma once
#include "func.h"

// Runs the user function f on its argument vector through its body's plan (made on the
// second call); answers false, having done nothing, when the body must be walked as usual.
bool plan_call(Func* f, Value* args, int count, Value* out);
// Runs a block that a loop runs again and again (in the current context) through its plan,
// made on its second run. BODY_RAN: *out is its value; otherwise nothing was done and the
// block is to be walked, BODY_UNPLANNED: and it has no plan (the loop may stop asking).
// `loop`: the running loop's number (vm.loops when it started): between two runs in one
// loop nothing else changes a word unless vm.word_changes moves, so a run after a run that
// walked nothing skips the words' checks.
enum BodyRun { BODY_WALK, BODY_RAN, BODY_UNPLANNED };
BodyRun plan_run_block(Series* blk, Value* out, uint64_t loop);
