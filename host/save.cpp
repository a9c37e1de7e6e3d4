// The save native: values written to files as text; images as PNG through the imaging
// code (vm.save_png_hook); the lib_save table.
#include <strings.h>
#include <cstring>
#include <string>
#include "codec/mold.h"
#include "core/series.h"
#include "eval/func.h"
#include "files.h"
#include "natives/registry.h"

static bool wants_png(const Value* a, const char* name) {
    size_t n = strlen(name);
    return fn_ref_used(a, "png") || (n > 3 && strcasecmp(name + n - 4, ".png") == 0);
}

// The target resolves as read and write resolve it; none! when it cannot be written.
NATIVE(n_save) {
    *out = val_none();
    if (!is_series_backed(a[0].type)) return;
    std::string name;
    if (!host_resolve(a[0], &name)) return;
    const Value& v = a[1];
    if (v.type == T_IMAGE && wants_png(a, name.c_str())) {
        if (vm.save_png_hook && vm.save_png_hook(name.c_str(), v)) *out = a[0];
        return;
    }
    if (v.type == T_STRING) {
        if (host_write_bytes(name, val_text(v), (size_t)val_len(v), false)) *out = a[0];
        return;
    }
    bool exact = fn_ref_used(a, "all");
    Value text;
    if (v.type == T_BLOCK) {
        text = val_string_n(T_STRING, "", 0);
        for (int64_t i = 0; i < val_len(v); i++) {
            if (i) ser_append_byte(text.ser, ' ');
            mold_into(text.ser, val_head(v)[i], true, exact);
        }
    } else text = mold_to_string(v, true, exact);
    bool ok = host_write_bytes(name, ser_text(text.ser), (size_t)text.ser->len, false);
    ser_release(text.ser);
    if (ok) *out = a[0];
}

extern const NativeImpl lib_save[] = {{"save", n_save}, {nullptr, nullptr}};
