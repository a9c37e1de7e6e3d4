// The pseudo-random generator of `random`.
#pragma once
#include <cstdint>
#include "core/value.h"

void rng_seed(uint64_t seed);          // restart the sequence from a seed
uint64_t rng_next();                   // 64 uniformly distributed bits
uint64_t rng_below(uint64_t n);        // uniform in 0..n-1 without modulo bias (0 when n is 0)
uint64_t rng_seed_of(const Value& v);  // the seed that random/seed derives from a value
