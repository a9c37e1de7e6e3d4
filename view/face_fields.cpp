/*
 * Every reader goes through face_field, which looks the interned name up in the object's frame;
 * the typed readers then check the found value's type, so an absent field and a wrongly typed one
 * both give the default.
 */
#include "face_fields.h"
#include <cmath>
#include "core/frame.h"
#include "core/symbol.h"

Value face_field(const Value& v, const char* name) {
    if (v.type != T_OBJECT || !v.obj) return val_none();
    Value* f = frm_find(v.obj, sym_intern(name));
    return f ? *f : val_none();
}

Value face_field_of(const Value& v, const char* name, int type) {
    Value f = face_field(v, name);
    return f.type == type ? f : val_none();
}

int64_t face_number(const Value& v, const char* name, int64_t dflt, bool take_decimal) {
    Value f = face_field(v, name);
    if (f.type == T_INTEGER) return f.i;
    if (take_decimal && f.type == T_DECIMAL && std::isfinite(f.d))
        return (int64_t)std::fmax(std::fmin(std::trunc(f.d), 2147483647.0), -2147483648.0);
    return dflt;
}

Value face_pair(const Value& v, const char* name, int64_t dx, int64_t dy) {
    Value f = face_field(v, name);
    return f.type == T_PAIR ? f : val_pair(dx, dy);
}
