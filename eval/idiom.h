// Function bodies the evaluator runs without walking them (see idiom.cpp).
#pragma once
#include "func.h"

// Runs f on the argument vector when its body is one the evaluator knows; answers false
// (and does nothing) when the body must be evaluated as usual.
bool idiom_call(Func* f, Value* args, int count, Value* out);
