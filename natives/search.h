// Matching rules shared by the search, text and set natives.
#pragma once
#include <cstdint>
#include <vector>
#include "core/value.h"
#include "eval/func.h"

// The first argument of a refinement of the running native, or null when it is not set.
// Read it before calling back into the evaluator, which changes the running native.
inline const Value* ref_arg(const Value* a, const char* name) {
    int slot = fn_ref_slot(vm.running_native, name);
    return slot >= 0 && truthy(a[slot]) ? &a[slot + 1] : nullptr;
}

// ASCII case mapping, as the C library's in the "C" locale.
inline uint8_t lower_byte(uint8_t c) { return c >= 'A' && c <= 'Z' ? (uint8_t)(c + 32) : c; }
inline uint8_t upper_byte(uint8_t c) { return c >= 'a' && c <= 'z' ? (uint8_t)(c - 32) : c; }

// Element e of a searched series against the looked-for value v: a datatype matches
// its members; outside case mode chars and strings ignore case; else loose equality.
bool value_match(const Value& e, const Value& v, bool case_mode);

// Element count a /part range stands for, seen from series s (may be negative):
// an integer as is, a position in s's series relative to s, another series' length
// from its index. False for a range of any other type.
bool range_count(const Value& s, const Value& range, int64_t* n);

// A hashed collection of values answering membership in linear time overall.
// fold: membership by value_match outside case mode; otherwise loose equality.
struct MatchSet {
    bool fold = false;
    uint64_t types = 0;              // TypeIds present, for datatype lookups
    std::vector<Value> items;
    std::vector<uint32_t> hashes;
    std::vector<int32_t> slots;      // open addressing over items, -1 empty
};
bool mset_has(const MatchSet& s, const Value& v);
void mset_add(MatchSet& s, const Value& v);
