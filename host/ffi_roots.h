// Memory whose address C code may keep after a call: struct records (their data bytes and
// the texts of their string fields) and the series passed as string arguments. Nothing here
// is ever freed while the process runs; a collector must take these as roots.
#pragma once
#include <cstddef>

struct StructRec;
struct Series;

void ffi_root_struct(StructRec* s);
void ffi_root_series(Series* s);
// For a collector walking the roots.
size_t ffi_root_count();
