// Construction and conversion: make, to and the to- family.
#include "eval/object.h"
#include "core/series.h"
#include "eval/func.h"
#include "core/raise.h"
#include "registry.h"

NATIVE(n_make) {
    const Value& type = a[0];
    const Value& spec = a[1];
    if (type.type == T_OBJECT) { *out = obj_copy(type, spec); return; }
    if (type.type != T_DATATYPE) { *out = type; return; }
    switch (type.i) {
    case T_OBJECT: *out = obj_make(spec); return;
    case T_FUNCTION: *out = fn_make(spec, a[2]); return;
    case T_BLOCK: case T_PAREN: {
        int64_t cap = spec.type == T_INTEGER ? spec.i : 8;
        *out = val_block(cap > 0 ? (int)(cap < INT32_MAX ? cap : INT32_MAX) : 1);
        if (cap >= INT32_MAX) raise_no_memory();
        out->type = (uint8_t)type.i;
        return;
    }
    case T_STRING: *out = val_string_n(T_STRING, "", 0); return;
    default: *out = val_none();
    }
}

extern const NativeImpl lib_convert[] = {{"make", n_make}, {nullptr, nullptr}};
