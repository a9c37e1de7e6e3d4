// Plans of small function bodies that only call natives (see plan.cpp).
#pragma once
#include "func.h"

// Runs the user function f on its argument vector through its body's plan (made on the
// second call); answers false, having done nothing, when the body must be walked as usual.
bool plan_call(Func* f, Value* args, int count, Value* out);
