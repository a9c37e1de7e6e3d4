// Fuzz target: load any bytes, mold the result, load that text again.
// Molding must be stable: the second mold equals the first.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include "codec/mold.h"
#include "codec/scan.h"
#include "core/frame.h"
#include "core/raise.h"
#include "core/series.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    stack_guard_init(size_t(4) << 20);
    vm.root = vm.current = frm_new(nullptr);
    return 0;
}

// File, URL, email, issue and tag texts are written with escapes that the scanner does not
// decode, and "#[...]" can put delimiters into an issue, so such values with escapable or
// delimiting bytes are not expected to read back; nor are
// negative times in the plain mold, whose sign the scanner gives to the hours alone (the
// exact mold writes them so that they do), nor paths that do not
// start with a word, nor words whose spelling the scanner would read as something else.
// A letter first, and no character that would make the scanner split or retype the token.
static bool plain_word(const Value& v) {
    if (!is_word_type(v.type)) return false;
    const char* t = v.word.sym->text;
    unsigned char c = (unsigned char)t[0];
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return false;
    return !strpbrk(t, ":@/");
}

// A path reads back when it starts with a plain word and holds only such words and integers.
static bool path_reads_back(const Value& p) {
    for (int32_t i = 0; i < p.ser->len; i++) {
        const Value& e = *ser_at(p.ser, i);
        if (!plain_word(e) && !(i > 0 && e.type == T_INTEGER && e.i >= 0)) return false;
    }
    return p.ser->len > 0;
}

static bool word_reads_back(const Value& v) {
    static const char* const ops[] = {"+", "-", "*", "**", "/", "//", "=", "<>", "<", ">", "<=", ">="};
    if (plain_word(v)) return true;
    for (const char* op : ops)
        if (strcmp(v.word.sym->text, op) == 0) return true;
    return false;
}

static bool reads_back(const Value& v, bool exact) {
    if (is_path_type(v.type) && !path_reads_back(v)) return false;
    if (is_word_type(v.type) && !word_reads_back(v)) return false;
    if (is_block_type(v.type)) {
        for (int32_t i = 0; i < v.ser->len; i++)
            if (!reads_back(*ser_at(v.ser, i), exact)) return false;
        return true;
    }
    if (!exact && v.type == T_TIME && (v.time.secs < 0 || v.time.nanos < 0)) return false;
    if (v.type == T_TUPLE && v.count < 3) return false;  // one or two components have no notation
    if (v.type >= T_FILE && v.type <= T_TAG) {
        for (int64_t i = 0; i < val_len(v); i++) {
            uint8_t c = (uint8_t)val_text(v)[i];
            if (c == '^' || c <= 32 || c == 127 || strchr("\"[](){};<>%", c)) return false;
        }
    }
    return true;
}

// Blocks of numbers, dates, times and the like: no value whose text the molder rewrites.
static bool no_text(const Value& v) {
    if (is_block_type(v.type)) {
        for (int32_t i = 0; i < v.ser->len; i++)
            if (!no_text(*ser_at(v.ser, i))) return false;
        return true;
    }
    return !is_series_backed(v.type) && v.type != T_BITSET;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        // Loaded texts are blocks of values: mold their elements without the brackets.
        auto text_of = [](const Value& blk) {
            Value v = mold_only_string(blk);
            return std::string(val_text(v), (size_t)val_len(v));
        };
        auto exact_text_of = [](const Value& blk) { return mold_text(mold_to_string(blk, true, true), false); };
        Value v1 = load_text(reinterpret_cast<const char*>(data), size);
        std::string t1 = text_of(v1);
        Value v2 = load_text(t1.data(), t1.size());
        std::string text2 = text_of(v2);
        Value v3 = load_text(text2.data(), text2.size());
        std::string text3 = text_of(v3);
        // The exact mold reads back as the same values: numbers at once (its text is a fixed
        // point), texts after the one round that may normalise them.
        if (reads_back(v1, true)) {
            auto again = [&](const std::string& e) {
                Value w = load_text(e.data() + 1, e.size() - 2);  // without the brackets
                return exact_text_of(w);
            };
            std::string e1 = exact_text_of(v1), e2 = again(e1);
            std::string e3 = no_text(v1) ? e2 : again(e2);
            if ((no_text(v1) ? e1 : e2) != e3) {
                fprintf(stderr, "exact mold does not read back:\n%s\n---\n%s\n", e1.c_str(), e3.c_str());
                abort();
            }
        }
        if (!reads_back(v1, false) || !reads_back(v2, false)) return 0;
        // One round may normalise (e.g. "1." to "1.0"); after that the text is a fixed point.
        if (text2 != text3) {
            fprintf(stderr, "mold not stable:\n%s\n---\n%s\n", text2.c_str(), text3.c_str());
            abort();
        }
    } catch (ScriptError&) {
        // Deep nesting ends with stack-overflow: an error, not a crash.
    }
    return 0;
}
