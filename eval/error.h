// Error values, traps and throw/catch.
#pragma once
#include "core/raise.h"
#include "core/value.h"

struct ErrorRec {
    int32_t code;
    const char* type;
    const char* id;
    const char* args[3];
    uint8_t kinds[3];   // 0 none, 1 lit-word, 2 string, 3 block of datatypes, 4 word
    Series* near;
};

// Thrown by `throw`, caught by `catch`.
struct ThrowSignal { Value value; };

// The error! value that `try` answers for the last raise.
Value err_from_raised(Series* near);
// Text of a raised error for the top-level line: "id arg1 arg2".
void err_print_script_error();
void err_note_no_memory();      // record an allocation failure as a raised no-memory
void err_init_trace();          // Q2_TRACE
