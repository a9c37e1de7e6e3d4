// The function record shared by function!, native! and routine! values: its layout, which
// the molder reads as well as the evaluator.
#pragma once
#include "core/value.h"

struct Frame;
struct Symbol;

typedef void (*NativeFn)(Value* out, Value* args, int count);
// A native's answer for its commonest arguments, taken before any argument vector is made:
// true with *out set, or false (nothing raised, nothing changed) for the full routine to run.
typedef bool (*QuickFn)(Value* out, const Value* args, int count);

enum ArgKind : uint8_t { ARG_EVAL = 0, ARG_QUOTED = 1, ARG_LITERAL = 2 };

// Natives the evaluator runs without the general call: the two-operand arithmetic and
// comparison natives, and the two whose arguments are gathered by a rule of their own.
enum FastOp : uint8_t {
    FOP_NONE, FOP_ADD, FOP_SUBTRACT, FOP_MULTIPLY, FOP_DIVIDE, FOP_REMAINDER, FOP_LESSER,
    FOP_GREATER, FOP_LESSER_EQUAL, FOP_GREATER_EQUAL, FOP_EQUAL, FOP_NOT_EQUAL, FOP_COUNT
};
enum ApplyRule : uint8_t { APPLY_SPEC, APPLY_DO, APPLY_MAKE };
// The conditionals, whose whole work is choosing a branch (call.h).
enum BranchOp : uint8_t { BR_NONE, BR_IF, BR_UNLESS, BR_EITHER };
// A user function body's plan (eval/plan.h): made on the second call, kept while it holds.
enum PlanState : uint8_t { PLAN_UNKNOWN, PLAN_CALLED, PLAN_MADE, PLAN_NONE };

enum TypedArgs : uint8_t { TYPED_PLAIN = 1, TYPED_REFINED = 2 };

// One slot of the argument vector: plain arguments first, then each refinement's
// flag slot followed by its arguments; locals follow in a user function's frame.
struct SlotInfo {
    Symbol* name;
    uint8_t kind;     // ArgKind
    uint8_t is_ref;   // refinement flag slot
    uint8_t nrefargs; // for a refinement: arguments following it
    uint64_t types;   // an argument's datatypes, one bit per TypeId, from its spec block; all: any
};

struct Plan;

struct Func {
    int32_t refcount;
    Symbol* name;
    Frame* closure;
    Frame* locals;
    Value spec;
    Value body;
    uint8_t is_native;
    uint8_t infix;
    uint8_t is_routine;
    int32_t native_index;   // row of the native table, -1 while unresolved
    void* routine;          // external routine descriptor
    int32_t nargs;          // plain arguments
    int32_t nrefs;          // refinements
    int32_t nslots;         // argument vector slots
    int32_t nlocals;
    SlotInfo* slots;        // nslots + nlocals entries
    NativeFn native_fn;     // the row's routine, cached with native_index
    QuickFn quick;          // the row's quick answer, if it has one
    uint8_t fast_op;        // FastOp
    uint8_t apply_rule;     // ApplyRule
    uint8_t branch_op;      // BranchOp
    uint8_t branch_plain;   // 0 not yet known; 1 its spec takes the plain arguments branch_op reads; 2 not
    uint8_t call_plain;     // 0 not yet known; 1 applied by the spec with evaluated arguments only; 2 not
    uint8_t data_only;      // a native whose routine runs no script code and reads or sets no word
    uint8_t typed;          // TypedArgs: whose datatypes are declared, checked on each call
    uint8_t plan_state;     // PlanState
    Plan* plan;             // a user function body's plan, one malloc'd block (eval/plan.cpp)
};

// What the evaluator may do for a native instead of calling its routine, declared in the
// native's own family table row. Each shortcut computes what the routine would.
struct NativeTraits {
    uint8_t fast_op = FOP_NONE;       // FastOp: two operands computed inline (eval/call.h fast_op)
    uint8_t branch_op = BR_NONE;      // BranchOp: the arguments choose a branch (eval/call.h)
    uint8_t apply_rule = APPLY_SPEC;  // ApplyRule: arguments gathered by a rule of its own
    // The routine works on the values it is given alone: it runs no script code, reads or
    // sets no word and makes or grows no frame, so a function body's plan may call it.
    uint8_t data_only = 0;
};
