// The native table and the per-family implementation tables.
#pragma once
#include "eval/func.h"

struct NativeRow { const char* name; const char* spec; };
extern const NativeRow g_native_rows[];
extern const int g_native_row_count;
extern NativeFn g_native_fns[];  // parallel to the rows; null: not implemented

// Each native family exports a table ended by {nullptr, nullptr}.
struct NativeImpl { const char* name; NativeFn fn; };

void reg_install_impls();          // fill g_native_fns from every family table
int reg_find_row(const char* name); // first row with exactly that name, or -1

// Helpers for native routines.
#define NATIVE(name) static void name(Value* out, Value* a, int argc)
