// The symbol pool: one shared, interned record per distinct spelling.
#pragma once
#include <cstddef>
#include <cstdint>

struct Frame;
struct Value;

struct Symbol {
    const char* text;  // zero-terminated private copy
    uint32_t len;
    uint32_t id;       // dense number, in order of interning
    Symbol* canon;     // the ASCII-lower-cased spelling: equal canon means same word
    // The slot a word of this spelling was last found at, searching from
    // `found_from`, while the frame epoch was `found_epoch` (see frm_find_chain_cell).
    const Frame* found_from;
    Value* found_slot;
    uint64_t found_epoch;
};

// Case-sensitive: "abc" and "ABC" are two symbols with the same canon.
Symbol* sym_intern(const char* text, size_t len);
Symbol* sym_intern(const char* text);
// The symbol of exactly that spelling if it was ever interned, else null.
Symbol* sym_find(const char* text);
inline bool sym_same_word(const Symbol* a, const Symbol* b) { return a->canon == b->canon; }
// ASCII case-insensitive equality of a symbol and a text.
bool sym_is(const Symbol* s, const char* text);
