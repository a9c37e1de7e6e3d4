#include "symbol.h"
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include "raise.h"

// Open-addressed table of symbols keyed by exact spelling. Sized for the words of the
// boot texts, so that start-up never rehashes.

// Eight bytes a step: spellings are hashed on every scan of a word.
static inline __attribute__((always_inline)) uint32_t hash_bytes(const char* p, size_t n) {
    constexpr uint64_t kMul = 0x9E3779B97F4A7C15ull;
    uint64_t h = n * kMul;
    for (; n >= 8; p += 8, n -= 8) {
        uint64_t w;
        memcpy(&w, p, 8);
        h = (h ^ w) * kMul;
        h ^= h >> 29;
    }
    uint64_t tail = 0;
    if (n >= 4) {  // two overlapping four-byte reads cover 4 to 7 bytes
        uint32_t a, b;
        memcpy(&a, p, 4);
        memcpy(&b, p + n - 4, 4);
        tail = (uint64_t)a << 32 | b;
    } else {
        for (size_t i = 0; i < n; i++) tail = tail << 8 | (uint8_t)p[i];
    }
    h = (h ^ tail) * kMul;
    return (uint32_t)(h >> 32) ^ (uint32_t)h;
}

static void rehash(uint32_t new_size) {
    Symbol** t = static_cast<Symbol**>(calloc(new_size, sizeof(Symbol*)));
    if (!t) raise_no_memory();
    for (uint32_t i = 0; i <= vm.symbol_mask; i++) {
        Symbol* s = vm.symbol_table[i];
        if (!s) continue;
        uint32_t h = hash_bytes(s->text, s->len) & (new_size - 1);
        while (t[h]) h = (h + 1) & (new_size - 1);
        t[h] = s;
    }
    if (vm.symbol_table != vm.symbol_first_table) free(vm.symbol_table);
    vm.symbol_table = t;
    vm.symbol_mask = new_size - 1;
}

// Symbols live as long as the process: records and spellings are cut from large blocks
// rather than allocated one by one (except under the sanitizers, which then see every bound).
#if defined(QUARN_SANITIZE) || defined(QUARN_FUZZ)
static constexpr bool kPacking = false;
#else
static constexpr bool kPacking = true;
#endif

static void* symbol_storage(size_t bytes) {
    static constexpr size_t kBlock = 16 * 1024;
    static char* at = nullptr;
    static size_t left = 0;
    bytes = (bytes + alignof(Symbol) - 1) & ~(alignof(Symbol) - 1);
    if (!kPacking || bytes > kBlock / 4) {
        void* own = malloc(bytes);
        if (!own) raise_no_memory();
        return own;
    }
    if (bytes > left) {
        at = static_cast<char*>(malloc(kBlock));
        if (!at) raise_no_memory();
        left = kBlock;
    }
    void* p = at;
    at += bytes;
    left -= bytes;
    return p;
}

static Symbol* make_symbol(const char* text, size_t len) {
    Symbol* s = static_cast<Symbol*>(symbol_storage(sizeof(Symbol) + len + 1));
    char* copy = reinterpret_cast<char*>(s + 1);
    memcpy(copy, text, len);
    copy[len] = 0;
    s->text = copy;
    s->len = (uint32_t)len;
    s->id = vm.symbol_count;
    s->canon = s;
    s->found_from = nullptr;
    s->found_slot = nullptr;
    s->found_epoch = 0;
    return s;
}

static bool has_upper(const char* p, size_t n) {
    for (size_t i = 0; i < n; i++)
        if (p[i] >= 'A' && p[i] <= 'Z') return true;
    return false;
}

// Equality of two spellings of length n, in whole words and never past either end
// (cheaper than a library call for the short spellings words have).
static inline bool same_bytes(const char* a, const char* b, size_t n) {
    if (n >= 8) {
        uint64_t x, y;
        for (size_t i = 0; i + 8 <= n; i += 8) {
            memcpy(&x, a + i, 8);
            memcpy(&y, b + i, 8);
            if (x != y) return false;
        }
        memcpy(&x, a + n - 8, 8);
        memcpy(&y, b + n - 8, 8);
        return x == y;
    }
    if (n >= 4) {
        uint32_t x0, y0, x1, y1;
        memcpy(&x0, a, 4);
        memcpy(&y0, b, 4);
        memcpy(&x1, a + n - 4, 4);
        memcpy(&y1, b + n - 4, 4);
        return x0 == y0 && x1 == y1;
    }
    for (size_t i = 0; i < n; i++)
        if (a[i] != b[i]) return false;
    return true;
}

// The table slot holding that spelling, or the empty slot where it belongs.
static inline uint32_t slot_of(const char* text, size_t len) {
    uint32_t h = hash_bytes(text, len) & vm.symbol_mask;
    for (Symbol* s; (s = vm.symbol_table[h]); h = (h + 1) & vm.symbol_mask)
        if (s->len == len && same_bytes(s->text, text, len)) break;
    return h;
}

static __attribute__((noinline)) Symbol* add_symbol(uint32_t slot, const char* text, size_t len) {
    Symbol* s = make_symbol(text, len);
    vm.symbol_table[slot] = s;
    vm.symbol_count++;
    if (vm.symbol_count * 2 > vm.symbol_mask) rehash((vm.symbol_mask + 1) * 2);
    if (has_upper(text, len)) {
        char buf[512];
        char* low = len < sizeof buf ? buf : static_cast<char*>(malloc(len));
        if (!low) raise_no_memory();
        for (size_t i = 0; i < len; i++) low[i] = (text[i] >= 'A' && text[i] <= 'Z') ? text[i] + 32 : text[i];
        s->canon = sym_intern(low, len);
        if (low != buf) free(low);
    }
    return s;
}

Symbol* sym_intern(const char* text, size_t len) {
    uint32_t slot = slot_of(text, len);
    if (Symbol* found = vm.symbol_table[slot]) return found;
    return add_symbol(slot, text, len);
}

Symbol* sym_intern(const char* text) { return sym_intern(text, strlen(text)); }

Symbol* sym_find(const char* text) { return vm.symbol_table[slot_of(text, strlen(text))]; }

bool sym_is(const Symbol* s, const char* text) {
    size_t n = strlen(text);
    if (n != s->len) return false;
    for (size_t i = 0; i < n; i++) {
        char a = s->text[i], b = text[i];
        if (a >= 'A' && a <= 'Z') a += 32;
        if (b >= 'A' && b <= 'Z') b += 32;
        if (a != b) return false;
    }
    return true;
}
