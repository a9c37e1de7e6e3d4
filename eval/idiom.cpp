// Function bodies run directly: the boot block's `append` is a script function whose body
// only calls natives, and it runs in the inner loops of most scripts. A function with exactly
// that spec and body (compared by structure when first called) does what evaluating its body
// would: when the part of the body the call evaluates is unchanged and its words still name
// the natives, the table's insert routine places the value at the tail; otherwise the body is
// evaluated as usual.
#include "idiom.h"
#include <emmintrin.h>
#include <cstdlib>
#include <cstring>
#include "call.h"
#include "codec/scan.h"
#include "core/gc.h"
#include "core/series.h"
#include "eval.h"
#include "natives/modify.h"
#include "native.h"

namespace {

const char kAppendSpec[] = "series value /only";
const char kAppendBody[] = "either only [insert/only tail series :value] [insert tail series :value] series";

// The series of the recognized body in walk order, with copies of their cells as they were.
// A call evaluates the body and one branch (with the path in it), so only those are checked.
enum Part { kBody, kOnlyBranch, kOnlyPath, kPlainBranch, kParts };
constexpr int32_t kPartLen[kParts] = {5, 4, 2, 4};
constexpr int kPartFirst[kParts] = {0, 5, 9, 11};
constexpr int kCells = 15;
constexpr uintptr_t kStackMargin = 64 * 1024;

struct Shape {
    Series* ser[kParts];
    alignas(16) Value cells[kCells];
};

// Where a branch's native names are: either, insert, tail.
struct NameCell { int part, at; };
constexpr NameCell kNames[2][3] = {{{kBody, 0}, {kPlainBranch, 0}, {kPlainBranch, 1}},
                                   {{kBody, 0}, {kOnlyPath, 0}, {kOnlyBranch, 1}}};

// The natives a branch's names were found to hold, valid while the frame epoch holds and
// the slots still hold them.
struct Natives {
    uint64_t epoch;
    Value* slots[3];
    Func* fns[3];        // either, insert, tail
    int only_slot;       // insert's /only flag slot
};

struct AppendIdiom {
    Shape shape;
    Natives branch[2];   // plain, /only
};

// Same shape: datatypes, word spellings (any case), nested blocks and paths alike.
bool same_shape(const Series* a, const Series* b) {
    if (a->len != b->len) return false;
    for (int32_t i = 0; i < a->len; i++) {
        const Value& x = *ser_at(a, i);
        const Value& y = *ser_at(b, i);
        if (x.type != y.type) return false;
        if (is_word_type(x.type) && x.word.sym->canon != y.word.sym->canon) return false;
        if (is_block_type(x.type) && (x.ser == a || !same_shape(x.ser, y.ser))) return false;
        if (!is_word_type(x.type) && !is_block_type(x.type)) return false;
    }
    return true;
}

// Records s and the series nested in it in walk order; answers the next part.
int shape_add(Shape& sh, Series* s, int part) {
    if (part >= kParts || s->len != kPartLen[part]) return kParts + 1;
    sh.ser[part] = s;
    memcpy(&sh.cells[kPartFirst[part]], s->data, sizeof(Value) * s->len);
    int next = part + 1;
    for (int32_t i = 0; i < s->len; i++)
        if (is_block_type(ser_at(s, i)->type)) next = shape_add(sh, ser_at(s, i)->ser, next);
    return next;
}

// Some byte of the n cells differs from the copies (16-byte aligned: the record is calloc'd).
template <int32_t N>
bool cells_differ(const Value* now, const Value* was) {
    __m128i diff = _mm_setzero_si128();
#pragma GCC unroll 8
    for (int32_t i = 0; i < N; i++) {
        const __m128i* a = reinterpret_cast<const __m128i*>(now + i);
        const __m128i* b = reinterpret_cast<const __m128i*>(was + i);
        diff = _mm_or_si128(diff, _mm_xor_si128(_mm_loadu_si128(a), _mm_load_si128(b)));
        diff = _mm_or_si128(diff, _mm_xor_si128(_mm_loadu_si128(a + 1), _mm_load_si128(b + 1)));
    }
    return _mm_movemask_epi8(_mm_cmpeq_epi8(diff, _mm_setzero_si128())) != 0xFFFF;
}

// What evaluating a cell depends on: a word's datatype, spelling and binding; a block's or
// path's datatype, series and index. The rest is position hints the lookups refresh.
bool same_meaning(const Value& now, const Value& was) {
    if (now.type != was.type || now.word.sym != was.word.sym) return false;  // sym: the series too
    return is_word_type(now.type) ? now.word.bind == was.word.bind : now.index == was.index;
}

// A hint moved: the cells are compared by meaning and the copies refreshed.
__attribute__((noinline)) bool same_meanings(const Series* s, Value* was) {
    for (int32_t i = 0; i < s->len; i++)
        if (!same_meaning(*ser_at(s, i), was[i])) return false;
    memcpy(was, s->data, sizeof(Value) * s->len);
    return true;
}

// The part's cells still say what they said; usually they are identical byte for byte.
template <int P>
bool part_holds(Shape& sh) {
    const Series* s = sh.ser[P];
    Value* was = &sh.cells[kPartFirst[P]];
    if (s->len != kPartLen[P]) return false;
    return !cells_differ<kPartLen[P]>(ser_values(s), was) || same_meanings(s, was);
}

// The body is checked first: while it holds, it still refers to the branches recorded.
bool shape_holds(Shape& sh, bool with_only) {
    if (!part_holds<kBody>(sh)) return false;
    return with_only ? part_holds<kOnlyBranch>(sh) && part_holds<kOnlyPath>(sh) : part_holds<kPlainBranch>(sh);
}

Value* cell_at(const Shape& sh, NameCell c) { return ser_at(sh.ser[c.part], c.at); }

Value load_template(const char* text) { return load_text(text, strlen(text)); }

// The words naming arguments must be bound to the function's frame, the native names not.
bool bound_as_expected(const Shape& sh, const Frame* locals) {
    for (int c = 0; c < kCells; c++) {
        const Value& v = sh.cells[c];
        if (!is_word_type(v.type) || c == kPartFirst[kOnlyPath] + 1) continue;  // the path's refinement
        bool arg = sym_is(v.word.sym, "only") || sym_is(v.word.sym, "series") || sym_is(v.word.sym, "value");
        if (arg != (v.word.bind == locals)) return false;
    }
    return true;
}

__attribute__((noinline)) AppendIdiom* recognize_append(Func* f) {
    GcPause loading;  // the templates live in statics, rooted once both are made
    static Value spec_t = load_template(kAppendSpec), body_t = load_template(kAppendBody);
    static bool rooted = (gc_root_value(&spec_t), gc_root_value(&body_t), true);
    (void)rooted;
    if (f->body.type != T_BLOCK || f->spec.type != T_BLOCK || f->nslots != 3) return nullptr;
    if (!same_shape(f->spec.ser, spec_t.ser) || !same_shape(f->body.ser, body_t.ser)) return nullptr;
    AppendIdiom* id = static_cast<AppendIdiom*>(calloc(1, sizeof(AppendIdiom)));
    if (!id) return nullptr;
    if (shape_add(id->shape, f->body.ser, kBody) != kParts || !bound_as_expected(id->shape, f->locals)) {
        free(id);
        return nullptr;
    }
    return id;
}

// Each of the first n arguments is evaluated, as the body's calls are written for.
bool takes_evaluated(const Func* fn, int n) {
    if (fn->nargs != n || fn->infix) return false;
    for (int i = 0; i < n; i++)
        if (fn->slots[i].kind != ARG_EVAL) return false;
    return true;
}

// Looks the branch's native names up as evaluating it would (from the function's frame):
// they must hold the table's either, insert and tail, taking their arguments as written.
__attribute__((noinline)) bool natives_found(Frame* locals, const Shape& sh, Natives& nt, bool with_only) {
    static const int rows[3] = {reg_find_row("either"), reg_find_row("insert"), reg_find_row("tail")};
    static const int nargs[3] = {3, 2, 1};
    ContextGuard cg(locals);
    nt.epoch = 0;
    for (int i = 0; i < 3; i++) {
        Value* slot = word_resolve_hinted(cell_at(sh, kNames[with_only][i]));
        if (!slot || slot->type != T_NATIVE) return false;
        Func* fn = slot->fn;
        if (rows[i] < 0 || fn->native_index != rows[i] || !fn->native_fn || !takes_evaluated(fn, nargs[i]))
            return false;
        nt.slots[i] = slot;
        nt.fns[i] = fn;
    }
    Func* insert = nt.fns[1];
    nt.only_slot = -1;
    if (with_only) {
        const Symbol* only = cell_at(sh, {kOnlyPath, 1})->word.sym;
        for (int i = insert->nargs; i < insert->nslots; i++)
            if (insert->slots[i].is_ref && insert->slots[i].name == only) nt.only_slot = i;
        if (nt.only_slot < 0 || insert->slots[nt.only_slot].nrefargs != 0) return false;
    }
    nt.epoch = vm.frame_epoch;
    return true;
}

bool holds_native(const Value* slot, const Func* fn) { return slot->type == T_NATIVE && slot->fn == fn; }

bool natives_hold(Func* f, AppendIdiom* id, bool with_only) {
    Natives& nt = id->branch[with_only];
    if (nt.epoch == vm.frame_epoch && holds_native(nt.slots[0], nt.fns[0]) && holds_native(nt.slots[1], nt.fns[1]) &&
        holds_native(nt.slots[2], nt.fns[2]))
        return true;
    return natives_found(f->locals, id->shape, nt, with_only);
}

Value* native_args(Func* f) { return argstack_push(arg_cells(f)); }

// Calls tail and insert through their routines, for series whose tail is not simply their
// length (and ports, which insert leaves alone).
__attribute__((noinline)) void append_by_call(Func* f, const Natives& nt, const Value& series, const Value& value, bool with_only) {
    ContextGuard cg(f->locals);
    ArgMark mark;
    Func* tail = nt.fns[2];
    Func* insert = nt.fns[1];
    Value* ta = native_args(tail);
    ta[0] = series;
    Value at_tail = call_native(tail, ta, tail->nslots);
    Value* ia = native_args(insert);
    ia[0] = at_tail;
    ia[1] = value;
    if (with_only) ia[nt.only_slot] = val_logic(true);
    call_native(insert, ia, insert->nslots);
}

bool run_append(Func* f, AppendIdiom* id, Value* args, int count, Value* out) {
    const Value& series = args[0];
    const Value& only = args[2];
    if (count != 3 || is_func_type(series.type) || (only.type != T_NONE && only.type != T_LOGIC)) return false;
    bool with_only = truthy(only);
    if (vm.unwind || vm.depth_left < 2 || !shape_holds(id->shape, with_only)) return false;
    char here;
    if ((uintptr_t)&here < (uintptr_t)vm.stack_limit + kStackMargin) return false;  // let evaluating overflow
    if (!natives_hold(f, id, with_only)) return false;
    // insert is the table's routine taking its arguments as written: its work is known.
    if (series.type == T_BLOCK || series.type == T_STRING)
        insert_value(val_with_index(series, series.ser->len), args[1], with_only);
    else
        append_by_call(f, id->branch[with_only], series, args[1], with_only);
    vm.trace_blk = f->body.ser;  // where evaluating the body would have left the trace
    vm.trace_pos = 4;
    *out = series;
    return true;
}

}  // namespace

bool idiom_call(Func* f, Value* args, int count, Value* out) {
    if (f->idiom == IDIOM_UNKNOWN) {
        f->idiom_data = recognize_append(f);
        f->idiom = f->idiom_data ? IDIOM_APPEND : IDIOM_NONE;
    }
    if (f->idiom != IDIOM_APPEND) return false;
    return run_append(f, static_cast<AppendIdiom*>(f->idiom_data), args, count, out);
}
