// Printing and molding natives.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include "codec/mold.h"
#include "core/raise.h"
#include "core/series.h"
#include "eval/eval.h"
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
    if (vm.unwind) return;  // the block broke off: nothing to show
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

extern const NativeImpl lib_io[] = {
    {"print", n_print}, {"prin", n_prin}, {"probe", n_probe}, {"mold", n_mold}, {"form", n_form},
    {"reform", n_reform}, {"rejoin", n_rejoin}, {"join", n_join},
    {nullptr, nullptr}};
