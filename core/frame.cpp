/*
 * Keeps each frame's spellings and values in two parallel heap arrays, appended in order so a
 * spelling's newest entry has the highest position. A 64-bit mask answers most misses, and past
 * twelve entries an open-addressing hash index over positions replaces the backward scan. Chain
 * lookups follow parent links; word lookups cache positions in the word cell or in the symbol and
 * trust them only while vm.frame_epoch, which each add and truncate bumps, is unchanged.
 * Assignment picks the word's bound frame, the current chain or the root frame, and the bind
 * walkers set word bindings through nested blocks.
 */
#include "frame.h"
#include <cstdlib>
#include "gc.h"
#include "raise.h"
#include "series.h"


// Hash index for large frames: open addressing over positions, keyed by canon.
struct FrameIndex {
    // Table size minus one; the size is a power of two, at least 32 and at least twice cap, so the
    // table never fills and every probe ends at an empty slot.
    uint32_t mask;
    int32_t* slots;  // position or -1
};

static constexpr int kIndexThreshold = 12;

// Frame storage lives on the C heap; the collector frees it with its frame, so it counts
// toward the next collection like series storage.
static void* xrealloc(void* p, size_t n) {
    // Asking for at least one byte keeps a null answer meaning only that memory ran out.
    void* r = realloc(p, n ? n : 1);
    if (!r) raise_no_memory();
    gc_note_block(n);
    return r;
}

// Hashing the canon rather than the spelling puts every case variant of a word in the same probe
// sequence.
static inline uint32_t canon_hash(const Symbol* s) { return s->canon->id * 2654435761u; }

static void index_put(Frame* f, int pos) {
    FrameIndex* ix = f->index;
    const Symbol* key = f->names[pos]->canon;
    // Probing stops at an empty slot or at one already holding this canon, which the newer
    // position overwrites, so the index answers the newest position as the backward scan does.
    uint32_t h = canon_hash(key) & ix->mask;
    while (ix->slots[h] >= 0 && f->names[ix->slots[h]]->canon != key) h = (h + 1) & ix->mask;
    ix->slots[h] = pos;  // newer entries win
}

static void index_build(Frame* f) {
    // For example, cap 16 gives 32 slots and cap 32 gives 64.
    uint32_t size = 32;
    while (size < (uint32_t)f->cap * 2) size *= 2;
    if (!f->index) f->index = static_cast<FrameIndex*>(xrealloc(nullptr, sizeof(FrameIndex)));
    else free(f->index->slots);
    f->index->mask = size - 1;
    f->index->slots = static_cast<int32_t*>(xrealloc(nullptr, size * sizeof(int32_t)));
    // Bytes of 0xff make every int32 slot -1, the empty marker.
    memset(f->index->slots, 0xff, size * sizeof(int32_t));
    for (int i = 0; i < f->count; i++) index_put(f, i);
}

Frame* frm_new(Frame* parent, int cap) {
    Frame* f = static_cast<Frame*>(gc_alloc(GK_FRAME));
    if (cap < 1) cap = 1;
    f->refcount = 1;
    f->count = 0;
    f->cap = cap;
    f->names = static_cast<Symbol**>(xrealloc(nullptr, cap * sizeof(Symbol*)));
    f->values = static_cast<Value*>(xrealloc(nullptr, cap * sizeof(Value)));
    f->parent = parent;
    f->index = nullptr;
    f->mask = 0;
    f->has_dups = 0;
    return f;
}

int frm_add(Frame* f, Symbol* name, const Value& v) {
    // Copied first because growing the arrays below may move the cell v points into.
    Value copy = v;  // v may live in this frame
    vm.frame_epoch++;
    bool grew = false;
    // The flag is set only when a real earlier match exists, not on a mask collision; once set,
    // frm_hint_ok rejects every cached position in this frame.
    if ((f->mask & frm_bit(name)) && frm_find_pos(f, name) >= 0) f->has_dups = 1;
    f->mask |= frm_bit(name);
    if (f->count == f->cap) {
        // Keeps the doubled capacity within int.
        if (f->cap >= (1 << 29)) raise_no_memory();
        int cap = f->cap * 2;
        f->names = static_cast<Symbol**>(xrealloc(f->names, cap * sizeof(Symbol*)));
        f->values = static_cast<Value*>(xrealloc(f->values, cap * sizeof(Value)));
        f->cap = cap;
        grew = true;
    }
    f->names[f->count] = name;
    f->values[f->count] = copy;
    int pos = f->count++;
    // Growth changes the table size, so the index is rebuilt; otherwise an index first appears on
    // the thirteenth entry.
    if (f->index && !grew) index_put(f, pos);
    else if (f->index || f->count > kIndexThreshold) index_build(f);
    return pos;
}

int frm_find_indexed(const Frame* f, const Symbol* key) {
    const FrameIndex* ix = f->index;
    uint32_t h = canon_hash(key) & ix->mask;
    for (int32_t p; (p = ix->slots[h]) >= 0; h = (h + 1) & ix->mask)
        if (f->names[p]->canon == key) return p;
    return -1;
}

Value* frm_find(Frame* f, const Symbol* name) {
    int p = frm_find_pos(f, name);
    return p < 0 ? nullptr : &f->values[p];
}

void frm_set(Frame* f, Symbol* name, const Value& v) {
    if (Value* slot = frm_find(f, name)) *slot = v;
    else frm_add(f, name, v);
}

Value* frm_find_chain(Frame* f, const Symbol* name) {
    for (; f; f = f->parent)
        if (Value* v = frm_find(f, name)) return v;
    return nullptr;
}

// From the root on, when the cached position did not hold.
Value* frm_find_chain_cell_slow(Frame* f, Value* cell) {
    int p = frm_find_pos(f, cell->word.sym);
    if (p >= 0) {
        cell->index = p;
        return &f->values[p];
    }
    return frm_find_chain(f->parent, cell->word.sym);
}

static Value* walk_chain_cell(Frame* f, Value* cell) {
    const Symbol* key = cell->word.sym->canon;
    // Frames below the root are searched without hints, each skipped at once when its mask lacks
    // the bit.
    for (; f != vm.root; f = f->parent) {
        if (!f) return nullptr;
        if (f->mask & (uint64_t(1) << (key->id & 63))) {
            int p = frm_pos_canon(f, key);
            if (p >= 0) return &f->values[p];
        }
    }
    // A chain ending before the root leaves the word unresolved.
    if (!f) return nullptr;
    uint32_t h = (uint32_t)cell->index;
    if (frm_hint_ok(f, h, key)) return &f->values[h];
    return frm_find_chain_cell_slow(f, cell);
}

Value* frm_find_chain_cell_walk(Frame* f, Value* cell) {
    Value* slot = walk_chain_cell(f, cell);
    if (slot) {
        Symbol* key = cell->word.sym;
        // The starting frame is cached, not the frame that held the slot, because
        // frm_find_chain_cell compares against the frame it is given.
        key->found_from = f;
        key->found_slot = slot;
        key->found_epoch = vm.frame_epoch;
    }
    return slot;
}

void frm_truncate(Frame* f, int count) {
    if (count >= f->count) return;
    // Cached slots may point past the new count, so the epoch is bumped and the index rebuilt;
    // mask and has_dups stay as they were.
    vm.frame_epoch++;
    f->count = count;
    if (f->index) index_build(f);
}

Value* word_resolve(const Value& word) {
    // Unbound words resolve from the current frame.
    return frm_find_chain(word.word.bind ? word.word.bind : vm.current, word.word.sym);
}

Value* word_resolve_bound_slow(Value* word) {
    Frame* b = word->word.bind;
    int p = frm_find_pos(b, word->word.sym);
    if (p >= 0) {
        word->word.hint = p;
        return &b->values[p];
    }
    return frm_find_chain_cell(b->parent, word);
}

static void assign_unbound(const Value& word, const Value& v) {
    // An existing entry anywhere in the current chain is updated; otherwise the word becomes a new
    // root entry.
    if (Value* slot = frm_find_chain(vm.current, word.word.sym)) *slot = v;
    else frm_add(vm.root, word.word.sym, v);
}

void word_assign_setword(const Value& word, const Value& v) {
    // A bound set-word touches only its own frame, creating the entry there, whereas
    // word_assign_set first searches the bound frame's parents.
    if (Frame* b = word.word.bind) frm_set(b, word.word.sym, v);
    else assign_unbound(word, v);
}

// A bound word whose cached position did not hold, or an unbound word found nowhere.
void word_assign_setword_slow(Value* word, const Value& v) {
    Frame* b = word->word.bind;
    if (!b) {
        // An unbound word reaches here only after the chain lookup missed.
        frm_add(vm.root, word->word.sym, v);
        return;
    }
    int p = frm_find_pos(b, word->word.sym);
    if (p >= 0) {
        word->word.hint = p;
        b->values[p] = v;
    } else {
        frm_add(b, word->word.sym, v);
    }
}

void word_assign_set(const Value& word, const Value& v) {
    if (Frame* b = word.word.bind) {
        if (Value* slot = frm_find_chain(b, word.word.sym)) *slot = v;
        else frm_add(b, word.word.sym, v);
    } else {
        assign_unbound(word, v);
    }
}

// One walker for the three binding variants; `want` decides per word.
template <typename Want>
static void bind_walk(Series* block, Frame* f, Want want) {
    stack_check();
    ser_touch(block);
    for (int32_t i = 0; i < block->len; i++) {
        Value* v = ser_at(block, i);
        // Only the three word types are rebound; a block holding itself directly is not descended.
        if (v->type == T_WORD || v->type == T_SET_WORD || v->type == T_GET_WORD) {
            if (want(v->word.sym)) v->word.bind = f;
        } else if (is_block_type(v->type) && v->ser != block) {
            bind_walk(v->ser, f, want);
        }
    }
}

void bind_known(Series* block, Frame* f) {
    bind_walk(block, f, [f](Symbol* s) { return frm_find_pos(f, s) >= 0; });
}

void bind_all(Series* block, Frame* f) {
    bind_walk(block, f, [](Symbol*) { return true; });
}

void bind_known_or_listed(Series* block, Frame* f, Symbol* const* list, int nlist) {
    bind_walk(block, f, [=](Symbol* s) {
        // Listed names match by canon, so any case variant is bound.
        if (frm_find_pos(f, s) >= 0) return true;
        for (int i = 0; i < nlist; i++)
            if (list[i]->canon == s->canon) return true;
        return false;
    });
}

void frm_free_storage(Frame* f) {
    free(f->names);
    free(f->values);
    if (f->index) {
        free(f->index->slots);
        free(f->index);
    }
}
