// The native rows and this layer's family tables; the host and the window layer install
// their own families.
#pragma once
#include "eval/native.h"

extern const NativeRow g_native_rows[];
extern const int g_native_row_count;

// Hands the rows to the evaluator and fills the parallel tables from this layer's families.
void reg_install_impls();
