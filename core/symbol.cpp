#include "symbol.h"
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include "raise.h"

// Open-addressed table of symbols keyed by exact spelling.
static Symbol** g_table = nullptr;
static uint32_t g_mask = 0;
static uint32_t g_count = 0;

static uint32_t hash_bytes(const char* p, size_t n) {
    uint32_t h = 2166136261u;
    for (size_t i = 0; i < n; i++) h = (h ^ (uint8_t)p[i]) * 16777619u;
    return h;
}

static void rehash(uint32_t new_size) {
    Symbol** t = static_cast<Symbol**>(calloc(new_size, sizeof(Symbol*)));
    if (!t) raise_no_memory();
    for (uint32_t i = 0; g_table && i <= g_mask; i++) {
        Symbol* s = g_table[i];
        if (!s) continue;
        uint32_t h = hash_bytes(s->text, s->len) & (new_size - 1);
        while (t[h]) h = (h + 1) & (new_size - 1);
        t[h] = s;
    }
    free(g_table);
    g_table = t;
    g_mask = new_size - 1;
}

static Symbol* make_symbol(const char* text, size_t len) {
    Symbol* s = static_cast<Symbol*>(malloc(sizeof(Symbol) + len + 1));
    if (!s) raise_no_memory();
    char* copy = reinterpret_cast<char*>(s + 1);
    memcpy(copy, text, len);
    copy[len] = 0;
    s->text = copy;
    s->len = (uint32_t)len;
    s->id = g_count;
    s->canon = s;
    return s;
}

static bool has_upper(const char* p, size_t n) {
    for (size_t i = 0; i < n; i++)
        if (p[i] >= 'A' && p[i] <= 'Z') return true;
    return false;
}

Symbol* sym_intern(const char* text, size_t len) {
    if (!g_table) rehash(1024);
    uint32_t h = hash_bytes(text, len) & g_mask;
    for (Symbol* s; (s = g_table[h]); h = (h + 1) & g_mask)
        if (s->len == len && memcmp(s->text, text, len) == 0) return s;
    Symbol* s = make_symbol(text, len);
    g_table[h] = s;
    g_count++;
    if (g_count * 2 > g_mask) rehash((g_mask + 1) * 2);
    if (has_upper(text, len)) {
        char buf[512];
        char* low = len < sizeof buf ? buf : static_cast<char*>(malloc(len));
        for (size_t i = 0; i < len; i++) low[i] = (text[i] >= 'A' && text[i] <= 'Z') ? text[i] + 32 : text[i];
        s->canon = sym_intern(low, len);
        if (low != buf) free(low);
    }
    return s;
}

Symbol* sym_intern(const char* text) { return sym_intern(text, strlen(text)); }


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
