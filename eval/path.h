// Paths: selection through objects, series, scalars; set-paths; get-paths.
#pragma once
#include "core/frame.h"
#include "core/series.h"
#include "core/value.h"
#include "eval/eval.h"

// The general walks, for every kind of head, selector and value reached.
Value path_eval_general(Series* path, Series* blk, int32_t& pos);
void path_set_general(Series* path, const Value& n);
Value path_get(const Value& path);

// The usual path is a word naming an object followed by plain words naming its fields: it is
// walked here, inline in the evaluator, by the position hints the selector cells keep in their
// index field (unused by words). Anything else, or a hint that no longer holds, takes the
// general walk, which refreshes the hints.

// A path of two or more cells whose head is a word holding an object and whose selectors are
// plain words, each naming a field of the object the step before reached by a good hint: the
// slot of the last field goes to *slot. Nothing is evaluated on the way, so slots are followed
// in place.
Q_HOT bool path_field_slot(Series* p, Value** slot) {
    Value* cell = ser_values(p);
    int32_t steps = p->len - 1;
    if (steps < 1 || cell->type != T_WORD) return false;
    Value* v = word_resolve_hinted(cell);
    if (!v) return false;
    do {
        cell++;
        if (v->type != T_OBJECT || cell->type != T_WORD) return false;
        Frame* f = v->obj;
        uint32_t h = (uint32_t)cell->index;
        if (!frm_hint_ok(f, h, cell->word.sym->canon)) return false;
        v = &f->values[h];
    } while (--steps);
    *slot = v;
    return true;
}

// A field holding a function is applied, by the general walk.
Q_HOT Value path_eval(const Value& pv, Series* blk, int32_t& pos) {
    Series* p = pv.ser;
    Value* slot;
    if (path_field_slot(p, &slot) && !is_func_type(slot->type)) return *slot;
    return path_eval_general(p, blk, pos);
}

// The value is computed first: the path is walked with whatever that changed.
Q_HOT Value path_set(const Value& pv, Series* blk, int32_t& pos) {
    Series* p = pv.ser;
    Value n = ev_next(blk, pos);
    Value* slot;
    if (path_field_slot(p, &slot)) *slot = n;
    else path_set_general(p, n);
    return n;
}
