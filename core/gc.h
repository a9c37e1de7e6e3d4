// The collector: series headers, frames, function records, error records and image records
// are cut from pools; what no root reaches is freed and its slot reused. Roots and the
// reasons for the design are listed in core/gc.cpp.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>
#include "core/value.h"

enum GcKind : uint8_t { GK_SERIES, GK_FRAME, GK_FUNC, GK_ERROR, GK_IMAGE, GK_COUNT };

// A zeroed record of the kind; may collect first when enough was allocated since the last
// collection. Raises no-memory when the system has none.
void* gc_alloc(GcKind kind);
// Back to its pool at once: for the few records freed by their owner (ser_release).
void gc_free(void* record);
// Bytes of element storage allocated, counted toward the next collection.
inline void gc_note_bytes(size_t n);

// Q2_RECYCLE=off starts with automatic collection off; Q2_TORTURE=1 collects at every
// allocation (the whole case suite runs so: tools/torture-cases).
void gc_read_switches();
// Collects now (recycle), whatever the automatic switch says; nothing while paused.
void gc_collect();

// Roots held outside cells by later code: a cell, or a location holding a record pointer
// (Series*, Frame*, Func*, ErrorRec*, ImageRec*) whose current content is kept.
void gc_root_value(Value* cell);
void gc_unroot_value(Value* cell);
void gc_root_pointer(void* const* location);
void gc_unroot_pointer(void* const* location);
// A marking routine of a layer above, run at every collection: it calls gc_mark_* on what
// it holds (window records, their faces, ...). Registering twice is harmless.
void gc_add_tracer(void (*trace)());
void gc_mark_value(const Value& v);
void gc_mark_cells(const Value* cells, size_t n);
void gc_mark_record(const void* record);

// No collection while one lives: code that keeps fresh values where no root reaches them
// and cannot list them (statics being initialised).
struct GcPause {
    GcPause();
    ~GcPause();
    GcPause(const GcPause&) = delete;
    GcPause& operator=(const GcPause&) = delete;
};

// Cells in a buffer of a native's own (a sort's copy of the records, the scanner's stack of
// open blocks) kept alive while it runs.
struct GcRootCells {
    const Value* cells;
    size_t n;
    const std::vector<Value>* vec;  // or a vector, read at each collection as it grows
    GcRootCells* prev;
    GcRootCells(const Value* c, size_t count);
    explicit GcRootCells(const std::vector<Value>* v);
    ~GcRootCells();
    GcRootCells(const GcRootCells&) = delete;
    GcRootCells& operator=(const GcRootCells&) = delete;
};

struct GcStats {
    uint64_t collections;
    uint64_t records_live;      // after the last collection
    uint64_t bytes_live;        // records and their storage, after the last collection
    uint64_t records_freed;     // in all collections
    uint64_t pool_bytes;        // memory the pools hold
    uint64_t allocated_since;   // bytes since the last collection
    uint64_t records_by_kind[GK_COUNT];  // live now (allocated and not yet freed)
};
GcStats gc_stats();

#include "core/state.h"
inline void gc_note_bytes(size_t n) { vm.gc_bytes_since += n; }
