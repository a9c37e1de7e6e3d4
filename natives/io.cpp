// Printing and molding natives.
#include <cstdio>
#include <cstring>
#include "codec/mold.h"
#include "core/series.h"
#include "eval/eval.h"
#include "registry.h"

static void write_text(const Value& v, bool newline) {
    Value shown = v.type == T_BLOCK ? ev_reduce(v) : v;
    Value s = mold_to_string(shown, false);
    fwrite(ser_text(s.ser), 1, (size_t)s.ser->len, stdout);
    ser_release(s.ser);
    if (newline) fputc('\n', stdout);
    fflush(stdout);
}

NATIVE(n_print) { write_text(a[0], true); }
NATIVE(n_prin) { write_text(a[0], false); }

NATIVE(n_probe) {
    Value s = mold_to_string(a[0], true);
    fwrite(ser_text(s.ser), 1, (size_t)s.ser->len, stdout);
    fputc('\n', stdout);
    fflush(stdout);
    ser_release(s.ser);
    *out = a[0];
}

NATIVE(n_mold) {
    *out = mold_to_string(a[0], true);
    if (fn_ref_used(a, "only") && (a[0].type == T_BLOCK || a[0].type == T_PAREN) && out->ser->len > 1) {
        Series* s = out->ser;
        ser_remove(s, s->len - 1, 1);
        ser_remove(s, 0, 1);
    }
}

NATIVE(n_form) { *out = mold_to_string(a[0], false); }

// Forms each element of the block from its first element, with an optional separator.
static Value join_elements(const Value& blk, const char* sep) {
    Value res = val_string_n(T_STRING, "", 0);
    if (!is_block_type(blk.type)) return res;
    for (int32_t i = 0; i < blk.ser->len; i++) {
        if (i && sep) ser_append_text(res.ser, sep);
        mold_into(res.ser, *ser_at(blk.ser, i), false);
    }
    return res;
}

NATIVE(n_reform) { *out = join_elements(a[0], " "); }
NATIVE(n_rejoin) { *out = join_elements(a[0], nullptr); }
NATIVE(n_join) { *out = a[0].type == T_BLOCK ? join_elements(a[0], nullptr) : val_string_n(T_STRING, "", 0); }

// The image side (PNG) belongs to the imaging code; text values are written here.

static bool wants_png(const Value* a, const char* name) {
    size_t n = strlen(name);
    return fn_ref_used(a, "png") || (n > 3 && strcasecmp(name + n - 4, ".png") == 0);
}

NATIVE(n_save) {
    *out = a[0];
    if (!is_series_backed(a[0].type)) return;
    std::string name(val_text(a[0]), (size_t)val_len(a[0]));
    const Value& v = a[1];
    if (v.type == T_IMAGE && wants_png(a, name.c_str())) {
        if (vm.save_png_hook) vm.save_png_hook(name.c_str(), v);
        return;
    }
    Value text;
    if (v.type == T_STRING) text = val_string_n(T_STRING, val_text(v), (size_t)val_len(v));
    else if (v.type == T_BLOCK) {
        text = val_string_n(T_STRING, "", 0);
        for (int64_t i = 0; i < val_len(v); i++) {
            if (i) ser_append_byte(text.ser, ' ');
            mold_into(text.ser, val_head(v)[i], true);
        }
    } else text = mold_to_string(v, true);
    if (FILE* f = fopen(name.c_str(), "wb")) {
        fwrite(ser_text(text.ser), 1, (size_t)text.ser->len, f);
        fclose(f);
    }
}

extern const NativeImpl lib_io[] = {
    {"print", n_print}, {"prin", n_prin}, {"probe", n_probe}, {"mold", n_mold}, {"form", n_form},
    {"reform", n_reform}, {"rejoin", n_rejoin}, {"join", n_join}, {"save", n_save},
    {nullptr, nullptr}};
