// The molder: values back to source text (mold) or display text (form).
#pragma once
#include <string>
#include "core/series.h"
#include "core/value.h"

void mold_into(Series* out, const Value& v, bool mold);
// Writes a struct! value, filled in by the external-library code.
extern void (*g_mold_struct_hook)(Series* out, const Value& v);
Value mold_to_string(const Value& v, bool mold);
// mold/only: a block's or paren's molded text without its outer brackets.
Value mold_only_string(const Value& v);
std::string mold_text(const Value& v, bool mold);
// Text of a time! or date! in the molded form (shared with conversions).
void mold_time(Series* out, int64_t secs, int32_t nanos);
