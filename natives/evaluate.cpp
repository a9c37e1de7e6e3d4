// Natives that expose evaluation, words and contexts.
#include <cstdio>
#include <unordered_set>
#include "codec/mold.h"
#include "codec/scan.h"
#include "eval/object.h"
#include "core/raise.h"
#include "eval/call.h"
#include "eval/eval.h"
#include "eval/func.h"
#include "load.h"
#include "registry.h"


NATIVE(n_do) {
    const Value& v = a[0];
    switch (v.type) {
    // Blocks and parens are evaluated directly; strings and files are loaded into a block first.
    case T_BLOCK: case T_PAREN: *out = ev_do(v); return;
    case T_STRING: {
        Value blk = load_text(val_text(v), (size_t)val_len(v));
        *out = ev_do(blk);
        return;
    }
    case T_FILE: {
        // load_path_of raises access-denied when no host hook is set.
        Value blk = load_file(load_path_of(v).c_str());
        *out = ev_do(blk);
        return;
    }
    case T_FUNCTION: case T_NATIVE: case T_ROUTINE: {
        // ArgMark frees the pushed argument cells when this case ends. The function is called with
        // zero arguments given.
        ArgMark mark;
        Value* args = argstack_push(arg_cells(v.fn));
        *out = fn_call(v.fn, args, 0);
        return;
    }
    default: *out = v;
    }
}

NATIVE(n_reduce) { *out = (a[0].type == T_BLOCK || a[0].type == T_PAREN) ? ev_reduce(a[0]) : a[0]; }

NATIVE(n_compose) {
    if (!is_block_type(a[0].type)) { *out = a[0]; return; }
    Series* s = a[0].ser;
    // The result block reserves at least 8 slots.
    Value res = val_block(s->len > 8 ? s->len : 8);
    for (int32_t i = 0; i < s->len; i++) {
        Value v = *ser_at(s, i);
        if (v.type == T_PAREN) {
            // Each paren is evaluated in the current context. A one-element block result is
            // spliced in as that element, so compose [a (1 + 1)] gives [a 2].
            Value r = ev_block(v.ser, vm.current);
            // *out is left unset so that the unwind reaches the caller.
            if (vm.unwind) return;  // break/return in a paren: the caller unwinds
            if (r.type == T_BLOCK && r.ser->len == 1) r = *ser_at(r.ser, 0);
            ser_append_value(res.ser, r);
        } else {
            ser_append_value(res.ser, v);
        }
    }
    *out = res;
}

NATIVE(n_get) {
    if (is_word_type(a[0].type)) {
        Value* v = word_resolve(a[0]);
        *out = v ? *v : val_none();
    } else if (a[0].type == T_OBJECT && is_word_type(a[1].type)) {
        Value* v = frm_find(a[0].obj, a[1].word.sym);
        *out = v ? *v : val_none();
    }
}

NATIVE(n_set) {
    if (is_word_type(a[0].type)) {
        word_assign_set(a[0], a[1]);
    } else if (a[0].type == T_BLOCK && a[1].type == T_BLOCK) {
        // Pairs are taken up to the shorter block, so set [a b c] [1 2] sets only a and b.
        // Non-word entries in the word block are skipped.
        int64_t n = val_len(a[0]) < val_len(a[1]) ? val_len(a[0]) : val_len(a[1]);
        for (int64_t i = 0; i < n; i++) {
            Value w = val_head(a[0])[i];
            if (is_word_type(w.type)) word_assign_set(w, val_head(a[1])[i]);
        }
    }
    *out = a[1];
}

NATIVE(n_value_q) {
    // An unbound word and an unset value both give false.
    Value* v = is_word_type(a[0].type) ? word_resolve(a[0]) : nullptr;
    *out = val_logic(v && v->type != T_UNSET);
}

NATIVE(n_unset) {
    if (is_word_type(a[0].type))
        if (Value* v = word_resolve(a[0])) *v = val_unset();
    *out = val_unset();
}

NATIVE(n_in) {
    // The answer is a word bound to the object whether or not the object holds that word.
    if (a[0].type == T_OBJECT && a[1].type == T_WORD) *out = val_word_sym(T_WORD, a[1].word.sym, a[0].obj);
}

static void bind_object(Frame* f, Frame* target, std::unordered_set<Frame*>& seen) {
    // seen stops the walk from revisiting a frame, so objects that refer to each other or to
    // themselves end the recursion.
    if (!seen.insert(f).second) return;
    for (int i = 0; i < f->count; i++) {
        Value& v = f->values[i];
        // Nested blocks, function bodies and nested objects are bound recursively. Values of any
        // other type are skipped.
        if (v.type == T_BLOCK || v.type == T_PAREN) bind_all(v.ser, target);
        else if (v.type == T_FUNCTION && v.fn && is_block_type(v.fn->body.type)) bind_all(v.fn->body.ser, target);
        else if (v.type == T_OBJECT) bind_object(v.obj, target, seen);
    }
}

NATIVE(n_bind) {
    *out = a[0];
    // The target is the word's binding or the object itself. Anything else answers the input
    // unbound.
    Frame* f = a[1].type == T_WORD ? a[1].word.bind : a[1].type == T_OBJECT ? a[1].obj : nullptr;
    if (!f) return;
    if (a[0].type == T_BLOCK || a[0].type == T_PAREN) bind_all(a[0].ser, f);
    else if (a[0].type == T_OBJECT) {
        std::unordered_set<Frame*> seen;
        bind_object(a[0].obj, f, seen);
    }
}

NATIVE(n_use) {
    // The new frame is a child of the current context. Words in the first block start unset, and
    // other entries there are ignored.
    Frame* f = frm_new(vm.current);
    if (is_block_type(a[0].type))
        for (int32_t i = 0; i < a[0].ser->len; i++)
            if (ser_at(a[0].ser, i)->type == T_WORD) frm_add(f, ser_at(a[0].ser, i)->word.sym, val_unset());
    if (!is_block_type(a[1].type)) { *out = a[1]; return; }
    *out = ev_block(a[1].ser, f);
}

// with: a copy of the prototype where `word value` pairs set fields without evaluation.
static void run_with_spec(Frame* f, const Value& spec) {
    // ContextGuard makes f the current context while the spec runs. The loop also stops early once
    // an unwind is pending.
    ContextGuard cg(f);
    Series* s = spec.ser;
    int32_t pos = 0;
    while (pos < s->len && vm.unwind == 0) {
        Value v = *ser_at(s, pos++);
        if (v.type == T_SET_WORD) {
            // A set-word takes the value of the next expression, and ev_next moves pos past it.
            Value r = ev_next(s, pos);
            frm_set(f, v.word.sym, r);
        } else if (v.type == T_WORD) {
            Value r = val_none();
            if (pos < s->len) {
                // A plain word takes the next value literally, except that a paren is evaluated. A
                // word at the very end gets none.
                r = *ser_at(s, pos++);
                if (r.type == T_PAREN) r = ev_block(r.ser, vm.current);
            }
            frm_set(f, v.word.sym, r);
        }
    }
}

NATIVE(n_with) {
    if (a[0].type != T_OBJECT || a[1].type != T_BLOCK) { *out = a[0]; return; }
    // The frame is cloned so the prototype stays unchanged, and it is prepared before the spec
    // runs.
    Frame* f = obj_clone_frame(a[0].obj);
    obj_prepare_spec(f, a[1]);
    run_with_spec(f, a[1]);
    *out = val_object(f);
}

// self is left out of words-of, values-of and body-of.
static bool is_self(const Symbol* s) { return strcmp(s->text, "self") == 0; }

NATIVE(n_words_of) {
    if (a[0].type == T_FUNCTION) { *out = a[0].fn->spec; return; }
    *out = val_block();
    if (a[0].type != T_OBJECT) return;
    Frame* f = a[0].obj;
    for (int i = 0; i < f->count; i++)
        if (!is_self(f->names[i])) ser_append_value(out->ser, val_word_sym(T_WORD, f->names[i]));
}

NATIVE(n_values_of) {
    *out = val_block();
    if (a[0].type != T_OBJECT) return;
    Frame* f = a[0].obj;
    for (int i = 0; i < f->count; i++)
        if (!is_self(f->names[i])) ser_append_value(out->ser, f->values[i]);
}

NATIVE(n_body_of) {
    if (a[0].type == T_FUNCTION) { *out = a[0].fn->body; return; }
    *out = val_block();
    if (a[0].type != T_OBJECT) return;
    Frame* f = a[0].obj;
    for (int i = 0; i < f->count; i++) {
        if (is_self(f->names[i])) continue;
        // body-of answers set-word and value pairs, so [a: 1 b: 2] for an object with a and b.
        ser_append_value(out->ser, val_word_sym(T_SET_WORD, f->names[i]));
        ser_append_value(out->ser, f->values[i]);
    }
}

NATIVE(n_spec_of) { *out = a[0].type == T_FUNCTION ? a[0].fn->spec : val_block(); }

static void help_native(const char* name, const Func* f) {
    printf("USAGE:\n\t%s", name);
    // Refinement slots print with a leading slash; other slots print plain.
    for (int i = 0; i < f->nslots; i++) printf(f->slots[i].is_ref ? " /%s" : " %s", f->slots[i].name->text);
    printf("\nDESCRIPTION:\n\t%s is a native value.\n", name);
}

NATIVE(n_help) {
    const Value& w = a[0];
    // none or unset means help was called without a word, so the general message is printed.
    if (w.type == T_NONE || w.type == T_UNSET) {
        printf("QUARN 2 clone -- help\n  help word        show information about a word\n"
               "  help             this message\n  Type  help print  to try it.\n");
    } else if (w.type == T_WORD) {
        const char* name = w.word.sym->text;
        // The word is looked up along the current context chain.
        Value* v = frm_find_chain(vm.current, w.word.sym);
        if (!v) printf("%s: undefined\n", name);
        else if (v->type == T_NATIVE) help_native(name, v->fn);
        else if (v->type == T_FUNCTION) printf("%s is a function value.\n", name);
        else printf("%s is a %s value: %s\n", name, val_type_names[v->type], mold_text(*v, true).c_str());
    } else {
        printf("%s\n", mold_text(w, true).c_str());
    }
    fflush(stdout);
}

// Collecting: the target of the innermost running collect.

NATIVE(n_collect) {
    bool saved_on = vm.collecting;
    Value saved_target = vm.collect_target;
    struct Restore {
        bool& on; Value& target; bool so; Value st;
        ~Restore() { on = so; target = st; }
    } restore{vm.collecting, vm.collect_target, saved_on, saved_target};
    Value target = val_block();
    vm.collecting = true;
    vm.collect_target = target;
    // A non-block argument still answers an empty block.
    if (is_block_type(a[0].type)) ev_do(a[0]);
    *out = target;
}

NATIVE(n_keep) {
    // Outside any collect, keep only answers its value.
    if (vm.collecting) ser_append_value(vm.collect_target.ser, a[0]);
    *out = a[0];
}

extern const NativeImpl lib_evalnat[] = {
    {"do", n_do, nullptr, {FOP_NONE, BR_NONE, APPLY_DO}}, {"reduce", n_reduce}, {"compose", n_compose}, {"get", n_get}, {"set", n_set},
    {"value?", n_value_q}, {"unset", n_unset}, {"in", n_in}, {"bind", n_bind}, {"use", n_use},
    {"with", n_with}, {"words-of", n_words_of}, {"values-of", n_values_of}, {"body-of", n_body_of},
    {"spec-of", n_spec_of}, {"help", n_help}, {"collect", n_collect}, {"keep", n_keep},
    {nullptr, nullptr}};
