#include "registry.h"

// Every family's implementation table in this layer (host/ and view/ list theirs); a row
// without an implementation raises native-not-implemented when called.
extern const NativeImpl lib_func[], lib_error[], lib_evalnat[], lib_io[], lib_load[], lib_types[],
    lib_math[], lib_series[], lib_modify[], lib_convert[], lib_control[], lib_time[], lib_search[],
    lib_text[], lib_parse[], lib_sets[], lib_encode[], lib_memory[];
static const NativeImpl* const kFamilies[] = {
    lib_func, lib_error, lib_evalnat, lib_io, lib_load, lib_types, lib_math, lib_series, lib_modify,
    lib_convert, lib_control, lib_time, lib_search, lib_text, lib_parse, lib_sets, lib_encode,
    lib_memory,
};

void reg_install_impls() {
    reg_install_rows(g_native_rows, g_native_row_count);
    for (const NativeImpl* fam : kFamilies) reg_install_family(fam);
}
