#include "series.h"
#include <sys/mman.h>
#include <cstdint>
#include <cstdlib>
#include "gc.h"
#include "raise.h"

static constexpr int64_t kMaxElems = INT32_MAX - 1;

static size_t storage_size(int kind, int64_t cap) {
    return kind == SK_VALUES ? (size_t)cap * sizeof(Value) : (size_t)cap + (kind == SK_TEXT ? 1 : 0);
}

// Memory filled in bulk is asked for in huge pages: where a page fault costs more than
// filling the page (virtual machines), small pages made most of the time of big loads.
static constexpr size_t kHugePage = size_t(2) << 20;
static constexpr size_t kHugeFrom = size_t(4) << 20;  // allocations this big get the advice

static void advise_huge(void* p, size_t bytes) {
    if (bytes < kHugeFrom) return;
    uintptr_t from = ((uintptr_t)p + kHugePage - 1) & ~(kHugePage - 1);
    uintptr_t to = ((uintptr_t)p + bytes) & ~(kHugePage - 1);
    if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
}

static void* alloc_or_raise(void* old, size_t bytes) {
    void* p = realloc(old, bytes ? bytes : 1);
    if (!p) raise_no_memory();
    advise_huge(p, bytes);
    return p;
}

// The data of packed series (the loader's many small strings and blocks) is cut from large
// blocks instead of being allocated one by one; it is not freed with its series. Headers
// come from the collector's pool (core/gc.h).
static constexpr size_t kPackBlock = kHugeFrom;
static constexpr size_t kPackLargest = 4096;  // bigger data gets an allocation of its own
#if defined(QUARN_SANITIZE) || defined(QUARN_FUZZ)
static constexpr bool kPacking = false;  // one allocation each, so the sanitizers see every bound
#else
static constexpr bool kPacking = true;
#endif

// A pack block starts with the count of series whose data lies in it; the block is freed
// when the last of them is (a loop that loads or parses the same text over and over reuses
// its memory), unless it is the block still being cut.
struct PackBlock {
    int64_t users;
    int64_t spare;  // keeps what follows 16-byte aligned
};
struct PackState {
    char* block = nullptr;
    char* at = nullptr;
    size_t left = 0;
};
static PackState& pack_state() {
    static PackState st;
    return st;
}

static void* pack_take(size_t bytes) {
    gc_note_bytes(bytes);  // counted alike whether packed or not, so collections come alike
    if (!kPacking) return alloc_or_raise(nullptr, bytes);  // its exact size, for the sanitizers
    PackState& st = pack_state();
    bytes = (bytes + 7) & ~size_t(7);  // 8: what cells and pointers need; texts waste less
    if (bytes > st.left) {
        if (st.block && reinterpret_cast<PackBlock*>(st.block)->users == 0) free(st.block);
        st.block = static_cast<char*>(aligned_alloc(kPackBlock, kPackBlock));
        if (!st.block) raise_no_memory();
        advise_huge(st.block, kPackBlock);
        *reinterpret_cast<PackBlock*>(st.block) = {0, 0};
        st.at = st.block + sizeof(PackBlock);
        st.left = kPackBlock - sizeof(PackBlock);
    }
    reinterpret_cast<PackBlock*>(st.block)->users++;
    void* p = st.at;
    st.at += bytes;
    st.left -= bytes;
    return p;
}

// The data of a packed series is no longer used.
static void pack_drop(void* data) {
    if (!kPacking) return free(data);
    char* block = reinterpret_cast<char*>((uintptr_t)data & ~(uintptr_t)(kPackBlock - 1));
    PackBlock* b = reinterpret_cast<PackBlock*>(block);
    if (--b->users == 0 && block != pack_state().block) free(block);
}


static Series* header_take() { return static_cast<Series*>(gc_take(GK_SERIES)); }  // header_new sets every field

static Series* header_new(int kind, int64_t cap) {
    Series* s = header_take();
    s->refcount = 1;
    s->kind = kind;
    s->len = 0;
    s->cap = (int32_t)cap;
    s->lineflag = 0;
    s->packed = 0;
    s->watched = 0;
    s->data = nullptr;
    return s;
}

static void header_release(Series* s) { gc_free(s); }

Series* ser_new(int kind, int64_t cap) {
    if (cap <= 0) cap = 1;
    if (cap > kMaxElems) raise_no_memory();
    Series* s = header_new(kind, cap);
    gc_note_bytes(storage_size(kind, cap));
    s->data = malloc(storage_size(kind, cap));
    if (!s->data) { header_release(s); raise_no_memory(); }
    advise_huge(s->data, storage_size(kind, cap));
    if (kind == SK_TEXT) ser_text(s)[0] = 0;
    return s;
}

Series* ser_new_packed(int kind, const void* src, int64_t n) {
    size_t bytes = storage_size(kind, n > 0 ? n : 1);
    if (n > kMaxElems) raise_no_memory();
    Series* s;
    if (bytes > kPackLargest) {
        s = ser_new(kind, n);
    } else {
        s = header_new(kind, n > 0 ? n : 1);
        s->data = pack_take(bytes);
        s->packed = 1;
    }
    if (n) memcpy(s->data, src, (size_t)n * elem_size(kind));
    s->len = (int32_t)n;
    if (kind == SK_TEXT) ser_text(s)[n] = 0;
    return s;
}

void ser_grow(Series* s, int64_t needed) {
    if (needed <= s->cap) return;
    if (needed > kMaxElems) raise_no_memory();
    int64_t c = s->cap;
    do c *= 2; while (c < needed);
    if (c > kMaxElems) c = kMaxElems;
    // Only the growth: the old storage is given back here and now, not left to the collector.
    gc_note_bytes(storage_size(s->kind, c) - storage_size(s->kind, s->cap));
    if (s->packed) {  // packed data is never reallocated in place: move it out
        void* d = alloc_or_raise(nullptr, storage_size(s->kind, c));
        memcpy(d, s->data, storage_size(s->kind, s->cap));
        pack_drop(s->data);
        s->data = d;
        s->packed = 0;
    } else {
        s->data = alloc_or_raise(s->data, storage_size(s->kind, c));
    }
    s->cap = (int32_t)c;
}


static void terminate(Series* s) {
    if (s->kind == SK_TEXT) ser_text(s)[s->len] = 0;
}

void ser_append_value(Series* s, const Value& v) {
    ser_touch(s);
    if (s->len >= s->cap) {
        Value copy = v;  // v may live inside this series
        ser_grow(s, (int64_t)s->len + 1);
        ser_values(s)[s->len++] = copy;
        return;
    }
    ser_values(s)[s->len++] = v;
}

void ser_append_byte(Series* s, uint8_t b) {
    if (s->len >= s->cap) ser_grow(s, (int64_t)s->len + 1);
    ser_bytes(s)[s->len++] = b;
    terminate(s);
}

void ser_append_bytes(Series* s, const void* p, int64_t n) {
    if (n <= 0) return;
    const uint8_t* src = static_cast<const uint8_t*>(p);
    const uint8_t* base = ser_bytes(s);
    bool inside = src >= base && src < base + s->cap + 1;  // the source may move when we grow
    ptrdiff_t off = src - base;
    ser_grow(s, (int64_t)s->len + n);
    if (inside) src = ser_bytes(s) + off;
    memmove(ser_bytes(s) + s->len, src, (size_t)n);
    s->len += (int32_t)n;
    terminate(s);
}

void ser_append_text(Series* s, const char* text) { ser_append_bytes(s, text, (int64_t)strlen(text)); }

int64_t ser_open_gap(Series* s, int64_t pos, int64_t n) {
    if (pos < 0) pos = 0;
    if (pos > s->len) pos = s->len;
    if (n <= 0) return pos;
    ser_touch(s);
    ser_grow(s, (int64_t)s->len + n);
    int es = elem_size(s->kind);
    char* base = static_cast<char*>(s->data);
    if (pos < s->len) memmove(base + (pos + n) * es, base + pos * es, (size_t)(s->len - pos) * es);
    s->len += (int32_t)n;
    terminate(s);
    return pos;
}

void ser_insert_value(Series* s, int64_t pos, const Value& v) {
    Value copy = v;
    pos = ser_open_gap(s, pos, 1);
    ser_values(s)[pos] = copy;
}

void ser_insert_byte(Series* s, int64_t pos, uint8_t b) {
    pos = ser_open_gap(s, pos, 1);
    ser_bytes(s)[pos] = b;
}

int64_t ser_remove(Series* s, int64_t pos, int64_t n) {
    if (pos < 0) pos = 0;
    if (pos >= s->len) return pos;
    if (n > s->len - pos) n = s->len - pos;
    if (n <= 0) return pos;
    ser_touch(s);
    int es = elem_size(s->kind);
    char* base = static_cast<char*>(s->data);
    memmove(base + pos * es, base + (pos + n) * es, (size_t)(s->len - pos - n) * es);
    s->len -= (int32_t)n;
    terminate(s);
    return s->len;
}

void ser_set_len(Series* s, int64_t n) {
    if (n < 0) n = 0;
    ser_touch(s);
    ser_grow(s, n);
    if (s->kind == SK_VALUES && n > s->len)
        memset(ser_values(s) + s->len, 0, (size_t)(n - s->len) * sizeof(Value));
    s->len = (int32_t)n;
    terminate(s);
}

Series* ser_copy_range(const Series* s, int64_t from, int64_t n, int64_t min_cap) {
    if (from < 0) from = 0;
    if (from > s->len) from = s->len;
    if (n > s->len - from) n = s->len - from;
    if (n < 0) n = 0;
    Series* c = ser_new(s->kind, n > min_cap ? n : min_cap);
    int es = elem_size(s->kind);
    if (n) memcpy(c->data, static_cast<const char*>(s->data) + from * es, (size_t)n * es);
    c->len = (int32_t)n;
    terminate(c);
    return c;
}

void ser_retain(Series* s) {
    if (s) s->refcount++;
}

void ser_release(Series* s) {
    if (!s) return;
    if (s->refcount-- <= 1) {
        ser_free_storage(s);
        header_release(s);
    }
}

void ser_free_storage(Series* s) {
    if (s->watched) vm.watched_frees++;  // the header goes too: plans by address let go of it
    if (s->packed) pack_drop(s->data);
    else free(s->data);
    s->data = nullptr;
}
