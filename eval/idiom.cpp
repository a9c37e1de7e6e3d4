// Function bodies run directly: the boot block's `append` is a script function whose body
// only calls natives, and it runs in the inner loops of most scripts. A function with exactly
// that spec and body (compared by structure when first called) is run by calling the same
// natives with the same arguments in the same order as evaluating its body would, as long as
// the body is unchanged and its words still name those natives; otherwise the body is
// evaluated as usual.
#include "idiom.h"
#include <cstdlib>
#include <cstring>
#include "call.h"
#include "codec/scan.h"
#include "core/series.h"
#include "eval.h"
#include "natives/registry.h"

namespace {

const char kAppendSpec[] = "series value /only";
const char kAppendBody[] = "either only [insert/only tail series :value] [insert tail series :value] series";

// The series of the recognized body, in walk order, with copies of their cells as they were.
enum { kSeries = 4, kMaxCells = 16 };
constexpr uintptr_t kStackMargin = 64 * 1024;
struct Shape {
    Series* ser[kSeries];
    int32_t len[kSeries];
    Value cells[kMaxCells];
    int ncells;
};

struct AppendIdiom {
    Shape shape;
    Value* natives[5];       // body cells naming either, insert (path head), tail, insert, tail
    Func* fn_either;
    Func* fn_insert;
    Func* fn_tail;
    int only_slot;           // insert's /only flag slot
    Value* slots[3];         // where either, insert and tail were found, while the epoch holds
    uint64_t epoch;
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

bool shape_add(Shape& sh, Series* s) {
    int k = 0;
    while (k < kSeries && sh.ser[k]) k++;
    if (k == kSeries || sh.ncells + s->len > kMaxCells) return false;
    sh.ser[k] = s;
    sh.len[k] = s->len;
    for (int32_t i = 0; i < s->len; i++) sh.cells[sh.ncells++] = *ser_at(s, i);
    for (int32_t i = 0; i < s->len; i++)
        if (is_block_type(ser_at(s, i)->type) && !shape_add(sh, ser_at(s, i)->ser)) return false;
    return true;
}

// The cells still say what they said: datatype, spelling, binding, nested series. The
// copies are usually identical byte for byte; otherwise (a position hint in a word cell moved)
// the cells are compared field by field and the copies refreshed.
bool shape_holds(Shape& sh) {
    int c = 0;
    for (int k = 0; k < kSeries && sh.ser[k]; c += sh.len[k], k++) {
        const Series* s = sh.ser[k];
        if (s->len != sh.len[k]) return false;
        if (memcmp(s->data, &sh.cells[c], sizeof(Value) * s->len) == 0) continue;
        for (int32_t i = 0; i < s->len; i++) {
            const Value& now = *ser_at(s, i);
            const Value& was = sh.cells[c + i];
            if (now.type != was.type || now.word.sym != was.word.sym) return false;  // sym: the series too
            if (is_word_type(now.type) && now.word.bind != was.word.bind) return false;
        }
        memcpy(&sh.cells[c], s->data, sizeof(Value) * s->len);
    }
    return true;
}

Value* cell_at(const Shape& sh, int k, int i) { return ser_at(sh.ser[k], i); }

Func* native_at(Value* cell) {
    Value* v = word_resolve_hinted(cell);
    return v && v->type == T_NATIVE ? v->fn : nullptr;
}

Value load_template(const char* text) { return load_text(text, strlen(text)); }

// The words naming arguments must be bound to the function's frame, the native names not.
bool bound_as_expected(const Shape& sh, const Frame* locals) {
    int c = 0;
    for (int k = 0; k < kSeries && sh.ser[k]; k++)
        for (int32_t i = 0; i < sh.len[k]; i++, c++) {
            const Value& v = sh.cells[c];
            if (!is_word_type(v.type) || (k == 2 && i == 1)) continue;  // the path's refinement
            bool arg = sym_is(v.word.sym, "only") || sym_is(v.word.sym, "series") || sym_is(v.word.sym, "value");
            if (arg != (v.word.bind == locals)) return false;
        }
    return true;
}

AppendIdiom* recognize_append(Func* f) {
    static Value spec_t = load_template(kAppendSpec), body_t = load_template(kAppendBody);
    if (f->body.type != T_BLOCK || f->spec.type != T_BLOCK || f->nslots != 3) return nullptr;
    if (!same_shape(f->spec.ser, spec_t.ser) || !same_shape(f->body.ser, body_t.ser)) return nullptr;
    AppendIdiom* id = static_cast<AppendIdiom*>(calloc(1, sizeof(AppendIdiom)));
    if (!id) return nullptr;
    Shape& sh = id->shape;
    // Walk order: body (0), its first block (1), the path inside that (2), its second block (3).
    if (!shape_add(sh, f->body.ser) || !sh.ser[3] || !bound_as_expected(sh, f->locals)) {
        free(id);
        return nullptr;
    }
    // body: either only [b1] [b2] series; b1: insert/only tail series :value; b2: insert tail series :value
    id->natives[0] = cell_at(sh, 0, 0);
    id->natives[1] = cell_at(sh, 2, 0);
    id->natives[2] = cell_at(sh, 1, 1);
    id->natives[3] = cell_at(sh, 3, 0);
    id->natives[4] = cell_at(sh, 3, 1);
    return id;
}

// Resolves the native names as the body's evaluation would (from the function's frame).
// The two insert cells and the two tail cells have the same binding (the shape says so once
// they resolve alike), so each name is resolved once.
bool natives_hold(AppendIdiom* id) {
    if (id->epoch == g_frame_epoch && id->slots[0]->type == T_NATIVE && id->slots[0]->fn == id->fn_either &&
        id->slots[1]->type == T_NATIVE && id->slots[1]->fn == id->fn_insert && id->slots[2]->type == T_NATIVE &&
        id->slots[2]->fn == id->fn_tail)
        return true;
    id->epoch = 0;
    Func* either = native_at(id->natives[0]);
    Func* insert = native_at(id->natives[1]);
    Func* tail = native_at(id->natives[2]);
    if (!either || !insert || !tail || insert != native_at(id->natives[3]) || tail != native_at(id->natives[4]))
        return false;
    if (id->natives[1]->word.bind != id->natives[3]->word.bind || id->natives[2]->word.bind != id->natives[4]->word.bind)
        return false;
    static const int rows[3] = {reg_find_row("either"), reg_find_row("insert"), reg_find_row("tail")};
    Func* found[3] = {either, insert, tail};
    for (int i = 0; i < 3; i++)
        if (rows[i] < 0 || found[i]->native_index != rows[i] || !found[i]->native_fn) return false;
    const Symbol* only = cell_at(id->shape, 2, 1)->word.sym;
    id->only_slot = -1;
    for (int i = insert->nargs; i < insert->nslots; i++)
        if (insert->slots[i].is_ref && insert->slots[i].name == only) id->only_slot = i;
    id->fn_either = either;
    id->fn_insert = insert;
    id->fn_tail = tail;
    for (int i = 0; i < 3; i++) id->slots[i] = word_resolve_hinted(id->natives[i]);
    id->epoch = g_frame_epoch;
    return true;
}

Value* native_args(Func* f) {
    int cells = f->nslots > 8 ? f->nslots : 8;
    return argstack_push(cells);
}

bool run_append(Func* f, AppendIdiom* id, Value* args, int count, Value* out) {
    const Value& series = args[0];
    const Value& only = args[2];
    if (count != 3 || is_func_type(series.type) || (only.type != T_NONE && only.type != T_LOGIC)) return false;
    if (g_unwind || g_depth + 2 > g_depth_limit || !shape_holds(id->shape)) return false;
    char here;
    if ((uintptr_t)&here < (uintptr_t)g_stack_limit + kStackMargin) return false;  // let evaluating overflow
    ContextGuard cg(f->locals);
    if (!natives_hold(id)) return false;
    bool with_only = truthy(only);
    if (with_only && id->only_slot < 0) return false;
    ArgMark mark;
    Value at_tail;
    if (series.type == T_BLOCK || series.type == T_STRING) {  // what tail answers for them
        at_tail = val_with_index(series, series.ser->len);
    } else {
        Value* ta = native_args(id->fn_tail);
        ta[0] = series;
        at_tail = call_native(id->fn_tail, ta, id->fn_tail->nslots);
    }
    Value* ia = native_args(id->fn_insert);
    ia[0] = at_tail;
    ia[1] = args[1];
    if (with_only) ia[id->only_slot] = val_logic(true);
    call_native(id->fn_insert, ia, id->fn_insert->nslots);
    g_trace_blk = f->body.ser;  // where evaluating the body would have left the trace
    g_trace_pos = 4;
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
