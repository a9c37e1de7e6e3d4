// Object frames: parallel arrays of spellings and values with a parent link.
#pragma once
#include "value.h"
#include "symbol.h"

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

extern Frame* g_root;     // the global word table
extern Frame* g_current;  // innermost context of the running evaluation

Frame* frm_new(Frame* parent, int cap = 16);
int frm_add(Frame* f, Symbol* name, const Value& v);  // answers the position
int frm_find_pos(const Frame* f, const Symbol* name); // newest first, case-insensitive; -1
Value* frm_find(Frame* f, const Symbol* name);        // frame itself only
void frm_set(Frame* f, Symbol* name, const Value& v);
Value* frm_find_chain(Frame* f, const Symbol* name);
void frm_truncate(Frame* f, int count);               // drop entries added after count
inline Value* frm_find(Frame* f, const char* name) { return frm_find(f, sym_intern(name)); }

// Word resolution and assignment.
Value* word_resolve(const Value& word);               // null when unresolved
// As word_resolve, trying and refreshing the position hint a bound word carries.
Value* word_resolve_hinted(Value* word);
void word_assign_setword(const Value& word, const Value& v);
void word_assign_set(const Value& word, const Value& v);

// Binding the words of a block (descends into nested blocks and paths).
void bind_known(Series* block, Frame* f);
void bind_all(Series* block, Frame* f);
void bind_known_or_listed(Series* block, Frame* f, Symbol* const* list, int nlist);
