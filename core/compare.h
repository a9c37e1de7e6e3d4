// The language's one notion of equality and order, and the arithmetic core.
#pragma once
#include "core/value.h"

// Loose (strict false) or strict equality.
bool equal_values(const Value& a, const Value& b, bool strict);
// Ordering: -1 (a before b), 0, or 1.
int compare_values(const Value& a, const Value& b);

// The arithmetic core: the result of a op b for every accepted pair of datatypes;
// raises divide-by-zero or cannot-use otherwise.
enum ArithOp { OP_ADD, OP_SUBTRACT, OP_MULTIPLY, OP_DIVIDE, OP_REMAINDER, OP_POWER };
Value arith(const Value& a, const Value& b, ArithOp op);
const char* arith_op_name(ArithOp op);
