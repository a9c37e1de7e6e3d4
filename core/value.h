// The value cell: one fixed-size, trivially copyable tagged record per datum.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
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

inline void val_clear(Value* v) { memset(v, 0, sizeof(Value)); }
inline Value val_none() { Value v; val_clear(&v); return v; }
inline Value val_unset() { Value v = val_none(); v.type = T_UNSET; return v; }
inline Value val_logic(bool b) { Value v = val_none(); v.type = T_LOGIC; v.i = b ? 1 : 0; return v; }
inline Value val_int(int64_t n) { Value v = val_none(); v.type = T_INTEGER; v.i = n; return v; }
inline Value val_dec(double d) { Value v = val_none(); v.type = T_DECIMAL; v.d = d; return v; }
inline Value val_char(uint8_t c) { Value v = val_none(); v.type = T_CHAR; v.i = c; return v; }
inline Value val_money(int64_t m) { Value v = val_none(); v.type = T_MONEY; v.i = m; return v; }
inline Value val_pair(int64_t x, int64_t y) {
    Value v = val_none(); v.type = T_PAIR; v.pair.x = x; v.pair.y = y; return v;
}
inline Value val_datatype(int t) { Value v = val_none(); v.type = T_DATATYPE; v.i = t; return v; }
inline Value val_time(int64_t secs, int32_t nanos) {
    Value v = val_none(); v.type = T_TIME; v.time.secs = secs; v.time.nanos = nanos; return v;
}
Value val_tuple4(uint8_t a, uint8_t b, uint8_t c, uint8_t d);
Value val_tuple_n(const uint8_t* bytes, int n);
inline Value val_series(uint8_t type, Series* s, int32_t index = 0) {
    Value v = val_none(); v.type = type; v.ser = s; v.index = index; return v;
}
inline Value val_object(Frame* f) { Value v = val_none(); v.type = T_OBJECT; v.obj = f; return v; }
inline Value val_func(uint8_t type, Func* fn) { Value v = val_none(); v.type = type; v.fn = fn; return v; }

Value val_word(uint8_t type, const char* spelling);
Value val_word_sym(uint8_t type, Symbol* sym, Frame* bind = nullptr);
Value val_string(const char* text);
Value val_string_n(uint8_t type, const char* text, size_t n);
Value val_binary(const uint8_t* bytes, size_t n);
Value val_block(int capacity = 8);
Value val_image(int w, int h);

// Datatype families.
inline bool is_word_type(int t) { return t >= T_WORD && t <= T_REFINEMENT; }
inline bool is_text_type(int t) { return t == T_STRING || (t >= T_FILE && t <= T_TAG); }
inline bool is_block_type(int t) {
    return t == T_BLOCK || t == T_PAREN || t == T_PATH || (t >= T_SET_PATH && t <= T_LIT_PATH);
}
inline bool is_path_type(int t) { return t == T_PATH || (t >= T_SET_PATH && t <= T_LIT_PATH); }
inline bool is_bytes_type(int t) { return t == T_BINARY || t == T_BITSET; }
inline bool is_series_backed(int t) { return is_text_type(t) || is_block_type(t) || is_bytes_type(t); }
// The navigation natives' notion of a series.
inline bool is_series_type(int t) {
    return is_text_type(t) || t == T_BINARY || t == T_BLOCK || t == T_PAREN || t == T_IMAGE;
}
inline bool is_func_type(int t) { return t == T_FUNCTION || t == T_NATIVE || t == T_ROUTINE; }
inline bool truthy(const Value& v) {
    return !(v.type == T_NONE || v.type == T_UNSET || (v.type == T_LOGIC && v.i == 0));
}
