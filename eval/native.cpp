// Rows by name, and the tables parallel to the rows.
#include "native.h"
#include <cstdlib>
#include "core/raise.h"
#include "core/symbol.h"

// Rows by name, through the names' symbols: the first row of each symbol id, and for
// every row the next row of the same name (several rows per name are possible). Made when
// the rows are given; until then it finds no row.
struct RowIndex {
    int16_t* first_by_id = nullptr;  // -1: no row of that name
    uint32_t ids = 0;
    int16_t next_same[sizeof vm.native_fns / sizeof vm.native_fns[0]];
};

static RowIndex& row_index() {
    static RowIndex ix;
    return ix;
}

static void index_rows(RowIndex& ix) {
    free(ix.first_by_id);
    ix.first_by_id = nullptr;
    ix.ids = 0;
    Symbol* names[sizeof vm.native_fns / sizeof vm.native_fns[0]];
    uint32_t ids = 0;
    for (int i = 0; i < vm.native_row_count; i++) {
        names[i] = sym_intern(vm.native_rows[i].name);
        if (names[i]->id >= ids) ids = names[i]->id + 1;
    }
    int16_t* first = static_cast<int16_t*>(malloc(sizeof(int16_t) * (ids ? ids : 1)));
    if (!first) raise_no_memory();
    for (uint32_t id = 0; id < ids; id++) first[id] = -1;
    int16_t last[sizeof vm.native_fns / sizeof vm.native_fns[0]];  // by row: the chain's end
    for (int i = 0; i < vm.native_row_count; i++) {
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
    ix.ids = ids;
}

static int first_row_of(const RowIndex& ix, const Symbol* s) {
    return s && s->id < ix.ids ? ix.first_by_id[s->id] : -1;
}

void reg_install_rows(const NativeRow* rows, int count) {
    vm.native_rows = rows;
    vm.native_row_count = count;
    index_rows(row_index());
}

int reg_find_row(const char* name) {
    const RowIndex& ix = row_index();
    return first_row_of(ix, sym_find(name));
}

void reg_install_family(const NativeImpl* family) {
    const RowIndex& ix = row_index();
    for (const NativeImpl* e = family; e->name; e++)
        for (int r = first_row_of(ix, sym_find(e->name)); r >= 0; r = ix.next_same[r]) {
            vm.native_fns[r] = e->fn;
            vm.native_quick[r] = e->quick;
            vm.native_traits[r] = e->traits;
        }
}
