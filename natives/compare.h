// The language's one notion of equality and order.
#pragma once
#include "core/value.h"

bool equal_values(const Value& a, const Value& b, bool strict);
int compare_values(const Value& a, const Value& b);  // -1, 0, 1
