// The molder: values back to source text (mold) or display text (form).
#pragma once
#include <string>
#include "core/series.h"
#include "core/value.h"

// exact (mold/all, save/all): decimals and money in the shortest text that reads back to
// the same value, and times below zero in a form the scanner reads back.
void mold_into(Series* out, const Value& v, bool mold, bool exact = false);
Value mold_to_string(const Value& v, bool mold, bool exact = false);
// mold/only: a block's or paren's molded text without its outer brackets.
Value mold_only_string(const Value& v);
std::string mold_text(const Value& v, bool mold);
// Text of a time! or date! in the molded form (shared with conversions).
void mold_time(Series* out, int64_t secs, int32_t nanos, bool exact = false);
