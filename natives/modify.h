// Series modification shared with the evaluator's shortcuts.
#pragma once
#include "core/value.h"

// What insert without /part and /dup answers for target t and value v, doing the same.
Value insert_value(const Value& t, const Value& v, bool only);

// insert into a port object, filled in by the sound code: true (with *out set) when t is a
// port; false leaves the object to the usual rule.
extern bool (*g_port_insert_hook)(const Value& t, const Value& v, Value* out);
