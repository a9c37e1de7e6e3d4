// Construction and conversion natives: make, to, the to- family, construct,
// as-string, as-binary, type? and to-hex.
#include <cmath>
#include <cstdio>
#include "convert.h"
#include "core/image.h"
#include "core/raise.h"
#include "core/series.h"
#include "codec/mold.h"
#include "eval/error.h"
#include "eval/func.h"
#include "eval/object.h"
#include "registry.h"


// ---- make with a prototype --------------------------------------------------

static Value empty_series(uint8_t type, int kind, const Value& room) {
    // A room counts only when it is an integer above zero: 10 gives capacity 10, while 0, -5 or a
    // non-integer spec all give capacity 1.
    int64_t n = room.type == T_INTEGER && room.i > 0 ? room.i : 1;
    return val_series(type, ser_new(kind, n));  // huge rooms raise no-memory
}

// Only an object prototype passes its contents on, through obj_copy with the spec; a series
// prototype lends just its type, and the spec sets the new empty series' room.
static Value make_from_prototype(const Value& proto, const Value& spec) {
    switch (proto.type) {
    case T_OBJECT: return obj_copy(proto, spec);
    // Block and paren keep the prototype's own type, while string and binary prototypes always
    // yield T_STRING and T_BINARY.
    case T_BLOCK: case T_PAREN: return empty_series(proto.type, SK_VALUES, spec);
    case T_STRING: return empty_series(T_STRING, SK_TEXT, spec);
    case T_BINARY: return empty_series(T_BINARY, SK_BYTES, spec);
    // Any other prototype comes back as it is and the spec is ignored.
    default: return proto;
    }
}

// ---- make with a datatype ---------------------------------------------------

static Value make_binary(const Value& s) {
    if (s.type == T_BINARY) return s;
    // A string yields a binary of its bytes from its index to its end; every other non-binary spec
    // gives an empty binary rather than a formed one, unlike to binary!.
    if (s.type == T_STRING) return val_binary(val_bytes(s), (size_t)val_len(s));
    return val_binary(nullptr, 0);
}

static Value make_block(const Value& s) {
    if (s.type == T_BLOCK) return s;
    // An integer is room, not content: make block! 5 gives an empty block with capacity 5.
    if (s.type == T_INTEGER) return empty_series(T_BLOCK, SK_VALUES, s);
    // Any other value, strings included, becomes the single element of a new block; text is not
    // loaded as it is by to block!.
    Value b = val_block(1);
    ser_append_value(b.ser, s);
    return b;
}

static Value make_function(const Value* a, int argc) {
    // a[1] is the spec and a[2] the body; an optional fourth argument is stored in the first local
    // slot.
    Value fv = fn_make(a[1], a[2]);
    Frame* locals = fv.fn->locals;
    // The slot and count checks keep the write out of a function that has no locals.
    if (argc >= 4 && a[3].type != T_UNSET && fv.fn->nslots > 0 && locals->count > 0) locals->values[0] = a[3];
    return fv;
}

// The fourth element is read as seconds with a fraction (0.5 is half a second).
static Value make_time(const Value& s) {
    if (s.type == T_TIME) return s;
    // Fewer than three elements, or a non-block spec, gives a zero time rather than an error.
    if (s.type != T_BLOCK || val_len(s) <= 2) return val_time(0, 0);
    const Value* e = val_head(s);
    int64_t hms[3];
    // Non-numeric parts count as 0 because elem_number zeroes them; decimals are rounded.
    for (int i = 0; i < 3; i++) elem_number(e[i], &hms[i]);
    // Unsigned arithmetic makes huge parts wrap instead of overflowing a signed value: [1 2 3]
    // gives 3723 seconds.
    uint64_t secs = (uint64_t)hms[0] * 3600u + (uint64_t)hms[1] * 60u + (uint64_t)hms[2];
    Value extra = val_time(0, 0);
    if (val_len(s) > 3) {
        int64_t n;
        // A decimal fourth element is floored into seconds and nanoseconds, so 0.5 adds 500000000
        // ns; an integer adds whole seconds.
        extra = e[3].type == T_DECIMAL ? time_from_decimal(e[3].d) : (elem_number(e[3], &n), val_time(n, 0));
    }
    // The fraction's seconds join the sum and its nanoseconds are kept: [1 2 3 0.5] gives 3723 s
    // and 500000000 ns.
    return val_time((int64_t)(secs + (uint64_t)extra.time.secs), extra.time.nanos);
}

static Value make_date(const Value& s) {
    if (s.type == T_DATE) return s;
    Value r = val_none();
    r.type = T_DATE;
    // A block or paren that date_from_block rejects raises; any other spec returns the blank date
    // built above.
    if ((s.type == T_BLOCK || s.type == T_PAREN) && !date_from_block(s, &r)) raise_error("invalid-arg", "date");
    return r;
}

static Value image_of_size(const Value& size) {
    int64_t w = 1, h = 1;
    // A pair gives width and height, an integer a square, and anything else keeps 1x1.
    if (size.type == T_PAIR) { w = size.pair.x; h = size.pair.y; }
    else if (size.type == T_INTEGER) w = h = size.i;
    // Sizes past INT32_MAX raise before the cast to int could truncate them.
    if (w > INT32_MAX || h > INT32_MAX) raise_no_memory();
    // Sizes below 1 become 1: 3x0 gives 3x1 and -5 gives 1x1.
    return val_image(w < 1 ? 1 : (int)w, h < 1 ? 1 : (int)h);
}

static Value make_image(const Value& s) {
    if (s.type == T_IMAGE) return s;
    // A non-block spec is taken as the size alone, with no fill.
    if (s.type != T_BLOCK) return image_of_size(s);
    int64_t n = val_len(s);
    const Value* e = val_head(s);
    // The block reads [size color alpha]: an empty block gives 1x1.
    Value img = image_of_size(n > 0 ? e[0] : val_none());
    uint8_t fill[4] = {0, 0, 0, 0};
    if (n > 1 && e[1].type == T_TUPLE) {
        // A tuple supplies the red, green and blue bytes; its fourth byte becomes alpha only when
        // it has four or more.
        memcpy(fill, e[1].bytes, 3);
        fill[3] = e[1].count >= 4 ? e[1].bytes[3] : 0;
    }
    // An integer third element overrides the alpha, keeping only its low 8 bits.
    if (n > 2 && e[2].type == T_INTEGER) fill[3] = (uint8_t)e[2].i;
    // An all-zero fill skips the loop and leaves the pixels as val_image made them; otherwise each
    // 4-byte pixel is set, so [2x2 255.0.0 128] gives four pixels of 255, 0, 0, 128.
    if (fill[0] | fill[1] | fill[2] | fill[3]) {
        uint8_t* px = img.img->pixels;
        size_t count = (size_t)img.img->width * (size_t)img.img->height;
        for (size_t i = 0; i < count; i++) memcpy(px + i * 4, fill, 4);
    }
    return img;
}

static Value make_routine(const Value* a) {
    if (a[1].type != T_BLOCK) raise_error("invalid-arg", "routine!");
    if (a[2].type != T_LIBRARY) raise_error("invalid-arg", "library!");
    Value r;
    // The routine is built only by the hook; with no hook, or a hook that answers false,
    // native-not-implemented is raised.
    if (vm.make_routine_hook && vm.make_routine_hook(a[1], a[2], a[3], &r)) return r;
    raise_error("native-not-implemented", "routine!");
}

static Value make_struct(const Value* a, int argc) {
    if (argc < 2 || a[1].type != T_BLOCK) raise_error("invalid-arg", "struct!");
    Value r;
    // The optional third argument is passed as the initial contents, and none when it is absent.
    if (vm.make_struct_hook && vm.make_struct_hook(a[1], argc > 2 ? a[2] : val_none(), &r)) return r;
    raise_error("native-not-implemented", "struct!");
}

// make error! raises: a block [type id arg1 arg2 arg3] names the error, a text is a user
// message, and an error! value is raised again as it was.
[[noreturn]] static void make_error(const Value& s) {
    // An error value is raised again with its own arguments; a null type or id falls back to
    // "user" or "error".
    if (s.type == T_ERROR && s.err) {
        const ErrorRec* e = s.err;
        raise_typed_error(e->type ? e->type : "user", e->id ? e->id : "error", e->args[0], e->args[1], e->args[2]);
    }
    if (s.type != T_BLOCK && s.type != T_PAREN) {
        // A non-block spec is molded and raised as a user message: make error! "disk full" raises
        // user/message with that text.
        std::string text = mold_text(s, false);
        raise_typed_error("user", "message", text.c_str(), nullptr, nullptr);
    }
    std::string parts[5];
    bool has[5] = {};
    const Value* e = val_head(s);
    for (int64_t i = 0; i < 5 && i < val_len(s); i++) {
        // None and unset elements are skipped, so they count as absent: [none none "x"] raises
        // user/error with "x" as the first argument.
        if (e[i].type == T_NONE || e[i].type == T_UNSET) continue;
        parts[i] = mold_text(e[i], false);
        has[i] = true;
    }
    // The strings in parts outlive the raise call, so the c_str pointers handed over stay valid
    // during it.
    auto text = [&](int i) { return has[i] ? parts[i].c_str() : nullptr; };
    // [math zero-divide] raises type math, id zero-divide, with no arguments.
    raise_typed_error(has[0] ? text(0) : "user", has[1] ? text(1) : "error", text(2), text(3), text(4));
}

static Value make_datatype(int t, const Value* a, int argc) {
    const Value& s = a[1];
    switch (t) {
    // Integer and decimal do not convert: a spec of another type gives 0, unlike to.
    case T_INTEGER: return s.type == T_INTEGER ? s : val_int(0);
    case T_DECIMAL: return s.type == T_DECIMAL ? s : val_dec(0.0);
    case T_TUPLE: return tuple_from(s);
    case T_PAIR: return pair_from(s);
    // An integer spec is taken as room and yields an empty string; anything else is formed.
    case T_STRING: return s.type == T_INTEGER ? val_string_n(T_STRING, "", 0) : formed_as(T_STRING, s);
    case T_BINARY: return make_binary(s);
    case T_BLOCK: return make_block(s);
    case T_WORD: case T_SET_WORD: case T_GET_WORD: case T_LIT_WORD: case T_REFINEMENT: return words_from(t, s);
    case T_FILE: return formed_as(T_FILE, s);
    case T_OBJECT: return obj_make(s);
    case T_FUNCTION: return make_function(a, argc);
    case T_TIME: return make_time(s);
    case T_DATE: return make_date(s);
    case T_IMAGE: return make_image(s);
    case T_BITSET: return bitset_from(s);
    case T_ROUTINE: return make_routine(a);
    case T_STRUCT: return make_struct(a, argc);
    // make_error never returns, so this case cannot fall into the default.
    case T_ERROR: make_error(s);
    // Datatypes with no rule return the datatype itself.
    default: return val_datatype(t);
    }
}

NATIVE(n_make) {
    // A datatype carries its type number in i; any other first argument is used as a prototype.
    if (a[0].type == T_DATATYPE) *out = make_datatype((int)a[0].i, a, argc);
    else *out = make_from_prototype(a[0], a[1]);
}

// A non-datatype target leaves the value unchanged.
NATIVE(n_to) { *out = a[0].type == T_DATATYPE ? convert_to((int)a[0].i, a[1]) : a[1]; }

NATIVE(n_construct) { *out = obj_make(a[0]); }

// The two views share one series; only the datatype differs.
static Value share_as(uint8_t from, uint8_t to, const Value& v) {
    // A value of any other type is returned as it is: as-string on a string gives that string
    // back.
    if (v.type != from) return v;
    // Both values now refer to one series, so the retain keeps the shared series alive for the new
    // view.
    ser_retain(v.ser);
    return val_series(to, v.ser, 0);
}
NATIVE(n_as_string) { *out = share_as(T_BINARY, T_STRING, a[0]); }
NATIVE(n_as_binary) { *out = share_as(T_STRING, T_BINARY, a[0]); }

NATIVE(n_type_q) {
    if (a[0].type == T_OBJECT) {
        const Value* port = frm_find(a[0].obj, "__port");
        // An object whose __port field is logic true reports the port datatype instead of object!.
        if (port && port->type == T_LOGIC && port->i) { *out = val_datatype(T_PORT_NAME); return; }
    }
    *out = val_datatype(a[0].type);
}

NATIVE(n_to_hex) {
    const Value& v = a[0];
    // A char gives its code and a decimal is rounded half away from zero; any other type counts as
    // 0.
    int64_t n = v.type == T_INTEGER || v.type == T_CHAR ? v.i : v.type == T_DECIMAL ? dec_round(v.d) : 0;
    char buf[24];
    // Only the low 32 bits print, as eight uppercase hex digits: 255 gives 000000FF, -1 gives
    // FFFFFFFF, and 4294967296 gives 00000000.
    snprintf(buf, sizeof buf, "%08llX", (unsigned long long)(uint32_t)n);
    *out = val_string(buf);
    // The text is built as a string and then retyped, so the result is an issue!.
    out->type = T_ISSUE;
}

// Each to- native is `to` with its datatype fixed.
#define TO_FAMILY(X)                                                                                  \
    X(to_block, "to-block", T_BLOCK) X(to_pair, "to-pair", T_PAIR) X(to_integer, "to-integer", T_INTEGER) \
    X(to_char, "to-char", T_CHAR) X(to_binary, "to-binary", T_BINARY) X(to_tuple, "to-tuple", T_TUPLE)   \
    X(to_decimal, "to-decimal", T_DECIMAL) X(to_file, "to-file", T_FILE)                                 \
    X(to_refinement, "to-refinement", T_REFINEMENT) X(to_get_word, "to-get-word", T_GET_WORD)            \
    X(to_set_word, "to-set-word", T_SET_WORD) X(to_lit_word, "to-lit-word", T_LIT_WORD)                  \
    X(to_word, "to-word", T_WORD) X(to_logic, "to-logic", T_LOGIC) X(to_string, "to-string", T_STRING)   \
    X(to_bitset, "to-bitset", T_BITSET) X(to_paren, "to-paren", T_PAREN) X(to_object, "to-object", T_OBJECT) \
    X(to_issue, "to-issue", T_ISSUE) X(to_tag, "to-tag", T_TAG) X(to_url, "to-url", T_URL)               \
    X(to_email, "to-email", T_EMAIL) X(to_money, "to-money", T_MONEY) X(to_time, "to-time", T_TIME)      \
    X(to_date, "to-date", T_DATE) X(to_datatype, "to-datatype", T_DATATYPE)                              \
    X(to_lit_path, "to-lit-path", T_LIT_PATH) X(to_get_path, "to-get-path", T_GET_PATH)                  \
    X(to_set_path, "to-set-path", T_SET_PATH) X(to_path, "to-path", T_PATH) X(to_hash, "to-hash", T_BLOCK) \
    X(to_list, "to-list", T_BLOCK) X(to_map, "to-map", T_BLOCK) X(to_typeset, "to-typeset", T_BLOCK)

// to-hash, to-list, to-map and to-typeset all pass T_BLOCK, so they behave exactly like to-block.
#define TO_DEFINE(fn, name, type) NATIVE(n_##fn) { *out = convert_to(type, a[0]); }
// Expands into one n_to_ native for each row; TO_ROW later turns the same rows into table entries.
TO_FAMILY(TO_DEFINE)
#define TO_ROW(fn, name, type) {name, n_##fn},

extern const NativeImpl lib_convert[] = {
    {"make", n_make, nullptr, {FOP_NONE, BR_NONE, APPLY_MAKE}}, {"to", n_to}, {"construct", n_construct}, {"as-string", n_as_string},
    {"as-binary", n_as_binary}, {"type?", n_type_q}, {"to-hex", n_to_hex},
    TO_FAMILY(TO_ROW) {nullptr, nullptr}};
