// The registry of memory handed to C code (see ffi_roots.h).
#include "ffi_roots.h"
#include <unordered_set>
#include <vector>
#include "core/series.h"

static std::vector<StructRec*> g_struct_roots;
static std::unordered_set<Series*> g_series_roots;

void ffi_root_struct(StructRec* s) { g_struct_roots.push_back(s); }

void ffi_root_series(Series* s) {
    if (g_series_roots.insert(s).second) ser_retain(s);
}

size_t ffi_root_count() { return g_struct_roots.size() + g_series_roots.size(); }
