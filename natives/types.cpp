// Datatype tests and the natives that exist only so that scripts run.
#include <cstdio>
#include <cstdlib>
#include "core/frame.h"
#include "core/raise.h"
#include "core/symbol.h"
#include "registry.h"
#include "search.h"

// Scans until the 0xff sentinel, so a type list must not contain 0xff.
static bool type_in(int t, const uint8_t* set) {
    for (; *set != 0xff; set++)
        if (*set == t) return true;
    return false;
}

// Each test gets its own static list of types with the sentinel appended. It returns true when the
// argument's type is one of them.
#define TYPE_TEST(fname, ...)                                      \
    NATIVE(fname) {                                                \
        static const uint8_t set[] = {__VA_ARGS__, 0xff};          \
        *out = val_logic(type_in(a[0].type, set));                 \
    }

// Tests that take several types accept any of them: number? is true for both integer and decimal.
TYPE_TEST(n_none_q, T_NONE)
TYPE_TEST(n_unset_q, T_UNSET)
TYPE_TEST(n_logic_q, T_LOGIC)
TYPE_TEST(n_integer_q, T_INTEGER)
TYPE_TEST(n_decimal_q, T_DECIMAL)
TYPE_TEST(n_number_q, T_INTEGER, T_DECIMAL)
TYPE_TEST(n_char_q, T_CHAR)
TYPE_TEST(n_tuple_q, T_TUPLE)
TYPE_TEST(n_pair_q, T_PAIR)
TYPE_TEST(n_string_q, T_STRING)
TYPE_TEST(n_binary_q, T_BINARY)
TYPE_TEST(n_block_q, T_BLOCK)
TYPE_TEST(n_word_q, T_WORD)
TYPE_TEST(n_set_word_q, T_SET_WORD)
TYPE_TEST(n_get_word_q, T_GET_WORD)
TYPE_TEST(n_lit_word_q, T_LIT_WORD)
TYPE_TEST(n_refinement_q, T_REFINEMENT)
TYPE_TEST(n_any_word_q, T_WORD, T_SET_WORD, T_GET_WORD, T_LIT_WORD, T_REFINEMENT)
TYPE_TEST(n_path_q, T_PATH)
TYPE_TEST(n_set_path_q, T_SET_PATH)
TYPE_TEST(n_get_path_q, T_GET_PATH)
TYPE_TEST(n_lit_path_q, T_LIT_PATH)
TYPE_TEST(n_any_path_q, T_PATH, T_SET_PATH, T_GET_PATH, T_LIT_PATH)
TYPE_TEST(n_file_q, T_FILE)
TYPE_TEST(n_url_q, T_URL)
TYPE_TEST(n_email_q, T_EMAIL)
TYPE_TEST(n_issue_q, T_ISSUE)
TYPE_TEST(n_tag_q, T_TAG)
TYPE_TEST(n_any_string_q, T_STRING, T_FILE, T_URL, T_EMAIL, T_ISSUE, T_TAG)
TYPE_TEST(n_any_block_q, T_BLOCK, T_PAREN)
TYPE_TEST(n_series_q, T_STRING, T_BINARY, T_BLOCK, T_PAREN, T_FILE, T_URL, T_EMAIL, T_ISSUE, T_TAG, T_IMAGE)
TYPE_TEST(n_object_q, T_OBJECT)
TYPE_TEST(n_function_q, T_FUNCTION, T_NATIVE)
TYPE_TEST(n_native_q, T_NATIVE)
TYPE_TEST(n_any_function_q, T_FUNCTION, T_NATIVE, T_ROUTINE)
TYPE_TEST(n_datatype_q, T_DATATYPE)
TYPE_TEST(n_error_q, T_ERROR)
TYPE_TEST(n_time_q, T_TIME)
TYPE_TEST(n_date_q, T_DATE)
TYPE_TEST(n_money_q, T_MONEY)
TYPE_TEST(n_image_q, T_IMAGE)
TYPE_TEST(n_vector_q, T_VECTOR)
TYPE_TEST(n_bitset_q, T_BITSET)

NATIVE(n_op_q) { *out = val_logic(a[0].type == T_NATIVE && a[0].fn->infix); }


// Returns its argument unchanged; many stubs in the table below share it.
NATIVE(n_identity) { *out = a[0]; }
// Clears the result instead of returning a value.
NATIVE(n_nothing) { val_clear(out); }
NATIVE(n_true) { *out = val_logic(true); }
NATIVE(n_false) { *out = val_logic(false); }
// quit/return N ends with the status a shell sees for N (its low eight bits, so -1 is 255);
// quit without it and halt end with 0.
NATIVE(n_quit) {
    // Without /return, or for halt, the status stays 0.
    int status = 0;
    if (const Value* code = ref_arg(a, "return")) {
        // A non-integer raises an error instead of guessing a status.
        if (code->type != T_INTEGER) raise_error("expect-arg", "quit", "integer");
        // Only the low eight bits remain: 256 gives 0 and 300 gives 44.
        status = (int)((uint64_t)code->i & 0xff);
    }
    // Pending buffered output reaches stdout before the process ends.
    fflush(stdout);
    exit(status);
}

// Several names share one test: hash? and list? use the block test, and symbol? uses the word
// test. Each stub returns its argument, nothing, true or false, and halt uses quit's native.
extern const NativeImpl lib_types[] = {
    {"none?", n_none_q}, {"unset?", n_unset_q}, {"logic?", n_logic_q}, {"integer?", n_integer_q},
    {"decimal?", n_decimal_q}, {"number?", n_number_q}, {"char?", n_char_q}, {"tuple?", n_tuple_q},
    {"pair?", n_pair_q}, {"string?", n_string_q}, {"binary?", n_binary_q}, {"block?", n_block_q},
    {"hash?", n_block_q}, {"list?", n_block_q}, {"word?", n_word_q}, {"symbol?", n_word_q},
    {"set-word?", n_set_word_q}, {"get-word?", n_get_word_q}, {"lit-word?", n_lit_word_q},
    {"refinement?", n_refinement_q}, {"any-word?", n_any_word_q}, {"path?", n_path_q},
    {"set-path?", n_set_path_q}, {"get-path?", n_get_path_q}, {"lit-path?", n_lit_path_q},
    {"any-path?", n_any_path_q}, {"file?", n_file_q}, {"url?", n_url_q}, {"email?", n_email_q},
    {"issue?", n_issue_q}, {"tag?", n_tag_q}, {"any-string?", n_any_string_q},
    {"any-block?", n_any_block_q}, {"series?", n_series_q}, {"object?", n_object_q},
    {"function?", n_function_q}, {"native?", n_native_q}, {"any-function?", n_any_function_q},
    {"op?", n_op_q}, {"datatype?", n_datatype_q}, {"error?", n_error_q}, {"time?", n_time_q},
    {"date?", n_date_q}, {"money?", n_money_q}, {"image?", n_image_q}, {"vector?", n_vector_q},
    {"bitset?", n_bitset_q},
    // Stubs.
    {"else", n_identity}, {"unbind", n_identity}, {"new-line", n_identity}, {"entab", n_identity},
    {"detab", n_identity}, {"path", n_identity}, {"alias", n_identity}, {"secure", n_identity},
    {"protect", n_identity}, {"unprotect", n_identity}, {"encloak", n_identity},
    {"decloak", n_identity}, {"stylize", n_identity}, {"hide", n_identity},
    {"comment", n_nothing}, {"trace", n_nothing},
    {"read-io", n_nothing}, {"write-io", n_nothing}, {"update", n_nothing}, {"query", n_nothing},
    {"access-os", n_nothing}, {"browse", n_nothing}, {"set-browser-path", n_nothing},
    {"do-browser", n_nothing}, {"get-modes", n_nothing}, {"set-modes", n_nothing},
    {"create-link", n_nothing}, {"view", n_nothing}, {"layout", n_nothing},
    {"bound?", n_true}, {"script?", n_true}, {"event?", n_false}, {"new-line?", n_false},
    {"input?", n_false}, {"connected?", n_false}, {"quit", n_quit}, {"halt", n_quit},
    {nullptr, nullptr}};
