#include "registry.h"

// Every family's implementation table; a row without an implementation raises
// native-not-implemented when called.
extern const NativeImpl lib_func[], lib_error[], lib_evalnat[], lib_io[], lib_load[], lib_types[],
    lib_math[], lib_series[], lib_modify[], lib_convert[], lib_control[], lib_time[], lib_search[],
    lib_text[], lib_parse[], lib_sets[], lib_encode[], lib_host[];
extern const NativeImpl lib_colour[], lib_text_metrics[];
extern const NativeImpl lib_draw[], lib_view[];
extern const NativeImpl lib_library[];
extern const NativeImpl lib_filenames[], lib_ports[], lib_process[],
    lib_memory[];
static const NativeImpl* const kFamilies[] = {
    lib_func, lib_error, lib_evalnat, lib_io, lib_load, lib_types, lib_math, lib_series, lib_modify,
    lib_convert, lib_control, lib_time, lib_search, lib_text, lib_parse, lib_sets, lib_encode, lib_host,
    lib_colour, lib_text_metrics,
    lib_draw, lib_view,
    lib_library,
    lib_filenames, lib_ports, lib_process,
    lib_memory,
};

void reg_install_impls() {
    for (const NativeImpl* fam : kFamilies) reg_install_family(fam);
}
