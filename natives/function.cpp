// Natives that make and apply functions, and the unwinding words.
#include "eval/eval.h"
#include "eval/func.h"
#include "registry.h"

NATIVE(n_func) { *out = fn_make(a[0], a[1]); }

NATIVE(n_does) { *out = fn_make(val_block(), a[0]); }

NATIVE(n_native) { *out = fn_make_native_spec(a[0]); }

NATIVE(n_return) {
    // unwind 2 marks a return, with the value held in return_slot; break below sets 1.
    vm.return_slot = a[0];
    vm.unwind = 2;
}

NATIVE(n_exit) {
    // exit is a return whose value is the cleared return slot.
    val_clear(&vm.return_slot);
    vm.unwind = 2;
}

NATIVE(n_break) { vm.unwind = 1; }

NATIVE(n_infix) {
    Value fnv = a[1];
    if (fnv.type == T_WORD) {
        // The word is resolved in the current context chain; an unknown word returns without doing
        // anything.
        Value* found = frm_find_chain(vm.current, fnv.word.sym);
        if (!found) return;
        fnv = *found;
    }
    if (a[0].type != T_STRING || (fnv.type != T_FUNCTION && fnv.type != T_NATIVE)) return;
    frm_set(vm.current, sym_intern(val_text(a[0])), fnv);
    // The name is set in the current context. Only natives get the infix flag set.
    if (fnv.type == T_NATIVE) fnv.fn->infix = 1;
}

NATIVE(n_apply) {
    if ((a[0].type != T_FUNCTION && a[0].type != T_NATIVE) || a[1].type != T_BLOCK) return;
    Func* f = a[0].fn;
    int64_t n = val_len(a[1]);
    // At most 64 values are passed; extra values in the block are ignored.
    if (n > 64) n = 64;
    ArgMark mark;
    // At least as many cells as the function has slots, and never fewer than 8, so slots past the
    // copied values still exist.
    int cells = f->nslots > n ? f->nslots : (int)n;
    Value* args = argstack_push(cells > 8 ? cells : 8);
    memcpy(args, val_head(a[1]), sizeof(Value) * n);
    *out = fn_call(f, args, (int)n);
}

extern const NativeImpl lib_func[] = {
    {"func", n_func}, {"does", n_does}, {"native", n_native}, {"action", n_native},
    {"op", n_native}, {"routine", n_native}, {"return", n_return}, {"exit", n_exit},
    {"break", n_break}, {"infix", n_infix}, {"apply", n_apply}, {nullptr, nullptr}};
