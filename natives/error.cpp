// Natives that trap, throw and take errors apart.
#include <cstring>
#include <new>
#include "core/series.h"
#include "eval/error.h"
#include "eval/eval.h"
#include "registry.h"

// Runs the block under a trap; on error answers false and leaves the record in vm.raised.
static bool run_trapped(const Value& blk, Value* out) {
    // Only ScriptError and bad_alloc are caught. A ThrowSignal passes through, so throw still
    // reaches a catch from inside try or attempt.
    try {
        *out = ev_do(blk);
        return true;
    } catch (ScriptError&) {
    } catch (std::bad_alloc&) {
        // Out of memory is recorded like a script error, so try still answers an error value.
        err_note_no_memory();
    }
    return false;
}

NATIVE(n_try) {
    if (!is_block_type(a[0].type)) { *out = a[0]; return; }
    if (!run_trapped(a[0], out)) {
        *out = err_from_raised(a[0].ser);
        // This clears the third argument that raise_expect sets, so the next error raised does not
        // carry it over.
        vm.raised.has3 = false;
        vm.raised.arg3.clear();
    }
}

NATIVE(n_attempt) {
    if (!is_block_type(a[0].type)) { *out = a[0]; return; }
    // attempt drops the error record and answers the cleared value.
    if (!run_trapped(a[0], out)) val_clear(out);
}

NATIVE(n_catch) {
    if (!is_block_type(a[0].type)) { *out = a[0]; return; }
    vm.catch_depth++;
    // Pop lowers the depth again whether ev_do returns or throws.
    struct Pop { ~Pop() { vm.catch_depth--; } } pop;
    try {
        *out = ev_do(a[0]);
    } catch (ThrowSignal& t) {
        *out = t.value;
    }
}

NATIVE(n_throw) {
    // A throw outside any catch becomes a no-catch error and is never thrown bare.
    if (vm.catch_depth == 0) raise_error("no-catch");
    throw ThrowSignal{a[0]};
}

// The text is split on spaces, and names are truncated to 127 bytes. Each name is matched
// case-insensitively, with the last match winning, and unknown names are skipped. any-string! and
// series! stand for string! and block!.
static Value datatype_block(const char* text) {
    Value blk = val_block();
    const char* p = text;
    while (*p) {
        while (*p == ' ') p++;
        const char* start = p;
        while (*p && *p != ' ') p++;
        size_t n = (size_t)(p - start);
        if (!n) break;
        char name[128];
        if (n > 127) n = 127;
        memcpy(name, start, n);
        name[n] = 0;
        int t = -1;
        for (int i = 0; i <= T_LIT_PATH; i++)
            if (strcasecmp(name, val_type_names[i]) == 0) t = i;
        if (strcasecmp(name, "any-string!") == 0) t = T_STRING;
        if (strcasecmp(name, "series!") == 0) t = T_BLOCK;
        if (t >= 0) ser_append_value(blk.ser, val_datatype(t));
    }
    return blk;
}

static Value disarm_arg(const char* text, uint8_t kind) {
    // kind picks the form: 0 or a null text gives none, 1 a lit-word, 4 a word, 3 a block of
    // datatypes, and anything else a string.
    if (!text || kind == 0) return val_none();
    if (kind == 1) return val_word(T_LIT_WORD, text);
    if (kind == 4) return val_word(T_WORD, text);
    if (kind == 3) return datatype_block(text);
    return val_string(text);
}

NATIVE(n_disarm) {
    if (a[0].type != T_ERROR) { *out = a[0]; return; }
    const ErrorRec* e = a[0].err;
    Frame* f = frm_new(vm.root);
    frm_add(f, sym_intern("code"), val_int(e ? e->code : 0));
    frm_add(f, sym_intern("type"), val_word(T_WORD, e && e->type ? e->type : "user"));
    frm_add(f, sym_intern("id"), val_word(T_WORD, e && e->id ? e->id : "error"));
    static const char* names[3] = {"arg1", "arg2", "arg3"};
    // A null record gives none for all three arguments.
    for (int i = 0; i < 3; i++) frm_add(f, sym_intern(names[i]), e ? disarm_arg(e->args[i], e->kinds[i]) : val_none());
    frm_add(f, sym_intern("near"), e && e->near ? val_series(T_BLOCK, e->near) : val_none());
    frm_add(f, sym_intern("where"), val_none());
    *out = val_object(f);
}

NATIVE(n_error) {
    // The error value carries no record, so disarm on it gives code 0, type user and id error.
    val_clear(out);
    out->type = T_ERROR;
}

extern const NativeImpl lib_error[] = {
    {"try", n_try}, {"attempt", n_attempt}, {"catch", n_catch}, {"throw", n_throw},
    {"disarm", n_disarm}, {"error", n_error}, {nullptr, nullptr}};
