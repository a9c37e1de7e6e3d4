// The value cell: one fixed-size, trivially copyable tagged record per datum.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <emmintrin.h>
#include <type_traits>

struct Series;
struct Frame;
struct Symbol;
struct Func;
struct ErrorRec;
struct ImageRec;

enum TypeId : uint8_t {
    T_NONE, T_UNSET, T_LOGIC, T_INTEGER, T_DECIMAL, T_CHAR, T_TUPLE, T_PAIR,
    T_STRING, T_BINARY, T_BLOCK, T_WORD, T_SET_WORD, T_GET_WORD, T_LIT_WORD,
    T_REFINEMENT, T_PAREN, T_PATH, T_FILE, T_URL, T_EMAIL, T_ISSUE, T_TAG,
    T_OBJECT, T_FUNCTION, T_NATIVE, T_OP, T_DATATYPE, T_ERROR, T_TIME, T_DATE,
    T_MONEY, T_IMAGE, T_VECTOR, T_BITSET, T_SET_PATH, T_GET_PATH, T_LIT_PATH,
    T_LIBRARY, T_ROUTINE, T_STRUCT,
    T_PORT_NAME = 41,  // only a name in the name table
    T_COUNT = 41       // datatypes 0..40 exist as cells
};

// Slot roles: type (slot 0), binding, index, tuple count, then the payload.
// Wide payloads (errors, images, frames) live in records the cell points to.
struct Value {
    uint8_t type;
    uint8_t count;   // tuple! component count
    uint8_t flag;    // date! has-time flag
    uint8_t spare;
    int32_t index;   // series index (string!, block!, image! ...)
    union {
        int64_t i;   // integer!, money!, logic!, char!, datatype!
        double d;    // decimal!
        uint8_t bytes[24];  // tuple! components
        Series* ser;
        struct { Symbol* sym; Frame* bind; int32_t hint; } word;  // hint: position in bind
        struct { int64_t x, y; } pair;
        struct { int64_t secs; int32_t nanos; } time;
        struct { int64_t day; int64_t secs; int32_t nanos; int32_t zone; } date;
        Frame* obj;
        Func* fn;
        ErrorRec* err;
        ImageRec* img;
        void* ptr;
    };
};
static_assert(sizeof(Value) == 32, "value cell should stay 32 bytes");
static_assert(std::is_trivially_copyable_v<Value>);

extern const char* const val_type_names[42];

// Cells are written as two 16-byte halves, the way they are copied: a copy that reads a cell
// just written then takes the data straight from the store instead of waiting for it.
// q0 holds type, count, flag, spare and index; q1 to q3 the payload.
inline void val_set_quads(Value* v, uint64_t q0, uint64_t q1, uint64_t q2 = 0, uint64_t q3 = 0) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(v), _mm_set_epi64x((long long)q1, (long long)q0));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(v) + 1, _mm_set_epi64x((long long)q3, (long long)q2));
}
inline uint64_t val_head_quad(uint8_t type, int32_t index = 0) {
    return type | (uint64_t)(uint32_t)index << 32;
}
inline Value val_scalar(uint8_t type, uint64_t word) {
    Value v;
    val_set_quads(&v, type, word);
    return v;
}
inline Value val_pointer(uint8_t type, const void* p, int32_t index = 0) {
    Value v;
    val_set_quads(&v, val_head_quad(type, index), (uint64_t)(uintptr_t)p);
    return v;
}
inline void val_clear(Value* v) { val_set_quads(v, 0, 0); }
// v with another type and index, written in halves as above.
inline Value val_with_head(const Value& v, uint8_t type, int32_t index) {
    uint64_t q[4];
    memcpy(q, &v, sizeof q);
    Value r;
    val_set_quads(&r, (q[0] & 0xffffff00u) | type | (uint64_t)(uint32_t)index << 32, q[1], q[2], q[3]);
    return r;
}
inline Value val_with_type(const Value& v, uint8_t type) { return val_with_head(v, type, v.index); }
inline Value val_with_index(const Value& v, int64_t index) { return val_with_head(v, v.type, (int32_t)index); }
inline Value val_none() { return val_scalar(T_NONE, 0); }
inline Value val_unset() { return val_scalar(T_UNSET, 0); }
inline Value val_logic(bool b) { return val_scalar(T_LOGIC, b ? 1 : 0); }
inline Value val_int(int64_t n) { return val_scalar(T_INTEGER, (uint64_t)n); }
inline Value val_dec(double d) {
    uint64_t bits;
    memcpy(&bits, &d, sizeof bits);
    return val_scalar(T_DECIMAL, bits);
}
inline Value val_char(uint8_t c) { return val_scalar(T_CHAR, c); }
inline Value val_money(int64_t m) { return val_scalar(T_MONEY, (uint64_t)m); }
inline Value val_pair(int64_t x, int64_t y) {
    Value v;
    val_set_quads(&v, T_PAIR, (uint64_t)x, (uint64_t)y);
    return v;
}
inline Value val_datatype(int t) { return val_scalar(T_DATATYPE, (uint64_t)t); }
inline Value val_time(int64_t secs, int32_t nanos) {
    Value v;
    val_set_quads(&v, T_TIME, (uint64_t)secs, (uint32_t)nanos);
    return v;
}
Value val_tuple4(uint8_t a, uint8_t b, uint8_t c, uint8_t d);
Value val_tuple_n(const uint8_t* bytes, int n);
inline Value val_series(uint8_t type, Series* s, int32_t index = 0) { return val_pointer(type, s, index); }
inline Value val_object(Frame* f) { return val_pointer(T_OBJECT, f); }
inline Value val_func(uint8_t type, Func* fn) { return val_pointer(type, fn); }

Value val_word(uint8_t type, const char* spelling);
Value val_word_sym(uint8_t type, Symbol* sym, Frame* bind = nullptr);
Value val_string(const char* text);
Value val_string_n(uint8_t type, const char* text, size_t n);
Value val_binary(const uint8_t* bytes, size_t n);
Value val_block(int capacity = 8);
Value val_image(int w, int h);

// Datatype families.
constexpr bool is_word_type(int t) { return t >= T_WORD && t <= T_REFINEMENT; }
constexpr bool is_text_type(int t) { return t == T_STRING || (t >= T_FILE && t <= T_TAG); }
constexpr bool is_block_type(int t) {
    return t == T_BLOCK || t == T_PAREN || t == T_PATH || (t >= T_SET_PATH && t <= T_LIT_PATH);
}
inline bool is_path_type(int t) { return t == T_PATH || (t >= T_SET_PATH && t <= T_LIT_PATH); }
constexpr bool is_bytes_type(int t) { return t == T_BINARY || t == T_BITSET; }
constexpr bool is_series_backed(int t) { return is_text_type(t) || is_block_type(t) || is_bytes_type(t); }
// The navigation natives' notion of a series.
inline bool is_series_type(int t) {
    return is_text_type(t) || t == T_BINARY || t == T_BLOCK || t == T_PAREN || t == T_IMAGE;
}
constexpr bool is_func_type(int t) { return t == T_FUNCTION || t == T_NATIVE || t == T_ROUTINE; }
inline bool truthy(const Value& v) {
    return !(v.type == T_NONE || v.type == T_UNSET || (v.type == T_LOGIC && v.i == 0));
}
