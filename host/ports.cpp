// Ports and waits: open, close, port?, wait; the lib_ports table.
#include <strings.h>
#include <cstring>
#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <vector>
#include "core/state.h"
#include "core/frame.h"
#include "core/series.h"
#include "core/symbol.h"
#include "eval/func.h"
#include "events.h"
#include "natives/registry.h"
#include "net_port.h"
#include "ports.h"
#include "sound.h"


namespace {

Value* field(const Value& obj, const char* name) { return obj.type == T_OBJECT ? frm_find(obj.obj, name) : nullptr; }

Value new_object(std::initializer_list<const char*> names) {
    Frame* f = frm_new(vm.root, (int)names.size() + 1);
    frm_add(f, sym_intern("self"), val_object(f));
    for (const char* n : names) frm_add(f, sym_intern(n), val_none());
    return val_object(f);
}

bool is_sound_url(const Value& v) {
    return v.type == T_URL && val_len(v) >= 8 && strncasecmp(val_text(v), "sound://", 8) == 0;
}

// A sound port, a network port (tcp:// and ssl://), or a plain object for any other spec.
NATIVE(n_open) {
    if (is_sound_url(a[0])) *out = host_port_object("sound", a[0], false);
    else if (!net_open(a[0], fn_ref_used(a, "binary"), out)) *out = new_object({"feel", "spec", "state", "data"});
}

NATIVE(n_port_q) { *out = val_logic(host_is_port(a[0])); }

NATIVE(n_close) {
    *out = val_none();
    if (!host_is_port(a[0])) return;
    if (net_is_port(a[0])) return net_close(a[0]);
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

// The network ports of a wait's block (words stand for their values) and its time-out,
// negative for none; false when the block names no network port, which leaves the block
// to the window waits.
bool net_wait_list(const Value& blk, std::vector<Value>* ports, double* secs) {
    *secs = -1;
    for (int64_t i = 0; i < val_len(blk); i++) {
        Value v = *ser_at(blk.ser, blk.index + i);
        if (v.type == T_WORD) {
            Value* got = word_resolve(v);
            v = got ? *got : val_none();
        }
        if (net_is_port(v)) ports->push_back(v);
        else if (v.type == T_INTEGER || v.type == T_DECIMAL || v.type == T_TIME) *secs = std::max(0.0, wait_seconds(v));
    }
    return !ports->empty();
}

NATIVE(n_wait) {
    *out = val_none();
    if (net_is_port(a[0])) {
        *out = net_wait(&a[0], 1, -1);
        return;
    }
    std::vector<Value> ports;
    double net_secs;
    if (a[0].type == T_BLOCK && net_wait_list(a[0], &ports, &net_secs)) {
        *out = net_wait(ports.data(), (int)ports.size(), net_secs);
        return;
    }
    if (a[0].type == T_BLOCK && val_len(a[0]) == 0) {  // the windows, or the pop-up shown
        if (vm.windows_wait_hook) vm.windows_wait_hook();
        return;
    }
    double secs = wait_seconds(a[0]);
    if (secs >= 0) host_process_events(secs);
}

// set-modes port [secure: true] continues a network port over TLS (a protocol's STARTTLS);
// every other mode, and every other target, is left as it is.
NATIVE(n_set_modes) {
    *out = val_none();
    if (!net_is_port(a[0]) || a[1].type != T_BLOCK) return;
    for (int64_t i = 0; i + 1 < val_len(a[1]); i += 2) {
        const Value& name = *ser_at(a[1].ser, a[1].index + i);
        if (is_word_type(name.type) && strcmp(name.word.sym->text, "secure") == 0 &&
            truthy(*ser_at(a[1].ser, a[1].index + i + 1)))
            net_start_tls(a[0]);
    }
    *out = a[0];
}

}  // namespace

Value host_port_object(const char* scheme, const Value& url, bool network) {
    Value port = new_object({"scheme", "host", "port-id", "user", "pass", "target", "path", "url", "data", "state",
                             "size", "status", "__port", "locals"});
    if (network) frm_add(port.obj, sym_intern("__conn"), val_none());
    frm_set(port.obj, sym_intern("scheme"), val_word(T_WORD, scheme));
    frm_set(port.obj, sym_intern("url"), url);
    frm_set(port.obj, sym_intern("__port"), val_logic(true));
    return port;
}

// The series actions on ports: a network port sends, receives and accepts; insert into
// any other port plays a sound.
bool host_port_action(PortAction act, const Value& port, const Value& arg, Value* out) {
    if (!net_is_port(port)) return act == PORT_INSERT && sound_port_insert(port, arg, out);
    switch (act) {
    case PORT_INSERT: net_send(port, arg); *out = port; return true;
    case PORT_COPY: net_receive(port, arg.type == T_INTEGER ? std::max<int64_t>(arg.i, 0) : -1, out); return true;
    case PORT_FIRST: net_accept(port, out); return true;
    }
    return false;
}

bool host_is_port(const Value& v) {
    Value* mark = field(v, "__port");
    return mark && mark->type == T_LOGIC && mark->i != 0;
}

extern const NativeImpl lib_ports[] = {
    {"open", n_open}, {"close", n_close}, {"port?", n_port_q}, {"wait", n_wait},
    {"set-modes", n_set_modes}, {nullptr, nullptr}};
