// Error values, traps and throw/catch.
#pragma once
#include "core/error_rec.h"
#include "core/raise.h"
#include "core/value.h"

// Thrown by `throw`, caught by `catch`.
struct ThrowSignal { Value value; };

// The error! value that `try` answers for the last raise.
Value err_from_raised(Series* near);
// Text of a raised error for the top-level line: "id arg1 arg2".
void err_print_script_error();
void err_note_no_memory();      // record an allocation failure as a raised no-memory
void err_init_trace();          // Q2_TRACE
