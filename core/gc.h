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
inline void* gc_alloc(GcKind kind);
// The same record not zeroed, for a caller that sets every field (series headers).
inline void* gc_take(GcKind kind);
// Everything gc_take does not do inline: a collection due, a new chunk, torture.
void* gc_take_slow(GcKind kind);
// Back to its pool at once: for the few records freed by their owner (ser_release).
void gc_free(void* record);
// Bytes of element storage allocated, counted toward the next collection.
inline void gc_note_bytes(size_t n);
// A C-heap block a record owns (frame slots, a function's slot table, error texts): its
// bytes and the allocator's own overhead, counted the same way.
inline void gc_note_block(size_t n);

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

// A bulk build: code making one large structure that stays reachable as a whole (the
// scanner loading a text, read/lines) would only mark its growing result again at each
// collection inside it. A collection already due runs at its start; none runs inside (but
// torture still collects); afterwards the volume built counts as if it had been live at the
// last collection, so the next one waits for twice that much more. Repeated builds
// still reach the threshold, so memory stays bounded.
struct GcBulk {
    GcBulk();
    ~GcBulk();
    GcBulk(const GcBulk&) = delete;
    GcBulk& operator=(const GcBulk&) = delete;
    uint64_t start;            // gc_bytes_since when it began
    uint64_t saved_threshold;  // the threshold it replaced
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

#include <cstring>
#include "core/state.h"
inline void gc_note_bytes(size_t n) { vm.gc_bytes_since += n; }
inline void gc_note_block(size_t n) { vm.gc_bytes_since += n + 16; }

// A pool chunk: kChunk bytes aligned on their size, this header, a state byte per slot,
// then the slots. Records never move, so a record's chunk is its address rounded down.
struct GcChunk {
    char* slots;
    uint32_t slot_size;
    uint32_t nslots;
    uint32_t recip;  // ceil(2^32 / slot_size): a slot's index by multiplying, not dividing
    GcKind kind;
    uint8_t state[1];  // nslots bytes follow
};
constexpr size_t kGcChunkShift = 18;
constexpr uint8_t kGcAllocated = 1, kGcMarked = 2;
static_assert(GK_COUNT == kGcKinds);

inline GcChunk* gc_chunk_of(const void* p) {
    return reinterpret_cast<GcChunk*>((uintptr_t)p & ~(uintptr_t)((size_t(1) << kGcChunkShift) - 1));
}
// Exact for offsets below 2^18 and slots below 2^14 bytes (the error stays under 1/slot).
inline uint32_t gc_slot_index(const GcChunk* c, const void* p) {
    return (uint32_t)((((uintptr_t)p - (uintptr_t)c->slots) * (uint64_t)c->recip) >> 32);
}

inline void* gc_take(GcKind kind) {
#if defined(__SANITIZE_ADDRESS__)
    return gc_take_slow(kind);  // freed slots are poisoned: the slow path unpoisons them
#else
    GcPoolTop& pool = vm.gc_pools[kind];
    if (__builtin_expect(vm.gc_bytes_since >= vm.gc_threshold || vm.gc_torture, 0)) return gc_take_slow(kind);
    void* r = pool.free_list;
    if (r) {
        pool.free_list = *static_cast<void**>(r);
    } else if (pool.fresh != pool.fresh_end) {
        r = pool.fresh;
        pool.fresh += pool.slot_size;
    } else {
        return gc_take_slow(kind);
    }
    GcChunk* c = gc_chunk_of(r);
    c->state[gc_slot_index(c, r)] = kGcAllocated;
    pool.live++;
    vm.gc_bytes_since += pool.slot_size;
    return r;
#endif
}

inline void* gc_alloc(GcKind kind) {
    void* r = gc_take(kind);
    memset(r, 0, vm.gc_pools[kind].slot_size);
    return r;
}
