// Paths: selection through objects, series, scalars; set-paths; get-paths.
#pragma once
#include "core/frame.h"
#include "core/series.h"
#include "core/value.h"
#include "eval/eval.h"

// The usual path is a word naming an object followed by plain words naming its fields: it is
// walked inline in the evaluator, by the position hints the selector cells keep in their index
// field (unused by words). The general walk takes over where that stops, and refreshes hints.

// Where the walk below stopped short: the slot reached and the first step not taken; at is -1
// when the walk did not start (the head is not a word that has a value, or there is no step).
struct PathStop {
    Value* slot;
    int32_t at;
};

// From a word head, the steps that go from an object into one of its fields by a plain word
// with a good hint. True when every step was taken, *slot then being the last field's; else
// *stop tells where the general walk goes on. Nothing is evaluated on the way, so slots are
// followed in place.
Q_HOT bool path_walk_fields(Series* p, Value** slot, PathStop* stop) {
    Value* cell = ser_values(p);
    int32_t steps = p->len - 1;
    Value* v = steps >= 1 && cell->type == T_WORD ? word_resolve_hinted(cell) : nullptr;
    if (!v) {
        stop->at = -1;
        return false;
    }
    do {
        cell++;
        if (v->type != T_OBJECT || cell->type != T_WORD) break;
        Frame* f = v->obj;
        uint32_t h = (uint32_t)cell->index;
        if (!frm_hint_ok_sym(f, h, cell->word.sym)) break;
        v = &f->values[h];
    } while (--steps);
    if (steps == 0) {
        *slot = v;
        return true;
    }
    *stop = {v, p->len - steps};
    return false;
}

// The general walks, on from where path_walk_fields stopped, for every kind of head, selector
// and value reached.
Value path_eval_from(Series* path, PathStop from, Series* blk, int32_t& pos);
void path_set_from(Series* path, PathStop from, const Value& n);
Value path_get(const Value& path);


// A function reached is applied, by the general walk.
Q_HOT Value path_eval(const Value& pv, Series* blk, int32_t& pos) {
    Series* p = pv.ser;
    Value* slot;
    PathStop stop;
    if (path_walk_fields(p, &slot, &stop)) {
        if (!is_func_type(slot->type)) return *slot;
        stop = {slot, p->len};
    }
    return path_eval_from(p, stop, blk, pos);
}

// The value is computed first: the path is walked with whatever that changed.
Q_HOT Value path_set(const Value& pv, Series* blk, int32_t& pos) {
    Series* p = pv.ser;
    Value n = ev_next(blk, pos);
    if (vm.unwind) return n;  // break/return/exit in the value: nothing to store
    Value* slot;
    PathStop stop;
    if (path_walk_fields(p, &slot, &stop)) *slot = n;
    else path_set_from(p, stop, n);
    return n;
}
