// Object frames: parallel arrays of spellings and values with a parent link.
#pragma once
#include "state.h"
#include "value.h"
#include "symbol.h"

#define Q_HOT inline __attribute__((always_inline))

struct FrameIndex;

struct Frame {
    int32_t refcount;
    int32_t count;
    int32_t cap;
    Symbol** names;
    Value* values;
    Frame* parent;
    FrameIndex* index;  // canon -> newest position, built once a frame grows large
    uint64_t mask;      // one bit per spelling present (by canon id): a cheap "not here"
    int32_t has_dups;   // some spelling was added twice: position hints are not trusted
};

inline uint64_t frm_bit(const Symbol* s) { return uint64_t(1) << (s->canon->id & 63); }


Frame* frm_new(Frame* parent, int cap = 16);
int frm_add(Frame* f, Symbol* name, const Value& v);  // answers the position
int frm_find_indexed(const Frame* f, const Symbol* key);
// Newest position whose spelling has canon `key`, or -1; the mask was already consulted.
Q_HOT int frm_pos_canon(const Frame* f, const Symbol* key) {
    if (f->index) return frm_find_indexed(f, key);
    for (int i = f->count - 1; i >= 0; i--)
        if (f->names[i]->canon == key) return i;
    return -1;
}
// Newest first, case-insensitive; -1.
inline int frm_find_pos(const Frame* f, const Symbol* name) {
    if (!f || !(f->mask & frm_bit(name))) return -1;
    return frm_pos_canon(f, name->canon);
}
// A cached position is good while it still holds the word and no spelling was added twice.
Q_HOT bool frm_hint_ok(const Frame* f, uint32_t h, const Symbol* key) {
    return h < (uint32_t)f->count && f->names[h]->canon == key && !f->has_dups;
}
// The same for a word's own spelling, which usually is the one the frame holds.
Q_HOT bool frm_hint_ok_sym(const Frame* f, uint32_t h, const Symbol* sym) {
    if (h >= (uint32_t)f->count || f->has_dups) return false;
    const Symbol* there = f->names[h];
    return there == sym || there->canon == sym->canon;
}
Value* frm_find(Frame* f, const Symbol* name);        // frame itself only
void frm_set(Frame* f, Symbol* name, const Value& v);
Value* frm_find_chain(Frame* f, const Symbol* name);
// As frm_find_chain for the word in *cell; the position found in the root context is
// cached in the cell's index field (unused by words) and tried first next time.
Value* frm_find_chain_cell_slow(Frame* f, Value* cell);
// The chain walk behind frm_find_chain_cell, out of line so the cached answer stays small
// where it is inlined; it refreshes the cache.
Value* frm_find_chain_cell_walk(Frame* f, Value* cell);
// The symbol remembers the slot its spelling was last found at and the frame the
// search started from: the search's answer depends only on the frames' entries, so it
// stands while the frame epoch does.
Q_HOT Value* frm_find_chain_cell(Frame* f, Value* cell) {
    Symbol* key = cell->word.sym;  // each spelling keeps its own answer: the same as its canon's
    if (key->found_from == f && key->found_epoch == vm.frame_epoch) return key->found_slot;
    return frm_find_chain_cell_walk(f, cell);
}
void frm_truncate(Frame* f, int count);
void frm_free_storage(Frame* f);  // the collector frees the frame itself               // drop entries added after count
inline Value* frm_find(Frame* f, const char* name) { return frm_find(f, sym_intern(name)); }

// Word resolution and assignment.
Value* word_resolve(const Value& word);               // null when unresolved
// As word_resolve, trying and refreshing the position hints the word's cell carries.
Value* word_resolve_bound_slow(Value* word);
Q_HOT Value* word_resolve_hinted(Value* word) {
    Frame* b = word->word.bind;
    if (!b) return frm_find_chain_cell(vm.current, word);
    if (frm_hint_ok_sym(b, (uint32_t)word->word.hint, word->word.sym)) return &b->values[word->word.hint];
    return word_resolve_bound_slow(word);
}
// Set-word assignment for a word cell, with the same hints.
void word_assign_setword_slow(Value* word, const Value& v);
Q_HOT void word_assign_setword_cell(Value* word, const Value& v) {
    Frame* b = word->word.bind;
    Value* slot = nullptr;
    if (!b) slot = frm_find_chain_cell(vm.current, word);
    else if (frm_hint_ok_sym(b, (uint32_t)word->word.hint, word->word.sym)) slot = &b->values[word->word.hint];
    if (slot) *slot = v;
    else word_assign_setword_slow(word, v);
}
void word_assign_setword(const Value& word, const Value& v);
void word_assign_set(const Value& word, const Value& v);

// Binding the words of a block (descends into nested blocks and paths).
void bind_known(Series* block, Frame* f);
void bind_all(Series* block, Frame* f);
void bind_known_or_listed(Series* block, Frame* f, Symbol* const* list, int nlist);
