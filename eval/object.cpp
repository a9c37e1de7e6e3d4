/*
 * Builds objects as frames. obj_make starts from an empty frame holding only self, and obj_copy
 * starts from a clone of a prototype's frame. Both then hand the spec block to make_in, which
 * binds it with obj_prepare_spec and then runs it with obj_run_spec. Preparing first gives every
 * direct set-word of the spec an entry in the frame before any expression runs. Cloning
 * deep-copies strings, binaries, blocks and parens, and gives each script function its own record
 * and locals, with its body rebound to the new frame.
 */
#include "object.h"
#include <cstdlib>
#include <cstring>
#include "core/gc.h"
#include <vector>
#include "eval.h"
#include "func.h"
#include "core/raise.h"
#include "core/series.h"

// Only the first 512 set-word symbols are listed for binding; later set-words still get entries
// from the second loop of obj_prepare_spec.
static constexpr int kMaxListed = 512;

// Works in two passes over the top level of the spec only. The first collects set-word symbols and
// binds the block against f with that list. The second adds a none! entry for each set-word f
// lacks. A duplicate set-word gets one entry, since the second copy is found by frm_find_pos. A
// spec that is not a block is ignored.
void obj_prepare_spec(Frame* f, const Value& spec) {
    if (spec.type != T_BLOCK) return;
    Series* s = spec.ser;
    std::vector<Symbol*> listed;
    for (int32_t i = 0; i < s->len; i++)
        if (ser_at(s, i)->type == T_SET_WORD && listed.size() < kMaxListed) listed.push_back(ser_at(s, i)->word.sym);
    bind_known_or_listed(s, f, listed.data(), (int)listed.size());
    for (int32_t i = 0; i < s->len; i++) {
        const Value* v = ser_at(s, i);
        if (v->type == T_SET_WORD && frm_find_pos(f, v->word.sym) < 0) frm_add(f, v->word.sym, val_none());
    }
}

// Evaluates the spec one expression at a time with f as the current context, and stops as soon as
// vm.unwind is set. The set-word cell is copied before ev_next moves pos past its value.
void obj_run_spec(Frame* f, const Value& spec) {
    if (spec.type != T_BLOCK) return;
    ContextGuard cg(f);
    DepthGuard depth;
    Series* s = spec.ser;
    int32_t pos = 0;
    while (pos < s->len && vm.unwind == 0) {
        const Value* v = ser_at(s, pos);
        if (v->type == T_SET_WORD) {
            Value w = *v;
            pos++;
            Value r = ev_next(s, pos);
            // A function or native is stored through ev_store_setword, using a set-word rebuilt
            // and bound to f, as the walk stores one. Any other value is written straight into f
            // with frm_set.
            if (r.type == T_NATIVE || r.type == T_FUNCTION) ev_store_setword(val_word_sym(T_SET_WORD, w.word.sym, f), r);
            else frm_set(f, w.word.sym, r);
        } else {
            // Any other expression is evaluated only for its effects, and its value is dropped.
            ev_next(s, pos);
        }
    }
}

static Value make_in(Frame* f, const Value& spec) {
    // The object value is made before the spec runs, so it refers to f while the spec fills it.
    Value obj = val_object(f);
    obj_prepare_spec(f, spec);
    obj_run_spec(f, spec);
    return obj;
}

Value obj_make(const Value& spec) {
    Frame* f = frm_new(vm.current);
    // self is the first entry, added before the spec's own set-words. The new frame's parent is
    // vm.current.
    frm_add(f, sym_intern("self"), val_object(f));
    return make_in(f, spec);
}

// Makes a shallow copy of the whole series. Only a value series then has each of its cells
// replaced by a deep copy, which recurses through nested blocks. stack_check guards that
// recursion.
static Series* deep_copy_series(const Series* s) {
    stack_check();
    Series* c = ser_copy_range(s, 0, s->len);
    if (c->kind == SK_VALUES)
        for (int32_t i = 0; i < c->len; i++) *ser_at(c, i) = obj_deep_copy(*ser_at(c, i));
    return c;
}

Value obj_deep_copy(const Value& v) {
    // Every other type is returned as it is. A copy keeps the original's type and position and
    // gets only a new series.
    if (v.type != T_STRING && v.type != T_BINARY && v.type != T_BLOCK && v.type != T_PAREN) return v;
    Value c = v;
    c.ser = deep_copy_series(v.ser);
    return c;
}

// Copies a body, rebinding words of the old locals and the prototype to their new frames.
static Series* rebind_copy(const Series* s, Frame* old_locals, Frame* new_locals, Frame* proto, Frame* obj) {
    stack_check();
    Series* c = ser_copy_range(s, 0, s->len);
    for (int32_t i = 0; i < c->len; i++) {
        Value* v = ser_at(c, i);
        if (v->type == T_WORD || v->type == T_SET_WORD || v->type == T_GET_WORD) {
            if (v->word.bind == old_locals) v->word.bind = new_locals;
            else if (v->word.bind == proto) v->word.bind = obj;
        } else if (is_block_type(v->type) && v->ser != s) {
            v->ser = rebind_copy(v->ser, old_locals, new_locals, proto, obj);
        }
    }
    return c;
}

// The copy starts as the old record, then gets its own slot-info array, a reset plan and a locals
// frame whose parent is obj. Its body is copied with words of the old locals moved to the new
// locals and words of the prototype moved to obj.
static Value clone_function(const Value& fv, Frame* proto, Frame* obj) {
    Func* old = fv.fn;
    Func* f = static_cast<Func*>(gc_alloc(GK_FUNC));
    *f = *old;
    size_t nslots = (size_t)old->nslots + (size_t)old->nlocals + 1;  // each record frees its own
    f->slots = static_cast<SlotInfo*>(malloc(sizeof(SlotInfo) * nslots));
    if (!f->slots) raise_no_memory();
    if (old->slots) memcpy(f->slots, old->slots, sizeof(SlotInfo) * nslots);
    f->refcount = 1;
    f->plan_state = PLAN_UNKNOWN;  // the copy has a body of its own
    f->plan = nullptr;
    f->closure = obj;
    // Capacity is at least one even when the function has no locals. Names and current values are
    // copied entry by entry.
    f->locals = frm_new(obj, old->locals->count > 0 ? old->locals->count : 1);
    for (int i = 0; i < old->locals->count; i++) frm_add(f->locals, old->locals->names[i], old->locals->values[i]);
    if (is_block_type(old->body.type)) f->body.ser = rebind_copy(old->body.ser, old->locals, f->locals, proto, obj);
    return val_func(T_FUNCTION, f);
}

Frame* obj_clone_frame(Frame* proto) {
    // Capacity is at least 16, and the parent is vm.current. Entries are added in the prototype's
    // order, so positions match the prototype's.
    Frame* f = frm_new(vm.current, proto->count > 16 ? proto->count : 16);
    for (int i = 0; i < proto->count; i++) {
        Value v = obj_deep_copy(proto->values[i]);
        // Natives are shared. Script functions are cloned so that their bodies reach the new frame
        // instead of the prototype.
        if (v.type == T_FUNCTION && v.fn && !v.fn->is_native) v = clone_function(v, proto, f);
        frm_add(f, proto->names[i], v);
    }
    // The copied self would still name the prototype, so it is reset to the clone.
    frm_set(f, sym_intern("self"), val_object(f));
    return f;
}

// The spec runs inside the clone, so its set-words overwrite copied fields and add new ones.
Value obj_copy(const Value& proto, const Value& spec) {
    return make_in(obj_clone_frame(proto.obj), spec);
}
