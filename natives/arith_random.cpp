// The process-wide pseudo-random generator behind `random`: xoshiro256**,
// seeded at start-up from the system's entropy (or the clock), reseeded by random/seed.
#include <chrono>
#include <cstdio>
#include <sys/random.h>
#include <unistd.h>
#include "arith_random.h"
#include "core/series.h"
#include "core/state.h"
#include "core/symbol.h"

namespace {

uint64_t splitmix64(uint64_t& x) {
    uint64_t z = (x += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

inline uint64_t rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

void seed_from_entropy() {
    uint64_t s = 0;
    if (getrandom(&s, sizeof s, GRND_NONBLOCK) != (ssize_t)sizeof s) {
        FILE* f = fopen("/dev/urandom", "rb");
        if (!f || fread(&s, sizeof s, 1, f) != 1) s = 0;
        if (f) fclose(f);
        s ^= (uint64_t)std::chrono::high_resolution_clock::now().time_since_epoch().count();
        s ^= (uint64_t)getpid() << 32;
    }
    rng_seed(s);
}

}  // namespace

void rng_seed(uint64_t seed) {
    uint64_t x = seed;
    for (uint64_t& w : vm.random_state) w = splitmix64(x);
    vm.random_seeded = true;
}

uint64_t rng_next() {
    if (!vm.random_seeded) seed_from_entropy();
    uint64_t* s = vm.random_state;
    uint64_t result = rotl(s[1] * 5, 7) * 9;
    uint64_t t = s[1] << 17;
    s[2] ^= s[0];
    s[3] ^= s[1];
    s[1] ^= s[2];
    s[0] ^= s[3];
    s[2] ^= t;
    s[3] = rotl(s[3], 45);
    return result;
}

uint64_t rng_below(uint64_t n) {
    if (n == 0) return 0;
    // Reject the lowest (2^64 mod n) draws so that every residue is equally likely.
    uint64_t threshold = (0 - n) % n;
    for (;;) {
        uint64_t r = rng_next();
        if (r >= threshold) return r % n;
    }
}

// A 64-bit seed that depends only on what the value holds, so the same value gives
// the same sequence in every run.
uint64_t rng_seed_of(const Value& v) {
    auto fnv = [](uint64_t h, const void* p, size_t n) {
        const uint8_t* b = (const uint8_t*)p;
        for (size_t i = 0; i < n; i++) h = (h ^ b[i]) * 0x100000001B3ull;
        return h;
    };
    uint64_t h = 0xCBF29CE484222325ull;
    switch (v.type) {
    case T_INTEGER: case T_MONEY: case T_CHAR: case T_LOGIC: case T_DATATYPE: return (uint64_t)v.i;
    case T_DECIMAL: { uint64_t u; memcpy(&u, &v.d, 8); return u; }
    case T_PAIR: return fnv(fnv(h, &v.pair.x, 8), &v.pair.y, 8);
    case T_TUPLE: return fnv(h, v.bytes, v.count > 10 ? 10 : v.count);
    case T_TIME: return fnv(fnv(h, &v.time.secs, 8), &v.time.nanos, 4);
    case T_DATE: return fnv(fnv(fnv(h, &v.date.day, 8), &v.date.secs, 8), &v.date.zone, 4);
    case T_NONE: case T_UNSET: return 0;
    default:
        if (is_text_type(v.type) || v.type == T_BINARY) return fnv(h, val_bytes(v), (size_t)val_len(v));
        if (is_word_type(v.type)) return fnv(h, v.word.sym->canon->text, v.word.sym->canon->len);
        return (uint64_t)(uintptr_t)v.ptr;
    }
}
