// The native table and the per-family implementation tables.
#pragma once
#include "eval/func.h"

struct NativeRow { const char* name; const char* spec; };
extern const NativeRow g_native_rows[];
extern const int g_native_row_count;

// Each native family exports a table ended by {nullptr, nullptr}. A row may add a quick
// answer for arguments a plain, evaluated call gives it (at most kMaxQuickArgs).
struct NativeImpl { const char* name; NativeFn fn; QuickFn quick = nullptr; };
enum { kMaxQuickArgs = 3 };

void reg_install_impls();          // fill vm.native_fns from every family table
int reg_find_row(const char* name); // first row with exactly that name, or -1

// Helpers for native routines.
#define NATIVE(name) static void name(Value* out, Value* a, int argc)
