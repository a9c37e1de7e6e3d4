// The record behind an error! value, read by the molder as well as the evaluator.
#pragma once
#include <cstdlib>
#include "core/value.h"

struct ErrorRec {
    int32_t code;
    const char* type;
    const char* id;
    const char* args[3];
    uint8_t kinds[3];   // 0 none, 1 lit-word, 2 string, 3 block of datatypes, 4 word
    uint8_t owned;      // texts allocated for this record (ERR_OWN_*), freed with it
    Series* near;
};

// Bits of ErrorRec::owned; a text not owned is a constant of the program.
constexpr uint8_t ERR_OWN_TYPE = 1, ERR_OWN_ID = 2, ERR_OWN_ARG0 = 4;  // arg i: ERR_OWN_ARG0 << i

// The record's own texts, freed when the collector frees the record.
inline void err_free_texts(ErrorRec* e) {
    if (e->owned & ERR_OWN_TYPE) free(const_cast<char*>(e->type));
    if (e->owned & ERR_OWN_ID) free(const_cast<char*>(e->id));
    for (int i = 0; i < 3; i++)
        if (e->owned & (ERR_OWN_ARG0 << i)) free(const_cast<char*>(e->args[i]));
    e->owned = 0;
}
