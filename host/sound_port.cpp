// insert of a sound into a port: the port learns the sound's data and playing time, and the
// samples start playing.
#include "core/frame.h"
#include "core/series.h"
#include "sound.h"

static int64_t int_field_or(Frame* f, const char* name, int64_t otherwise) {
    Value* v = frm_find(f, sym_intern(name));
    return v && v->type == T_INTEGER ? v->i : otherwise;
}

// Playing time in milliseconds; 0 when the format gives no positive divisor or no bytes.
static int64_t duration_ms(int64_t bytes, int64_t rate, int64_t channels, int64_t bits) {
    // Wrapping multiplication: a nonsense format must not be undefined behaviour.
    int64_t divisor = (int64_t)((uint64_t)channels * (uint64_t)rate * (uint64_t)(bits / 8));
    if (divisor <= 0 || bytes <= 0) return 0;
    return (int64_t)((uint64_t)bytes * 1000u / (uint64_t)divisor);
}

bool sound_port_insert(const Value& port, const Value& v, Value* out) {
    Value* mark = frm_find(port.obj, sym_intern("__port"));
    if (!mark || mark->type != T_LOGIC || !mark->i) return false;
    *out = port;
    Value sound = v;
    if (v.type == T_BINARY && !wav_read(val_bytes(v), (size_t)val_len(v), &sound)) return true;
    if (sound.type != T_OBJECT) return true;
    Frame* s = sound.obj;
    Value* data = frm_find(s, sym_intern("data"));
    bool has_bytes = data && data->type == T_BINARY && val_len(*data) > 0;
    int64_t ms = duration_ms(has_bytes ? val_len(*data) : 0, int_field_or(s, "rate", 0),
                             int_field_or(s, "channels", 1), int_field_or(s, "bits", 16));
    Value* port_data = frm_find(port.obj, sym_intern("data"));
    if (data && port_data) *port_data = *data;
    if (Value* state = frm_find(port.obj, sym_intern("state"))) *state = val_int(ms);
    if (has_bytes) sound_play(sound);
    return true;
}
