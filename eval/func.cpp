#include "func.h"
#include <cstdlib>
#include "codec/scan.h"
#include "core/gc.h"
#include "core/raise.h"
#include "eval.h"
#include "call.h"
#include "native.h"

static constexpr int kMaxSlots = 500;

Func* fn_new() {
    Func* f = static_cast<Func*>(gc_alloc(GK_FUNC));
    f->refcount = 1;
    f->native_index = -1;
    return f;
}

// The datatypes a spec's block allows for an argument, one bit per TypeId; 0 allows any
// value (any-type!, or a name this system gives no datatype of its own, such as port!),
// and is kept as every bit set.
static uint64_t bit(int t) { return 1ull << t; }
static uint64_t types_named(const Symbol* s) {
    static const uint64_t series = bit(T_STRING) | bit(T_BINARY) | bit(T_BLOCK) | bit(T_PAREN) | bit(T_FILE) |
                                   bit(T_URL) | bit(T_EMAIL) | bit(T_ISSUE) | bit(T_TAG) | bit(T_IMAGE);
    static struct { const char* name; uint64_t types; const Symbol* canon; } groups[] = {
        {"series!", series | bit(T_VECTOR)},
        {"number!", bit(T_INTEGER) | bit(T_DECIMAL)},
        {"any-string!", bit(T_STRING) | bit(T_BINARY) | bit(T_FILE) | bit(T_URL) | bit(T_EMAIL) | bit(T_ISSUE) | bit(T_TAG)},
        {"any-block!", bit(T_BLOCK) | bit(T_PAREN) | bit(T_PATH) | bit(T_SET_PATH) | bit(T_GET_PATH) | bit(T_LIT_PATH)},
        {"any-word!", bit(T_WORD) | bit(T_SET_WORD) | bit(T_GET_WORD) | bit(T_LIT_WORD) | bit(T_REFINEMENT)},
        {"any-function!", bit(T_FUNCTION) | bit(T_NATIVE) | bit(T_OP) | bit(T_ROUTINE)},
        {"any-type!", 0}, {"port!", 0}, {"event!", 0}, {"end!", 0}};
    for (auto& g : groups) {  // every spec of the boot texts passes here: symbols, not texts, compared
        if (!g.canon) g.canon = sym_intern(g.name)->canon;
        if (s->canon == g.canon) return g.types;
    }
    const Value* v = frm_find(vm.root, s);
    return v && v->type == T_DATATYPE ? bit((int)v->i) : 0;
}
static uint64_t types_of(const Value& block) {
    uint64_t types = 0;
    for (int32_t i = (int32_t)val_pos(block); i < block.ser->len; i++) {
        const Value& t = *ser_at(block.ser, i);
        uint64_t one = t.type == T_WORD ? types_named(t.word.sym) : t.type == T_DATATYPE ? bit((int)t.i) : ~0ull;
        if (one == 0) return 0;  // this argument takes anything
        if (one != ~0ull) types |= one;
    }
    return types;
}

void fn_arg_type_error(const Func* f, int slot) {
    raise_error("expect-arg", f->name ? f->name->text : "function", f->slots[slot].name->text);
}

void fn_check_refined_types(const Func* f, const Value* args, int count) {
    bool in_use = false;  // each refinement's arguments as its flag says
    for (int i = f->nargs; i < count && i < f->nslots; i++) {
        const SlotInfo& s = f->slots[i];
        if (s.is_ref) in_use = truthy(args[i]);
        else if (in_use && !slot_allows(s, args[i])) fn_arg_type_error(f, i);
    }
}

// Walks the spec: plain arguments, then refinements with their arguments, then locals.
void fn_parse_spec(Func* f, const Value& spec) {
    f->spec = spec;
    free(f->plan);  // made for the old slots
    f->plan = nullptr;
    f->plan_state = PLAN_UNKNOWN;
    f->branch_plain = 0;
    f->call_plain = 0;
    SlotInfo args[256], refs[kMaxSlots], locals[256];
    int nargs = 0, nref_slots = 0, nrefs = 0, nlocals = 0, nrefargs = 0;
    int cur_ref = -1;  // slot of the current refinement in refs[]
    bool in_locals = false, skipping = false;
    if (is_block_type(spec.type)) {
        Series* s = spec.ser;
        for (int32_t i = 0; i < s->len; i++) {
            const Value& v = *ser_at(s, i);
            if (v.type == T_REFINEMENT) {
                if (sym_is(v.word.sym, "local")) {
                    in_locals = true; cur_ref = -1; skipping = false;
                } else if (nrefs < 64 && nref_slots < kMaxSlots) {
                    refs[nref_slots] = {v.word.sym, ARG_EVAL, 1, 0, 0};
                    cur_ref = nref_slots++;
                    nrefs++;
                    in_locals = false; skipping = false;
                } else {
                    skipping = true; in_locals = false;
                }
                continue;
            }
            if (v.type != T_WORD && v.type != T_LIT_WORD && v.type != T_GET_WORD) continue;
            if (skipping) continue;
            uint8_t kind = v.type == T_WORD ? ARG_EVAL : v.type == T_LIT_WORD ? ARG_QUOTED : ARG_LITERAL;
            uint64_t types = ~0ull;  // natives check their own arguments
            if (!f->is_native && !in_locals && i + 1 < s->len && ser_at(s, i + 1)->type == T_BLOCK) {
                types = types_of(*ser_at(s, i + 1));
                if (!types) types = ~0ull;
            }
            if (in_locals) {
                if (nlocals < 255) locals[nlocals++] = {v.word.sym, ARG_EVAL, 0, 0, 0};
            } else if (cur_ref < 0) {
                if (nargs < 255) args[nargs++] = {v.word.sym, kind, 0, 0, types};
            } else if (nrefargs < 256 && nref_slots < kMaxSlots) {
                refs[nref_slots++] = {v.word.sym, kind, 0, 0, types};
                refs[cur_ref].nrefargs++;
                nrefargs++;
            }
        }
    }
    int nslots = nargs + nref_slots;
    if (nslots > kMaxSlots) raise_error("invalid-arg", "spec");  // a call carries at most 500 slots
    f->nargs = nargs;
    f->nrefs = nrefs;
    f->nslots = nslots;
    f->nlocals = nlocals;
    f->slots = static_cast<SlotInfo*>(malloc(sizeof(SlotInfo) * (nslots + nlocals + 1)));
    if (!f->slots) raise_no_memory();
    memcpy(f->slots, args, sizeof(SlotInfo) * nargs);
    memcpy(f->slots + nargs, refs, sizeof(SlotInfo) * nref_slots);
    memcpy(f->slots + nslots, locals, sizeof(SlotInfo) * nlocals);
    f->typed = 0;
    for (int i = 0; i < nslots; i++)
        if (!f->slots[i].is_ref && f->slots[i].types != ~0ull) f->typed |= i < nargs ? TYPED_PLAIN : TYPED_REFINED;
}

// The frame the local frame hangs from: the binding of the first bound word in the body,
// else in the spec, else the current context.
static Frame* first_binding(Series* s) {
    stack_check();
    for (int32_t i = 0; i < s->len; i++) {
        const Value& v = *ser_at(s, i);
        if ((v.type == T_WORD || v.type == T_SET_WORD || v.type == T_GET_WORD) && v.word.bind) return v.word.bind;
        if (is_block_type(v.type) && v.ser != s)
            if (Frame* f = first_binding(v.ser)) return f;
    }
    return nullptr;
}

Value fn_make(const Value& spec, const Value& body) {
    Func* f = fn_new();
    Frame* closure = nullptr;
    if (is_block_type(body.type)) closure = first_binding(body.ser);
    if (!closure && is_block_type(spec.type)) closure = first_binding(spec.ser);
    f->closure = closure ? closure : vm.current;
    f->body = body;
    fn_parse_spec(f, spec);
    int n = f->nslots + f->nlocals;
    f->locals = frm_new(f->closure, n > 0 ? n : 1);
    for (int i = 0; i < n; i++) frm_add(f->locals, f->slots[i].name, val_none());
    if (is_block_type(body.type)) bind_known(body.ser, f->locals);
    return val_func(T_FUNCTION, f);
}

void fn_set_native_row(Func* f, int row) {
    f->native_index = row;
    f->native_fn = row >= 0 ? vm.native_fns[row] : nullptr;  // null: not implemented
    f->quick = f->native_fn ? vm.native_quick[row] : nullptr;
    static const NativeTraits none;
    const NativeTraits& t = row >= 0 && row < vm.native_row_count ? vm.native_traits[row] : none;
    f->apply_rule = t.apply_rule;
    // The shortcuts stand for the routines; without one the call raises as usual.
    f->fast_op = f->native_fn ? t.fast_op : (uint8_t)FOP_NONE;
    f->branch_op = f->native_fn ? t.branch_op : (uint8_t)BR_NONE;
    f->data_only = f->native_fn ? t.data_only : 0;
    f->branch_plain = 0;
    f->call_plain = 0;
}

Value fn_make_native_row(int row) {
    Func* f = fn_new();
    f->is_native = 1;
    f->name = sym_intern(vm.native_rows[row].name);
    fn_set_native_row(f, reg_find_row(vm.native_rows[row].name));
    f->closure = vm.root;
    const char* spec = vm.native_rows[row].spec;
    Value blk = load_text(spec, strlen(spec));
    fn_parse_spec(f, blk);
    return val_func(T_NATIVE, f);
}

Value fn_make_native_spec(const Value& spec) {
    Func* f = fn_new();
    f->is_native = 1;
    f->closure = vm.root;
    fn_parse_spec(f, spec);
    return val_func(T_NATIVE, f);
}

static int ref_slot_search(const Func* f, const char* refname) {
    for (int i = f->nargs; i < f->nslots; i++)
        if (f->slots[i].is_ref && strcmp(f->slots[i].name->text, refname) == 0) return i;
    return -1;
}

// Natives ask with the same literal texts on every call and a record's slots never change,
// so answers are remembered by record and text address.
int fn_ref_slot(const Func* f, const char* refname) {
    if (!f) return -1;
    // A collection may free a record and reuse its address: entries name the collection.
    struct Entry { const Func* f; const char* name; int slot; uint64_t gc_count; };
    static Entry cache[256];
    uintptr_t h = ((uintptr_t)f >> 4) ^ ((uintptr_t)refname >> 2) ^ ((uintptr_t)refname >> 10);
    Entry& e = cache[h & 255];
    if (e.f == f && e.name == refname && e.gc_count == vm.gc_count) return e.slot;
    e = {f, refname, ref_slot_search(f, refname), vm.gc_count};
    return e.slot;
}

bool fn_ref_used(const Value* args, const char* refname) {
    int i = fn_ref_slot(vm.running_native, refname);
    return i >= 0 && truthy(args[i]);
}

// ---- calling ----------------------------------------------------------------

NativeFn fn_resolve_native(Func* f) {
    if (f->native_index >= 0 && vm.native_fns[f->native_index]) return f->native_fn = vm.native_fns[f->native_index];
    raise_error("native-not-implemented", f->name ? f->name->text : "?");
}

Value fn_call_user(Func* f, Value* args, int count) {
    DepthGuard depth;
    return call_user(f, args, count);
}

Value fn_call(Func* f, Value* args, int count) {
    if (f->is_routine) raise_error("native-not-implemented", f->name ? f->name->text : "routine");
    if (f->is_native) return call_native(f, args, count);
    return fn_call_user(f, args, count);
}
