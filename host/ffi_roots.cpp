// The registry of memory handed to C code (see ffi_roots.h).
#include "core/state.h"
#include "ffi_roots.h"
#include <unordered_set>
#include <vector>
#include "core/series.h"


void ffi_root_struct(StructRec* s) { vm.ffi_struct_roots.push_back(s); }

void ffi_root_series(Series* s) {
    if (!vm.ffi_series_roots) vm.ffi_series_roots = new std::unordered_set<Series*>;
    if (vm.ffi_series_roots->insert(s).second) ser_retain(s);
}

size_t ffi_root_count() { return vm.ffi_struct_roots.size() + (vm.ffi_series_roots ? vm.ffi_series_roots->size() : 0); }
