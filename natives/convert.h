// Conversion cores shared by make, to and the to- family.
#pragma once
#include <string>
#include "core/value.h"

// `to` with a datatype number: the converted value (S itself where the rules say so).
Value convert_to(int target, const Value& s);

// Rules that make shares with to.
Value tuple_from(const Value& s);
Value pair_from(const Value& s);
Value bitset_from(const Value& s);
// Seconds rounded toward minus infinity, the rest as nanoseconds.
Value time_from_decimal(double d);
// A date from [day month year time zone] (day and year may swap); false when rejected.
bool date_from_block(const Value& s, Value* out);
Value words_from(int target, const Value& s);   // the word datatypes

// Number helpers: half away from zero / toward zero, saturating, NaN gives 0.
int64_t dec_round(double d);
int64_t dec_trunc(double d);
// A block element read as a number: integer!, decimal! (rounded) or char!; others give 0 (false).
bool elem_number(const Value& e, int64_t* n);
// A series value's text (or bytes) from its index, bounded by its length.
std::string text_from_index(const Value& s);
// A new text-series value of the given type holding S's formed text.
Value formed_as(uint8_t type, const Value& s);

// Hooks for the parts that build images, routines and structures; null: not available.
// Each answers true when it filled *out.
