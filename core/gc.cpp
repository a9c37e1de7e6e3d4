#include "gc.h"
#include <pthread.h>
#include <sys/mman.h>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <unordered_set>
#include <vector>
#include "error_rec.h"
#include "frame.h"
#include "image.h"
#include "raise.h"
#include "series.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define GC_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define GC_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define GC_POISON(p, n) ((void)(p), (void)(n))
#define GC_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

// How the collector finds what is alive: mark and sweep, with precise roots plus a
// conservative look at the machine stack.
//
// Natives hold values in C++ locals while they allocate (a copy being filled, an argument
// taken apart, a frame being built), and there are hundreds of them: rooting each by hand
// would be a fault waiting in every new native. So every word of the machine stack (and the
// callee-saved registers, spilled onto it first) that points into a pool slot keeps that
// record alive. A stray integer that looks like a pointer only keeps one record a little
// longer. Records are never moved, so a conservative root is as good as a precise one.
// Collections happen only inside gc_alloc (when the allocated volume passes an adaptive
// threshold, or at each allocation under torture) and in gc_collect (recycle): at those
// points every value a native uses is on the stack, in a register, or in one of:
//
//   - the root frame (every global word, `system`, the boot texts' definitions) and the
//     current frame (vm.root, vm.current), so all objects, functions and their frames;
//   - the argument stack from its base to vm.argsp: arguments being gathered, argument
//     vectors of running calls, and the values a called function's frame held before
//     (FrameSave), so recursion keeps every level's values;
//   - the return slot (`return` unwinding), the trace block (an error's near block), the
//     collect target (`keep`), the objects and series being molded;
//   - the FFI series roots (memory whose address C code may keep);
//   - cells and record locations registered by later code (gc_root_value, gc_root_pointer),
//     buffers of natives' own (GcRootCells), and tracers of the layers above
//     (gc_add_tracer: windows, their faces and a value thrown out of a window callback
//     until it is rethrown).
// Heap buffers of C++ code that no root lists are invisible: code that fills one with fresh
// values lists it (GcRootCells: the scanner's and the boot image reader's stacks of open
// blocks, sort's copy of the records) or pauses collection (GcPause). Spellings are interned and never freed.
//
// Pools: each kind of record has fixed-size slots in 256 KB aligned chunks; a chunk starts
// with its header and a state byte per slot (allocated, marked), so "is this address one of
// ours" is a hash lookup of the chunk plus a range check, and freed slots go on a free list.

namespace {

constexpr size_t kChunkShift = kGcChunkShift;
constexpr size_t kChunk = size_t(1) << kChunkShift;
constexpr uint8_t kAllocated = kGcAllocated, kMarked = kGcMarked;
constexpr uint64_t kMinThreshold = uint64_t(8) << 20;
constexpr uint64_t kGrowth = 1;  // the next collection after this many times the live volume
constexpr uint64_t kBulkGrowth = 2;  // and after a bulk build, this many times its volume
constexpr uint64_t kTortureSmall = 16384;

using Chunk = GcChunk;

// A pool's chunks; the fields the allocation fast path reads are in vm.gc_pools.
struct Pool {
    std::vector<Chunk*> chunks;
};

struct WorkItem {
    const void* record;
    GcKind kind;
};

}  // namespace

struct GcHeap {
    Pool pools[GK_COUNT];
    std::unordered_map<uintptr_t, Chunk*> chunk_map;
    // Recent answers of the map by chunk number (records of one structure are mostly
    // allocated together); emptied when a chunk is added.
    static constexpr int kRecent = 256;
    uintptr_t recent_key[kRecent];
    Chunk* recent_chunk[kRecent];
    uint64_t stack_words = 0;  // words of machine stack the last collection scanned
    uintptr_t lo = UINTPTR_MAX, hi = 0;
    std::vector<Value*> root_values;
    std::vector<void* const*> root_pointers;
    std::vector<void (*)()> tracers;
    WorkItem* work = nullptr;  // records marked, their cells not yet marked: a stack
    WorkItem* work_top = nullptr;
    WorkItem* work_end = nullptr;
    uint64_t marked = 0, marked_bytes = 0;  // this collection's live records and their volume
    char* slab = nullptr;  // chunks are cut from 4 MB blocks given huge pages
    size_t slab_left = 0;
    pthread_t stack_thread{};
    char* stack_top = nullptr;
    uint64_t collections = 0, records_live = 0, bytes_live = 0, records_freed = 0;
    uint64_t torture_tick = 0, torture_every = 1;
    uint64_t threshold_set = kMinThreshold;  // the threshold the last collection chose
};

static size_t slot_size_of(GcKind k) {
    size_t n = k == GK_SERIES ? sizeof(Series) : k == GK_FRAME ? sizeof(Frame)
             : k == GK_FUNC ? sizeof(Func) : k == GK_ERROR ? sizeof(ErrorRec) : sizeof(ImageRec);
    return (n + 7) & ~size_t(7);
}

static GcHeap& heap() {
    if (!vm.gc_heap) {
        vm.gc_heap = new GcHeap();
        for (int k = 0; k < GK_COUNT; k++) vm.gc_pools[k].slot_size = (uint32_t)slot_size_of((GcKind)k);
    }
    return *vm.gc_heap;
}

static Chunk* chunk_at(const void* p) { return gc_chunk_of(p); }

constexpr size_t kSlab = size_t(4) << 20;
constexpr size_t kHugePage = size_t(2) << 20;

// Chunk memory comes in large blocks advised to use huge pages: where a page fault costs
// more than filling the page (virtual machines), small pages made big loads slow.
static char* chunk_memory(GcHeap& h) {
    if (h.slab_left < kChunk) {
        h.slab = static_cast<char*>(aligned_alloc(kHugePage, kSlab));
        if (!h.slab) raise_no_memory();
        madvise(h.slab, kSlab, MADV_HUGEPAGE);
        h.slab_left = kSlab;
    }
    char* mem = h.slab;
    h.slab += kChunk;
    h.slab_left -= kChunk;
    return mem;
}

static void add_chunk(GcHeap& h, GcKind kind) {
    GcPoolTop& pool = vm.gc_pools[kind];
    char* mem = chunk_memory(h);
    Chunk* c = reinterpret_cast<Chunk*>(mem);
    uint32_t n = (uint32_t)((kChunk - sizeof(Chunk) - 16) / (pool.slot_size + 1));
    c->slot_size = pool.slot_size;
    c->recip = (uint32_t)(((uint64_t(1) << 32) + pool.slot_size - 1) / pool.slot_size);
    c->nslots = n;
    c->kind = kind;
    memset(c->state, 0, n);
    uintptr_t first = ((uintptr_t)(c->state + n) + 15) & ~uintptr_t(15);
    c->slots = reinterpret_cast<char*>(first);
    pool.fresh = c->slots;
    pool.fresh_end = c->slots + (size_t)n * pool.slot_size;
    h.pools[kind].chunks.push_back(c);
    h.chunk_map[(uintptr_t)mem >> kChunkShift] = c;
    memset(h.recent_key, 0, sizeof h.recent_key);
    if ((uintptr_t)mem < h.lo) h.lo = (uintptr_t)mem;
    if ((uintptr_t)mem + kChunk > h.hi) h.hi = (uintptr_t)mem + kChunk;
}

static uint32_t slot_index(const Chunk* c, const void* p) { return gc_slot_index(c, p); }

void* gc_take_slow(GcKind kind) {
    GcHeap& h = vm.gc_heap ? *vm.gc_heap : heap();
    if (vm.gc_auto && (vm.gc_torture ? ++h.torture_tick >= h.torture_every
                                     : vm.gc_bytes_since >= vm.gc_threshold && !vm.gc_bulk))
        gc_collect();
    GcPoolTop& pool = vm.gc_pools[kind];
    void* r;
    if (pool.free_list) {
        r = pool.free_list;
        GC_UNPOISON(r, pool.slot_size);
        pool.free_list = *static_cast<void**>(r);
    } else {
        if (pool.fresh == pool.fresh_end) add_chunk(h, kind);
        r = pool.fresh;
        pool.fresh += pool.slot_size;
    }
    Chunk* c = chunk_at(r);
    c->state[slot_index(c, r)] = kAllocated;
    pool.live++;
    vm.gc_bytes_since += pool.slot_size;
    return r;
}

static void release_slot(GcPoolTop& pool, Chunk* c, void* r) {
    c->state[slot_index(c, r)] = 0;
    memset(r, 0, pool.slot_size);  // a stale pointer to it reads empty fields
    *static_cast<void**>(r) = pool.free_list;
    pool.free_list = r;
    GC_POISON(static_cast<char*>(r) + sizeof(void*), pool.slot_size - sizeof(void*));
    pool.live--;
}

void gc_free(void* record) {
    if (!record || !vm.gc_heap) return;
    Chunk* c = chunk_at(record);
    release_slot(vm.gc_pools[c->kind], c, record);
}

// ---- marking ----------------------------------------------------------------------------

// The chunk holding address p, or null when p lies in no pool.
static Chunk* find_chunk(GcHeap& h, uintptr_t p) {
    if (p < h.lo || p >= h.hi) return nullptr;
    uintptr_t key = p >> kChunkShift;
    int slot = (int)(key & (GcHeap::kRecent - 1));
    if (h.recent_key[slot] == key) return h.recent_chunk[slot];
    auto it = h.chunk_map.find(key);
    Chunk* c = it == h.chunk_map.end() ? nullptr : it->second;
    h.recent_key[slot] = key;
    h.recent_chunk[slot] = c;
    return c;
}

static uint64_t storage_bytes(GcKind kind, const void* r) {
    switch (kind) {
    case GK_SERIES: {
        const Series* s = static_cast<const Series*>(r);
        return (uint64_t)s->cap * (uint64_t)elem_size(s->kind);
    }
    case GK_FRAME: return (uint64_t)static_cast<const Frame*>(r)->cap * (sizeof(Value) + sizeof(Symbol*));
    case GK_IMAGE: {
        const ImageRec* i = static_cast<const ImageRec*>(r);
        return (uint64_t)i->width * (uint64_t)i->height * 4;
    }
    default: return 0;
    }
}

static __attribute__((noinline)) void grow_work(GcHeap& h) {
    size_t n = (size_t)(h.work_top - h.work), cap = n ? 2 * n : 4096;
    WorkItem* w = static_cast<WorkItem*>(realloc(h.work, cap * sizeof(WorkItem)));
    if (!w) abort();  // the collector cannot raise while it runs
    h.work = w;
    h.work_top = w + n;
    h.work_end = w + cap;
}

// A record just marked: counted as live, and kept to have its cells marked unless it holds
// none (strings and binaries).
static inline void push_marked(GcHeap& h, Chunk* c, const void* record) {
    h.marked++;
    h.marked_bytes += c->slot_size + storage_bytes(c->kind, record);
    if (c->kind == GK_SERIES && static_cast<const Series*>(record)->kind != SK_VALUES) return;
    if (h.work_top == h.work_end) grow_work(h);
    *h.work_top++ = {record, c->kind};
}

static void mark_address(GcHeap& h, uintptr_t p) {
    Chunk* c = find_chunk(h, p);
    if (!c || p < (uintptr_t)c->slots) return;
    uint32_t i = slot_index(c, reinterpret_cast<void*>(p));
    if (i >= c->nslots || c->state[i] != kAllocated) return;
    c->state[i] = kAllocated | kMarked;
    push_marked(h, c, c->slots + (size_t)i * c->slot_size);
}

// A record pointer held in a cell or another record: always the start of a pool slot, so
// its chunk is its address rounded down, with no lookup. The range check only keeps out
// records that are no pool's (tests build some on the stack).
static inline void mark_precise(GcHeap& h, const void* record) {
    uintptr_t p = (uintptr_t)record;
    if (p < h.lo || p >= h.hi) return;
    Chunk* c = gc_chunk_of(record);
    uint8_t& st = c->state[gc_slot_index(c, record)];
    if (st != kAllocated) return;
    st = kAllocated | kMarked;
    push_marked(h, c, record);
}

void gc_mark_record(const void* record) { mark_precise(*vm.gc_heap, record); }

// Where a cell of each datatype holds a record pointer: 0 none, else its byte offset in the
// cell (the payload's first word, or a word's binding).
struct RecordOffsets {
    uint8_t at[256] = {};
    constexpr RecordOffsets() {
        for (int t = 0; t < T_COUNT; t++) {
            if (is_word_type(t)) at[t] = (uint8_t)offsetof(Value, word.bind);
            else if (is_series_backed(t) || t == T_OBJECT || is_func_type(t) || t == T_OP || t == T_ERROR ||
                     t == T_IMAGE)
                at[t] = (uint8_t)offsetof(Value, ser);
        }
    }
};
static constexpr RecordOffsets kRecordAt;  // built by the compiler: ready before any collection
static_assert(offsetof(Value, ser) == offsetof(Value, obj) && offsetof(Value, ser) == offsetof(Value, fn) &&
              offsetof(Value, ser) == offsetof(Value, err) && offsetof(Value, ser) == offsetof(Value, img));

static inline void mark_value(GcHeap& h, const Value& v) {
    uint8_t at = kRecordAt.at[v.type];
    if (!at) return;
    const void* r;
    memcpy(&r, reinterpret_cast<const char*>(&v) + at, sizeof r);
    mark_precise(h, r);
}

void gc_mark_value(const Value& v) { mark_value(*vm.gc_heap, v); }

void gc_mark_cells(const Value* cells, size_t n) {
    GcHeap& h = *vm.gc_heap;
    for (size_t i = 0; i < n; i++) mark_value(h, cells[i]);
}

static void trace(const WorkItem& w) {
    switch (w.kind) {
    case GK_SERIES: {
        const Series* s = static_cast<const Series*>(w.record);
        if (s->kind == SK_VALUES && s->data) gc_mark_cells(ser_values(s), (size_t)s->len);
        break;
    }
    case GK_FRAME: {
        const Frame* f = static_cast<const Frame*>(w.record);
        gc_mark_record(f->parent);
        if (f->values) gc_mark_cells(f->values, (size_t)f->count);
        break;
    }
    case GK_FUNC: {
        const Func* f = static_cast<const Func*>(w.record);
        gc_mark_record(f->closure);
        gc_mark_record(f->locals);
        gc_mark_value(f->spec);
        gc_mark_value(f->body);
        break;
    }
    case GK_ERROR: gc_mark_record(static_cast<const ErrorRec*>(w.record)->near); break;
    default: break;
    }
}

static char* stack_top(GcHeap& h) {
    pthread_t self = pthread_self();
    if (h.stack_top && pthread_equal(self, h.stack_thread)) return h.stack_top;
    pthread_attr_t attr;
    void* addr = nullptr;
    size_t size = 0;
    if (pthread_getattr_np(self, &attr) == 0) {
        pthread_attr_getstack(&attr, &addr, &size);
        pthread_attr_destroy(&attr);
    }
    h.stack_thread = self;
    h.stack_top = static_cast<char*>(addr) + size;
    return h.stack_top;
}

__attribute__((noinline, no_sanitize_address)) static void scan_stack_from_here(GcHeap& h) {
    uintptr_t from = (uintptr_t)__builtin_frame_address(0) & ~uintptr_t(7);
    uintptr_t to = (uintptr_t)stack_top(h);
    h.stack_words = to > from ? (to - from) / sizeof(uintptr_t) : 0;
    for (uintptr_t p = from; p + sizeof(uintptr_t) <= to; p += sizeof(uintptr_t))
        mark_address(h, *reinterpret_cast<const uintptr_t*>(p));
}

// The callee-saved registers are stored in this frame, above the scanning routine's.
__attribute__((noinline)) static void scan_machine_stack(GcHeap& h) {
    __builtin_unwind_init();
    scan_stack_from_here(h);
    asm volatile("" ::: "memory");
}

static void drain(GcHeap& h) {
    while (h.work_top != h.work) {
        WorkItem w = *--h.work_top;
        trace(w);
    }
}

static void mark_roots(GcHeap& h) {
    gc_mark_record(vm.root);
    gc_mark_record(vm.current);
    if (vm.arg_base && vm.argsp > vm.arg_base) gc_mark_cells(vm.arg_base, (size_t)(vm.argsp - vm.arg_base));
    gc_mark_value(vm.return_slot);
    gc_mark_record(vm.trace_blk);
    gc_mark_value(vm.collect_target);
    for (int i = 0; i < vm.mold_nobjects && i < kMoldMaxObjects; i++) gc_mark_record(vm.mold_objects[i]);
    for (const Series* s : vm.mold_open) gc_mark_record(s);
    if (vm.mold_open_deep)
        for (const Series* s : *vm.mold_open_deep) gc_mark_record(s);
    if (vm.ffi_series_roots)
        for (const Series* s : *vm.ffi_series_roots) gc_mark_record(s);
    for (Value* v : h.root_values) gc_mark_value(*v);
    for (void* const* p : h.root_pointers) gc_mark_record(*p);
    for (GcRootCells* r = vm.gc_root_cells; r; r = r->prev) {
        if (r->vec) gc_mark_cells(r->vec->data(), r->vec->size());
        else gc_mark_cells(r->cells, r->n);
    }
    drain(h);
    for (size_t i = 0; i < h.tracers.size(); i++) {
        h.tracers[i]();
        drain(h);
    }
    scan_machine_stack(h);
    drain(h);
}

// ---- sweeping ---------------------------------------------------------------------------

static uint64_t finalize(GcKind kind, void* r) {
    switch (kind) {
    case GK_SERIES: {
        ser_free_storage(static_cast<Series*>(r));
        return 0;
    }
    case GK_FRAME: frm_free_storage(static_cast<Frame*>(r)); return 0;
    case GK_FUNC: {
        Func* f = static_cast<Func*>(r);
        free(f->slots);
        free(f->plan);  // one block; the series it names are the body's own
        if (f->routine && vm.free_routine_hook) vm.free_routine_hook(f->routine);
        return 0;
    }
    case GK_ERROR: err_free_texts(static_cast<ErrorRec*>(r)); return 0;
    case GK_IMAGE: free(static_cast<ImageRec*>(r)->pixels); return 0;
    default: return 0;
    }
}

static inline void sweep_slot(GcHeap& h, GcPoolTop& pool, Chunk* c, uint32_t i) {
    uint8_t st = c->state[i];
    if (!st) return;
    if (st & kMarked) {
        c->state[i] = kAllocated;
        return;
    }
    void* r = c->slots + (size_t)i * c->slot_size;
    finalize(c->kind, r);
    release_slot(pool, c, r);
    h.records_freed++;
}

// Live records were counted while marking; here every state byte is looked at, eight at a
// time where all of them are free or marked (a large live heap), one at a time elsewhere.
static void sweep(GcHeap& h) {
    constexpr uint64_t kOnes = 0x0101010101010101ull;
    for (int k = 0; k < GK_COUNT; k++) {
        GcPoolTop& pool = vm.gc_pools[k];
        for (Chunk* c : h.pools[k].chunks) {
            uint32_t i = 0;
            for (; i + 8 <= c->nslots; i += 8) {
                uint64_t w;
                memcpy(&w, c->state + i, 8);
                uint64_t allocated = w & kOnes, marked = (w >> 1) & kOnes;
                if (allocated == marked) {  // each byte free (0) or marked (3)
                    if (w) memcpy(c->state + i, &allocated, 8);
                    continue;
                }
                for (uint32_t j = i; j < i + 8; j++) sweep_slot(h, pool, c, j);
            }
            for (; i < c->nslots; i++) sweep_slot(h, pool, c, i);
        }
    }
    h.records_live = h.marked;
    h.bytes_live = h.marked_bytes;
}

void gc_collect() {
    if (vm.gc_paused || vm.gc_running) return;
    GcHeap& h = heap();
    vm.gc_running = true;
    h.marked = h.marked_bytes = 0;
    mark_roots(h);
    sweep(h);
    vm.gc_running = false;
    h.collections++;
    vm.gc_count++;
    vm.frame_epoch++;  // a freed frame's address may come back as another frame
    vm.gc_bytes_since = 0;
    // The next collection comes once as much as is live has been allocated again, so the
    // peak stays near twice the live volume (everything a record owns is counted as it is
    // allocated); a program building a large structure still marks it only a few times
    // for each doubling, and a steady loop stays near its live size plus the minimum.
    vm.gc_threshold = kGrowth * h.bytes_live > kMinThreshold ? kGrowth * h.bytes_live : kMinThreshold;
    h.threshold_set = vm.gc_threshold;
    // Torture collects at every allocation while the heap is small (every script of the
    // tests); a script building a huge structure would make that quadratic, so there the
    // interval grows with the live records and stack words beyond the first 16384.
    h.torture_tick = 0;
    uint64_t work = h.records_live + h.stack_words;  // deep recursion makes the stack long
    h.torture_every = 1 + (work > kTortureSmall ? (work - kTortureSmall) / 256 : 0);
}

// ---- roots ------------------------------------------------------------------------------

void gc_root_value(Value* cell) { heap().root_values.push_back(cell); }
void gc_unroot_value(Value* cell) {
    auto& v = heap().root_values;
    for (size_t i = v.size(); i-- > 0;)
        if (v[i] == cell) { v.erase(v.begin() + (ptrdiff_t)i); return; }
}
void gc_root_pointer(void* const* location) { heap().root_pointers.push_back(location); }
void gc_unroot_pointer(void* const* location) {
    auto& v = heap().root_pointers;
    for (size_t i = v.size(); i-- > 0;)
        if (v[i] == location) { v.erase(v.begin() + (ptrdiff_t)i); return; }
}
void gc_add_tracer(void (*trace_fn)()) {
    auto& t = heap().tracers;
    for (auto f : t)
        if (f == trace_fn) return;
    t.push_back(trace_fn);
}

GcPause::GcPause() { vm.gc_paused++; }
GcPause::~GcPause() { vm.gc_paused--; }

// The threshold is out of reach meanwhile, so the allocation fast path stays taken.
GcBulk::GcBulk() {
    start = vm.gc_bytes_since;
    saved_threshold = vm.gc_threshold;
    if (vm.gc_bulk++) return;  // the outermost accounts for the whole build
    if (vm.gc_auto && !vm.gc_torture && vm.gc_bytes_since >= vm.gc_threshold) gc_collect();
    start = vm.gc_bytes_since;
    saved_threshold = vm.gc_threshold;
    vm.gc_threshold = UINT64_MAX;
}
GcBulk::~GcBulk() {
    if (--vm.gc_bulk) return;
    // Under torture collections ran inside and restarted the count.
    uint64_t built = vm.gc_bytes_since >= start ? vm.gc_bytes_since - start : vm.gc_bytes_since;
    // Counted from the last collection's choice, not from the threshold now: one build
    // after another (a loop loading texts and dropping them) does not push it ever further.
    // A structure built in bulk is live when it is done, and the next collection would only
    // mark it again: it is given twice its volume before that (three times the live data
    // at most, for the stretch after a large load; collections after that use kGrowth).
    uint64_t after = heap().threshold_set + kBulkGrowth * built;
    vm.gc_threshold = after > saved_threshold ? after : saved_threshold;
}

GcRootCells::GcRootCells(const Value* c, size_t count)
    : cells(c), n(count), vec(nullptr), prev(vm.gc_root_cells) {
    vm.gc_root_cells = this;
}
GcRootCells::GcRootCells(const std::vector<Value>* v) : cells(nullptr), n(0), vec(v), prev(vm.gc_root_cells) {
    vm.gc_root_cells = this;
}
GcRootCells::~GcRootCells() { vm.gc_root_cells = prev; }

GcStats gc_stats() {
    GcHeap& h = heap();
    GcStats s{};
    s.collections = h.collections;
    s.records_live = h.records_live;
    s.bytes_live = h.bytes_live;
    s.records_freed = h.records_freed;
    s.allocated_since = vm.gc_bytes_since;
    for (int k = 0; k < GK_COUNT; k++) {
        s.pool_bytes += h.pools[k].chunks.size() * kChunk;
        s.records_by_kind[k] = vm.gc_pools[k].live;
    }
    return s;
}

void gc_read_switches() {
    const char* off = getenv("Q2_RECYCLE");
    if (off && !strcmp(off, "off")) vm.gc_auto = false;
    const char* torture = getenv("Q2_TORTURE");
    if (torture && *torture && strcmp(torture, "0")) vm.gc_torture = true;
}
