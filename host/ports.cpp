// Ports and waits: open, close, port?, wait; the lib_ports table.
#include <strings.h>
#include <algorithm>
#include <cmath>
#include <initializer_list>
#include "core/state.h"
#include "core/frame.h"
#include "core/series.h"
#include "core/symbol.h"
#include "events.h"
#include "natives/registry.h"
#include "ports.h"


namespace {

Value* field(const Value& obj, const char* name) { return obj.type == T_OBJECT ? frm_find(obj.obj, name) : nullptr; }

Value new_object(std::initializer_list<const char*> names) {
    Frame* f = frm_new(vm.root, (int)names.size() + 1);
    frm_add(f, sym_intern("self"), val_object(f));
    for (const char* n : names) frm_add(f, sym_intern(n), val_none());
    return val_object(f);
}

Value sound_port(const Value& url) {
    Value port = new_object({"scheme", "host", "port-id", "user", "pass", "target", "path", "url", "data", "state",
                             "size", "status", "__port", "locals"});
    frm_set(port.obj, sym_intern("scheme"), val_word(T_WORD, "sound"));
    frm_set(port.obj, sym_intern("url"), url);
    frm_set(port.obj, sym_intern("__port"), val_logic(true));
    return port;
}

bool is_sound_url(const Value& v) {
    return v.type == T_URL && val_len(v) >= 8 && strncasecmp(val_text(v), "sound://", 8) == 0;
}

// Nothing is connected: a sound port, or a plain object for any other spec.
NATIVE(n_open) { *out = is_sound_url(a[0]) ? sound_port(a[0]) : new_object({"feel", "spec", "state", "data"}); }

NATIVE(n_port_q) { *out = val_logic(host_is_port(a[0])); }

NATIVE(n_close) {
    *out = val_none();
    if (!host_is_port(a[0])) return;
    if (vm.stop_sounds_hook) vm.stop_sounds_hook();
    if (Value* state = field(a[0], "state")) *state = val_none();
}

// Seconds to wait for a value, or a negative number for "return at once".
double wait_seconds(const Value& v) {
    switch (v.type) {
    case T_INTEGER: return v.i > 0 ? (double)v.i : -1;
    case T_DECIMAL: return v.d > 0 ? std::floor(std::min(v.d, 1e15) * 1000) / 1000 : -1;  // whole ms
    case T_TIME: {
        double ms = (double)v.time.secs * 1000 + v.time.nanos / 1000000;
        return ms > 0 ? ms / 1000 : -1;
    }
    case T_NONE: case T_UNSET: return 0;  // the pending events, once
    case T_BLOCK: return -1;  // an empty one waits for the windows (below)
    case T_OBJECT:
        if (host_is_port(v)) {
            Value* state = field(v, "state");
            return state && state->type == T_INTEGER && state->i > 0 ? (double)state->i / 1000 : -1;
        }
        return -1;
    default: return -1;
    }
}

NATIVE(n_wait) {
    *out = val_none();
    if (a[0].type == T_BLOCK && val_len(a[0]) == 0) {
        if (vm.windows_wait_hook) vm.windows_wait_hook();
        return;
    }
    double secs = wait_seconds(a[0]);
    if (secs >= 0) host_process_events(secs);
}

}  // namespace

bool host_is_port(const Value& v) {
    Value* mark = field(v, "__port");
    return mark && mark->type == T_LOGIC && mark->i != 0;
}

extern const NativeImpl lib_ports[] = {
    {"open", n_open}, {"close", n_close}, {"port?", n_port_q}, {"wait", n_wait}, {nullptr, nullptr}};
