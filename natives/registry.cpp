#include "registry.h"
#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

NativeFn g_native_fns[512];

// Every family's implementation table; a row without an implementation raises
// native-not-implemented when called.
extern const NativeImpl lib_func[], lib_error[], lib_evalnat[], lib_io[], lib_load[], lib_types[],
    lib_math[], lib_series[], lib_modify[], lib_convert[], lib_control[], lib_time[], lib_search[],
    lib_text[], lib_parse[], lib_sets[], lib_encode[], lib_host[];
static const NativeImpl* const kFamilies[] = {
    lib_func, lib_error, lib_evalnat, lib_io, lib_load, lib_types, lib_math, lib_series, lib_modify,
    lib_convert, lib_control, lib_time, lib_search, lib_text, lib_parse, lib_sets, lib_encode, lib_host};

static std::unordered_map<std::string, int>& row_index() {
    static std::unordered_map<std::string, int> index = [] {
        std::unordered_map<std::string, int> m;
        for (int i = 0; i < g_native_row_count; i++) m.emplace(g_native_rows[i].name, i);
        return m;
    }();
    return index;
}

int reg_find_row(const char* name) {
    auto it = row_index().find(name);
    return it == row_index().end() ? -1 : it->second;
}

void reg_install_impls() {
    // Rows by name, several rows per name possible; built once per start, so a sort and
    // binary searches instead of comparing every implementation with every row.
    std::vector<int> order(g_native_row_count);
    for (int i = 0; i < g_native_row_count; i++) order[i] = i;
    auto name_less = [](int a, int b) { return strcmp(g_native_rows[a].name, g_native_rows[b].name) < 0; };
    std::sort(order.begin(), order.end(), name_less);
    for (const NativeImpl* fam : kFamilies)
        for (const NativeImpl* e = fam; e->name; e++) {
            auto at = std::lower_bound(order.begin(), order.end(), e->name,
                                       [](int r, const char* n) { return strcmp(g_native_rows[r].name, n) < 0; });
            for (; at != order.end() && strcmp(g_native_rows[*at].name, e->name) == 0; ++at) g_native_fns[*at] = e->fn;
        }
}
