// The fast operations for operands other than two integers: what the natives compute.
#include "call.h"
#include "core/compare.h"

// Arithmetic codes go to arith with the matching operation; the four orderings turn
// compare_values' signed result into a logic value; any other code answers none.
Value fast_op_general(uint8_t op, const Value& a, const Value& b) {
    switch (op) {
    case FOP_ADD: return arith(a, b, OP_ADD);
    case FOP_SUBTRACT: return arith(a, b, OP_SUBTRACT);
    case FOP_MULTIPLY: return arith(a, b, OP_MULTIPLY);
    case FOP_DIVIDE: return arith(a, b, OP_DIVIDE);
    case FOP_REMAINDER: return arith(a, b, OP_REMAINDER);
    case FOP_LESSER: return val_logic(compare_values(a, b) < 0);
    case FOP_GREATER: return val_logic(compare_values(a, b) > 0);
    case FOP_LESSER_EQUAL: return val_logic(compare_values(a, b) <= 0);
    case FOP_GREATER_EQUAL: return val_logic(compare_values(a, b) >= 0);
    case FOP_EQUAL: return val_logic(equal_values(a, b, false));
    // Negates the same equal_values call as FOP_EQUAL, so the two answers are always opposite.
    case FOP_NOT_EQUAL: return val_logic(!equal_values(a, b, false));
    default: return val_none();
    }
}
