// Reading face fields: faces are plain objects, and a missing or wrongly typed field is
// never an error, only a fallback to a default.
#pragma once
#include "core/value.h"

// The field's value when v is an object that has the field, else none!.
Value face_field(const Value& v, const char* name);
// The field when it holds a value of `type`, else none!.
Value face_field_of(const Value& v, const char* name, int type);
// An integer field, a decimal truncated toward zero (clamped into 32 bits), or `dflt`.
int64_t face_number(const Value& v, const char* name, int64_t dflt, bool take_decimal);
// A pair field, or (dx, dy).
Value face_pair(const Value& v, const char* name, int64_t dx, int64_t dy);
