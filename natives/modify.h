// Series modification shared with the evaluator's shortcuts.
#pragma once
#include "core/value.h"

// What insert without /part and /dup answers for target t and value v, doing the same.
Value insert_value(const Value& t, const Value& v, bool only);
