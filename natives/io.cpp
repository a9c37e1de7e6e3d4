// Printing and molding natives.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include "codec/mold.h"
#include "core/raise.h"
#include "core/series.h"
#include "eval/eval.h"
#include "host/files.h"
#include "registry.h"

// Huge texts go out in pieces, so that Ctrl-C stops a slow terminal too.
static void write_out(const Series* s) {
    constexpr size_t piece = 1 << 16;
    const char* p = ser_text(s);
    for (size_t at = 0, n = (size_t)s->len; at < n; at += piece) {
        poll_interrupt();
        fwrite(p + at, 1, std::min(piece, n - at), stdout);
    }
}

struct ReleaseText {  // the molded text is dropped however the writing ends
    Series* s;
    ~ReleaseText() { ser_release(s); }
};

static void write_text(const Value& v, bool newline) {
    Value shown = v.type == T_BLOCK ? ev_reduce(v) : v;
    ReleaseText text{mold_to_string(shown, false).ser};
    write_out(text.s);
    if (newline) fputc('\n', stdout);
    fflush(stdout);
}

NATIVE(n_print) { write_text(a[0], true); }
NATIVE(n_prin) { write_text(a[0], false); }

NATIVE(n_probe) {
    ReleaseText text{mold_to_string(a[0], true).ser};
    write_out(text.s);
    fputc('\n', stdout);
    fflush(stdout);
    *out = a[0];
}

NATIVE(n_mold) {
    *out = mold_to_string(a[0], true, fn_ref_used(a, "all"));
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

extern const NativeImpl lib_io[] = {
    {"print", n_print}, {"prin", n_prin}, {"probe", n_probe}, {"mold", n_mold}, {"form", n_form},
    {"reform", n_reform}, {"rejoin", n_rejoin}, {"join", n_join}, {"save", n_save},
    {nullptr, nullptr}};
