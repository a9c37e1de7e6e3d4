// Build step: the table of descriptions `help` reads, made from the boot texts' declarations
// and from app/boot/docs.q, which describes what no declaration does.
#pragma once
#include <string>
#include <vector>
#include "core/value.h"

struct LoadedText { std::string name; Value block; };

// The table as one block: [words [name spec ...] arguments [name "text" ...]]. False, with
// the reason in *why, when docs.q describes something a declaration already describes or
// an argument its word does not take, so the two can never disagree.
bool doc_table_build(const std::vector<LoadedText>& texts, const Value& docs, Value* table, std::string* why);
