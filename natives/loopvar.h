// The variable a loop word writes to, shared by the loops and remove-each.
#pragma once
#include "core/frame.h"

// The nearest entry along the word's binding (or the current context) chain, else a new
// entry in the frame where that search started. Look it up again after the body has run:
// the frame's storage may have moved.
inline Value* loop_var(const Value& word) {
    Frame* start = word.word.bind ? word.word.bind : vm.current;
    if (Value* slot = frm_find_chain(start, word.word.sym)) return slot;
    int pos = frm_add(start, word.word.sym, val_none());  // may move the frame's storage
    return &start->values[pos];
}
