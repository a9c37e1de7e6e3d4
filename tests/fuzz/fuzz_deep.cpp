// Fuzz target: programs that nest deeply and data that holds itself. The input picks the
// shapes (deep calls, parens and blocks, endless recursion) and the operations run on
// blocks and objects that contain themselves; each must end in a value or an error, fast.
#include <string>
#include "fuzz_sandbox.h"

namespace {

const char kPrelude[] =
    "a: copy [1] append/only a a b: copy [1] append/only b b "
    "o: make object! [s: none] o/s: o q: make object! [s: none] q/s: q "
    "f: func [x] [x] r: func [n] [r n + 1] d: [] ";

const char* const kOps[] = {
    "equal? a b", "strict-equal? a b", "equal? reduce [a] reduce [b]", "find reduce [1 a] b",
    "find/only reduce [a] b", "union reduce [a] reduce [b]", "unique reduce [a b]",
    "intersect reduce [a] reduce [b]", "exclude reduce [a] reduce [b]",
    "difference reduce [a] reduce [b]", "select reduce [a 1] b", "mold a", "form a", "mold/all a",
    "copy/deep a", "sort reduce [a b]", "sort/all reduce [a b o]", "reduce a", "compose/deep a",
    "mold o", "equal? o q", "mold reduce [o q a]", "r 0", "bind a o", "parse a [some [block! | integer!]]",
    "x: [into x] parse a x", "to-string a", "rejoin a", "checksum mold a", "maximum-of reduce [a b]",
    "append/only a b", "insert/only b a", "equal? d copy/deep d", "mold d", "copy/deep d",
    "load mold a", "to-block a", "foreach x a [x]", "remove-each x a [block? x]", "do a",
    "append/only d d", "equal? a d", "union reduce [d] reduce [a]", "sort reduce [d a b]",
};
constexpr size_t kNumOps = sizeof kOps / sizeof kOps[0];

void repeat(std::string& s, const char* piece, size_t n) {
    for (size_t i = 0; i < n; i++) s += piece;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_sandbox_init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 128) return 0;
    std::string prog = kPrelude;
    for (size_t i = 0; i + 1 < size; i += 2) {
        // Up to 12240 calls deep; texts nest at most 9945 deep, below the scanner's limit.
        size_t op = data[i] % (kNumOps + 4), n = (size_t)data[i + 1] * 48, nest = (size_t)data[i + 1] * 39;
        prog += "attempt [";
        switch (op) {
        case kNumOps:  // nested calls: f f f ... 1
            repeat(prog, "f ", n);
            prog += "1";
            break;
        case kNumOps + 1:  // nested parens
            repeat(prog, "(", nest);
            prog += "1";
            repeat(prog, ")", nest);
            break;
        case kNumOps + 2:  // a deep block for the operations on d
            prog += "d: ";
            repeat(prog, "[", nest);
            repeat(prog, "]", nest);
            break;
        case kNumOps + 3:  // a deep path of blocks
            prog += "d: copy [] e: d loop 200 [append/only e e: copy []] d";
            break;
        default: prog += kOps[op]; break;
        }
        prog += "] ";
    }
    fuzz_run_text(prog.data(), prog.size(), 500000);
    return 0;
}
