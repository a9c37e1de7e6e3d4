// The record behind an error! value, read by the molder as well as the evaluator.
#pragma once
#include "core/value.h"

struct ErrorRec {
    int32_t code;
    const char* type;
    const char* id;
    const char* args[3];
    uint8_t kinds[3];   // 0 none, 1 lit-word, 2 string, 3 block of datatypes, 4 word
    Series* near;
};
