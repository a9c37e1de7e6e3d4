// The native table as the evaluator sees it: rows by name, each row's routine, its quick
// answer and its shortcuts. The rows and the family tables that fill them are natives/,
// which hands them over at start-up.
#pragma once
#include "eval/func.h"

struct NativeRow { const char* name; const char* spec; };
// The rows every other function here works on (vm.native_rows), at most kNativeRowsMax of
// them; before they are given no name has a row.
void reg_install_rows(const NativeRow* rows, int count);

// Each native family exports a table ended by {nullptr, nullptr}. A row may add a quick
// answer for arguments a plain, evaluated call gives it (at most kMaxQuickArgs), and traits.
struct NativeImpl {
    const char* name;
    NativeFn fn;
    QuickFn quick = nullptr;
    NativeTraits traits = {};
};
enum { kMaxQuickArgs = 3 };
// The traits of a native whose routine works on the values it is given alone.
constexpr NativeTraits kDataOnly = {.data_only = 1};

// Parallel to the rows, filled from the family tables: vm.native_fns, vm.native_quick,
// vm.native_traits (core/state.h); null: not implemented / none.

int reg_find_row(const char* name);  // first row with exactly that name, or -1
// Fills the parallel tables from one family table, for every row of each entry's name.
void reg_install_family(const NativeImpl* family);

// Helpers for native routines.
#define NATIVE(name) static void name(Value* out, Value* a, int argc)
