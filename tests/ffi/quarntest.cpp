// A small shared library that the routine! tests call: one function per C type a declaration
// can name, and packed structs passed both ways.
#include <cctype>
#include <cstdint>
#include <cstring>

extern "C" {

int32_t t_add(int32_t a, int32_t b) { return (int32_t)((uint32_t)a + (uint32_t)b); }  // wraps
int64_t t_long_neg(int64_t n) { return -n; }
unsigned char t_next_char(unsigned char c) { return (unsigned char)(c + 1); }
int32_t t_not(int32_t b) { return !b; }
bool t_is_even(int32_t n) { return n % 2 == 0; }
int32_t t_len(const char* s) { return s ? (int32_t)strlen(s) : -1; }
double t_half(int32_t n) { return n / 2.0; }
float t_third(int32_t n) { return (float)n / 3.0f; }
int32_t t_echo(int32_t n) { return n; }
int32_t t_minus_one() { return -1; }
const char* t_null_string() { return nullptr; }

static char g_greeting[64];
const char* t_greet(const char* name) {
    strcpy(g_greeting, "hello, ");
    strncat(g_greeting, name, sizeof g_greeting - 8);
    return g_greeting;
}

// Writes into the caller's text in place: the interpreter passes its own string.
void t_shout(char* s) {
    for (; *s; s++) *s = (char)toupper((unsigned char)*s);
}

struct __attribute__((packed)) Rec {
    unsigned char c;
    int32_t i;
    int32_t flag;
    const char* s;
    double d;
    int32_t px, py;
    int64_t l;
};

// One bit per field holding what the test stored: a wrong offset or width clears bits.
int32_t t_rec_check(const Rec* r) {
    int32_t m = 0;
    if (r->c == 'q') m |= 1;
    if (r->i == -7) m |= 2;
    if (r->flag == 1) m |= 4;
    if (r->s && strcmp(r->s, "text") == 0) m |= 8;
    if (r->d == 2.75) m |= 16;
    if (r->px == 3) m |= 32;
    if (r->py == -4) m |= 64;
    if (r->l == (int64_t)1 << 40) m |= 128;
    return m;
}

void t_rec_update(Rec* r) {
    r->c = (unsigned char)toupper(r->c);
    r->i *= 2;
    r->flag = !r->flag;
    r->s = "changed";
    r->d += 0.25;
    r->px += 1;
    r->py -= 1;
    r->l = -r->l;
}

int32_t t_rec_size() { return (int32_t)sizeof(Rec); }

static Rec g_made;
Rec* t_rec_make(int32_t n) {
    g_made = Rec{(unsigned char)('a' + n), n, n & 1, "made", n * 1.5, n, -n, (int64_t)n << 33};
    return &g_made;
}
Rec* t_rec_null() { return nullptr; }

// A nested declaration lays the inner fields out in place; a struct reference is a pointer.
struct __attribute__((packed)) Outer {
    int32_t a;
    struct __attribute__((packed)) { unsigned char x, y; int32_t z; } in;
    int32_t b;
    const int32_t* ref;
};
int32_t t_outer(const Outer* o) { return o->a * 1000 + o->in.z * 100 + o->b * 10 + (o->ref ? *o->ref : -1); }

}
