// The parse native: rule matching over strings, binaries and blocks, and splitting.
#include <string_view>
#include "core/compare.h"
#include "parse_match.h"
#include "registry.h"

// How the input value is read, or false when it cannot be parsed.
static bool parse_input(const Value& v, ParseInput* in) {
    if (is_text_type(v.type) || v.type == T_BINARY) *in = {v.ser, v.type, false};
    else if (v.type == T_BLOCK || v.type == T_PAREN) *in = {v.ser, v.type, true};
    else return false;
    return true;
}

// Byte input: pieces between exact occurrences of the delimiter, always as strings.
static void split_bytes(Series* out, const Value& input, std::string_view delim) {
    std::string_view text((const char*)val_bytes(input), (size_t)val_len(input));
    size_t from = 0;
    for (;;) {
        size_t at = text.find(delim, from);
        size_t end = at == std::string_view::npos ? text.size() : at;
        ser_append_value(out, val_string_n(T_STRING, text.data() + from, end - from));
        if (at == std::string_view::npos) return;
        from = at + delim.size();
    }
}

// Block input: pieces between elements strictly equal to the delimiter, as blocks.
static void split_block(Series* out, const Value& input, const Value& delim) {
    int64_t from = val_pos(input), n = input.ser->len;
    for (int64_t i = from;; i++) {
        if (i < n && !equal_values(*ser_at(input.ser, i), delim, true)) continue;
        ser_append_value(out, val_series(T_BLOCK, ser_copy_range(input.ser, from, i - from)));
        if (i >= n) return;
        from = i + 1;
    }
}

static Value split(const Value& input, const ParseInput& in, const Value& delim) {
    uint8_t one = (uint8_t)delim.i;
    std::string_view d = delim.type == T_CHAR
                             ? std::string_view((const char*)&one, 1)
                             : std::string_view((const char*)val_bytes(delim), (size_t)val_len(delim));
    Value out = val_block();
    if (d.empty()) ser_append_value(out.ser, input);
    else if (in.block) split_block(out.ser, input, delim);
    else split_bytes(out.ser, input, d);
    return out;
}

NATIVE(n_parse) {
    bool all = fn_ref_used(a, "all"), cas = fn_ref_used(a, "case");
    const Value input = a[0], rules = a[1];
    ParseInput in;
    *out = val_logic(false);
    if (!parse_input(input, &in)) return;
    if (rules.type == T_BLOCK) {
        parse_init_keywords();
        ParseMode m{all, cas, 0};
        int64_t pos = val_pos(input);
        try {
            *out = val_logic(parse_match_block(m, in, rules.ser, pos) && pos >= in.ser->len);
        } catch (ParseUnwind&) {
            *out = val_none();  // break/return/exit in a paren: the caller unwinds
        }
    } else if (all && (rules.type == T_CHAR || rules.type == T_STRING || rules.type == T_BINARY)) {
        *out = split(input, in, rules);
    }
}

extern const NativeImpl lib_parse[] = {{"parse", n_parse}, {nullptr, nullptr}};
