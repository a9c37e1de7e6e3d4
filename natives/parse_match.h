// The rule matcher behind `parse`: recursive descent over rule blocks.
#pragma once
#include "core/series.h"

// The series being matched. Positions are absolute indexes into `ser`; the end is
// always the live length, since parens in rules may change the input.
struct ParseInput {
    Series* ser;
    uint8_t type;   // datatype of the input value, given to set-word marks and copies
    bool block;     // elements are values, else bytes
};

struct ParseMode {
    bool all;       // no whitespace skipping
    bool cas;       // case-sensitive literal matching
    int64_t evals;  // parens run so far
};

// The rule words and item kinds, as a block of name-or-example "usage" "what it does" for
// each, from the table the matcher reads.
Value parse_rule_table();

// Interns the keyword spellings; call before matching.
void parse_init_keywords();

// Matches `rules` (from their head) at `pos`; on success `pos` is where matching ended.
bool parse_match_block(ParseMode& m, const ParseInput& in, Series* rules, int64_t& pos);

// Raised out of the matcher when a paren ran break/return/exit: the parse stops at once.
struct ParseUnwind {};
