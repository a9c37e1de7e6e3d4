#include "registry.h"
#include <cstdlib>
#include "core/raise.h"
#include "core/symbol.h"

NativeFn g_native_fns[512];
QuickFn g_native_quick[512];

// Every family's implementation table; a row without an implementation raises
// native-not-implemented when called.
extern const NativeImpl lib_func[], lib_error[], lib_evalnat[], lib_io[], lib_load[], lib_types[],
    lib_math[], lib_series[], lib_modify[], lib_convert[], lib_control[], lib_time[], lib_search[],
    lib_text[], lib_parse[], lib_sets[], lib_encode[], lib_host[];
extern const NativeImpl lib_colour[], lib_text_metrics[];
extern const NativeImpl lib_view[];
static const NativeImpl* const kFamilies[] = {
    lib_func, lib_error, lib_evalnat, lib_io, lib_load, lib_types, lib_math, lib_series, lib_modify,
    lib_convert, lib_control, lib_time, lib_search, lib_text, lib_parse, lib_sets, lib_encode, lib_host,
    lib_colour, lib_text_metrics, lib_view};

// Rows by name, through the names' symbols: the first row of each symbol id, and for
// every row the next row of the same name (several rows per name are possible).
struct RowIndex {
    int16_t* first_by_id = nullptr;  // -1: no row of that name
    uint32_t ids = 0;
    int16_t next_same[sizeof g_native_fns / sizeof g_native_fns[0]];
};

static const RowIndex& row_index() {
    static RowIndex ix;
    if (ix.first_by_id) return ix;
    Symbol* names[sizeof g_native_fns / sizeof g_native_fns[0]];
    for (int i = 0; i < g_native_row_count; i++) {
        names[i] = sym_intern(g_native_rows[i].name);
        if (names[i]->id >= ix.ids) ix.ids = names[i]->id + 1;
    }
    int16_t* first = static_cast<int16_t*>(malloc(sizeof(int16_t) * (ix.ids ? ix.ids : 1)));
    if (!first) raise_no_memory();
    for (uint32_t id = 0; id < ix.ids; id++) first[id] = -1;
    int16_t last[sizeof g_native_fns / sizeof g_native_fns[0]];  // by row: the chain's end
    for (int i = 0; i < g_native_row_count; i++) {
        ix.next_same[i] = -1;
        int16_t& head = first[names[i]->id];
        if (head < 0) {
            head = last[i] = (int16_t)i;
        } else {
            ix.next_same[last[head]] = (int16_t)i;
            last[head] = (int16_t)i;
        }
    }
    ix.first_by_id = first;
    return ix;
}

static int first_row_of(const RowIndex& ix, const Symbol* s) {
    return s && s->id < ix.ids ? ix.first_by_id[s->id] : -1;
}

int reg_find_row(const char* name) {
    const RowIndex& ix = row_index();
    return first_row_of(ix, sym_find(name));
}

void reg_install_impls() {
    const RowIndex& ix = row_index();
    for (const NativeImpl* fam : kFamilies)
        for (const NativeImpl* e = fam; e->name; e++)
            for (int r = first_row_of(ix, sym_find(e->name)); r >= 0; r = ix.next_same[r]) {
                g_native_fns[r] = e->fn;
                g_native_quick[r] = e->quick;
            }
}
