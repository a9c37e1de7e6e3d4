// Bitsets: 256 bits in 32 bytes, bit c is bit (c mod 8) of byte (c div 8).
#pragma once
#include <cstdint>
#include "core/value.h"

enum { kBitsetBytes = 32 };

Value bitset_new();                                       // all bits clear
void bitset_read(const Value& v, uint8_t bits[kBitsetBytes]);  // a short series reads as zeros
inline void bits_set(uint8_t* bits, uint8_t c) { bits[c >> 3] |= (uint8_t)(1u << (c & 7)); }
// charset's rules for a block: chars, strings, binaries, bitsets and a - z ranges.
void bitset_add_block(uint8_t bits[kBitsetBytes], const Value& blk);
// A new bitset holding every bit the argument does not.
Value bitset_complement(const Value& v);
