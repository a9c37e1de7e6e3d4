// The molder: values back to source text (mold) or display text (form).
// Block, paren, path and object walking live here; scalar and text writers
// in mold_scalar.cpp.
#include "mold.h"
#include <unistd.h>
#include <unordered_set>
#include <vector>
#include "codec/mold_write.h"
#include "core/error_rec.h"
#include "core/frame.h"
#include "core/func.h"
#include "core/image.h"
#include "core/raise.h"
#include "core/symbol.h"

// The molder's state is in vm (core/state.h). Every push has a guard that pops it, so an
// error thrown mid-mold (stack-overflow, no-memory) leaves all of it as it was.
// Blocks and parens being written: the first entries are scanned linearly (shallow data
// is the common case); deeper ones also go into a hash set so that very deep nesting
// stays linear overall.
static constexpr size_t kMoldOpenLinear = 32;

// Counts how deeply the current mold is nested. mold_object indents its fields by this count, and
// MoldSession reads a count above zero as a mold already under way. Constructor and destructor
// pair up, so an exception unwinding through a guard restores the count.
struct MoldDepth {
    MoldDepth() { vm.mold_depth++; }
    ~MoldDepth() { vm.mold_depth--; }
};

// Made on first use: the state record is built before the program runs, without code.
static std::unordered_set<const Series*>& deep_open_set() {
    if (!vm.mold_open_deep) vm.mold_open_deep = new std::unordered_set<const Series*>;
    return *vm.mold_open_deep;
}

// True when s is already being written further up, which is how a block that contains itself molds
// as "[...]" instead of recursing forever. The set holds exactly the entries at index 32 and
// beyond, so it is consulted only once the stack is deeper than the scanned part.
static bool mold_is_open(const Series* s) {
    size_t n = vm.mold_open.size() < kMoldOpenLinear ? vm.mold_open.size() : kMoldOpenLinear;
    for (size_t i = 0; i < n; i++)
        if (vm.mold_open[i] == s) return true;
    return vm.mold_open.size() > kMoldOpenLinear && deep_open_set().count(s);
}

// Keeps s on the open stack for the duration of one block. The constructor inserts into the set
// just when the new entry lands at index 32 or later, and the destructor erases the top entry
// under the same condition, so the set always equals the stack's tail. mold_block pushes only
// series not already open, so no series appears twice and the erase never removes one still open
// lower down.
struct MoldOpen {
    explicit MoldOpen(const Series* s) {
        if (vm.mold_open.size() >= kMoldOpenLinear) deep_open_set().insert(s);
        vm.mold_open.push_back(s);
    }
    ~MoldOpen() {
        if (vm.mold_open.size() > kMoldOpenLinear) deep_open_set().erase(vm.mold_open.back());
        vm.mold_open.pop_back();
    }
};

// Linear scan of the frames being written; a frame found here molds as "make object! [...]".
static bool mold_object_open(const Frame* f) {
    for (int i = 0; i < vm.mold_nobjects; i++)
        if (vm.mold_objects[i] == f) return true;
    return false;
}

struct MoldObjectPush {
    bool pushed;
    // Once kMoldMaxObjects frames are recorded, further ones are not pushed, and pushed tells the
    // destructor whether there is anything to pop, so the count stays matched.
    explicit MoldObjectPush(Frame* f) : pushed(vm.mold_nobjects < kMoldMaxObjects) {
        if (pushed) vm.mold_objects[vm.mold_nobjects++] = f;
    }
    ~MoldObjectPush() {
        if (pushed) vm.mold_nobjects--;
    }
};

// A quarter of the physical memory: what one text may take.
static int64_t mold_text_limit() {
    // Computed once, on the first call. If sysconf cannot report the page count or size, there is
    // no limit. Example: 4194304 pages of 4096 bytes, 16 GiB, give a 4 GiB limit.
    static const int64_t limit = [] {
        long pages = sysconf(_SC_PHYS_PAGES), size = sysconf(_SC_PAGESIZE);
        return pages > 0 && size > 0 ? (int64_t)pages * size / 4 : INT64_MAX;
    }();
    return limit;
}

void mold_grow(Series* out, int64_t need) {
    // A need larger than the limit raises no-memory before any allocation is tried.
    if (need > mold_text_limit()) raise_no_memory();
    poll_interrupt();  // growing copies the text: a long mold is stopped here too
    ser_grow(out, need);
}

static void mold_reset() {
    vm.mold_nobjects = 0;
    vm.mold_open.clear();
    if (!deep_open_set().empty()) deep_open_set().clear();  // clear() wipes every bucket
}

static void mold_value(Series* out, const Value& v, bool mold);

static void mold_elements(Series* out, const Series* s, int64_t from, bool mold) {
    // Writes the values from index from to the tail, with one space between them and none before
    // the first or after the last.
    for (int64_t i = from; i < s->len; i++) {
        poll_interrupt();
        if (i > from) mold_put_char(out, ' ');
        // Each element is written one level deeper, so an object inside a block indents its fields
        // one step further.
        MoldDepth d;
        mold_value(out, ser_values(s)[i], mold);
    }
}

// block! and paren!; form of a block drops the brackets.
static void mold_block(Series* out, const Value& v, bool mold) {
    bool paren = v.type == T_PAREN;
    const Series* s = v.ser;
    // A block or paren already open further up is written as five fixed characters instead of
    // being walked again.
    if (s && mold_is_open(s)) {
        mold_put(out, paren ? "(...)" : "[...]", 5);
        return;
    }
    // form of a block drops the brackets, but form of a paren keeps them, because brackets is true
    // for every paren.
    bool brackets = mold || paren;
    if (brackets) mold_put_char(out, paren ? '(' : '[');
    if (s) {
        static int depth = 0;
        NestGuard nest(depth);
        // The series stays open while its elements are written and is popped when this scope ends,
        // before the closing bracket goes out.
        MoldOpen open(s);
        mold_elements(out, s, val_pos(v), mold);
        // In mold only, a series with its line flag set ends with a newline just before the
        // closing bracket.
        if (mold && s->lineflag) mold_put_char(out, '\n');
    }
    if (brackets) mold_put_char(out, paren ? ')' : ']');
}

// Paths write every element from the head, whatever the index.
static void mold_path(Series* out, const Value& v) {
    static const char* const prefix[] = {"", "", ":", "'"};  // path, set, get, lit
    // Relies on T_SET_PATH, T_GET_PATH and T_LIT_PATH being consecutive in that order: set-path
    // gives 1, get-path 2, lit-path 3. Example: get-path a/b writes ":a/b", and set-path a/b
    // writes "a/b:".
    int kind = v.type == T_PATH ? 0 : v.type - T_SET_PATH + 1;
    mold_put_cstr(out, prefix[kind]);
    for (int64_t i = 0; v.ser && i < v.ser->len; i++) {
        if (i) mold_put_char(out, '/');
        const Value& e = ser_values(v.ser)[i];
        // Only integers and words are written as themselves; any other element writes a single
        // '?'.
        if (e.type == T_INTEGER) mold_put_int(out, e.i);
        else if (is_word_type(e.type)) mold_put_sym(out, e.word.sym);
        else mold_put_char(out, '?');
    }
    if (v.type == T_SET_PATH) mold_put_char(out, ':');
}

static void mold_indent(Series* out, int levels) {
    if (levels <= 0) return;
    // Four spaces per level, written in one reservation.
    int64_t n = (int64_t)levels * 4;
    char* d = mold_room(out, n);
    memset(d, ' ', (size_t)n);
    mold_commit(out, d + n);
}

static bool mold_is_self(const Symbol* s) { return s->len == 4 && memcmp(s->text, "self", 4) == 0; }

static void mold_object(Series* out, const Value& v, bool mold) {
    Frame* f = v.obj;
    if (mold_object_open(f)) {
        mold_put_lit(out, "make object! [...]");
        return;
    }
    stack_check();
    MoldObjectPush push(f);
    mold_put_lit(out, "make object! [");
    {
        // The fields are written one level deeper than the closing bracket. At top level they
        // start four spaces in, and the bracket sits at column zero.
        MoldDepth d;
        for (int i = 0; f && i < f->count; i++) {
            // The field named self is left out.
            if (mold_is_self(f->names[i])) continue;
            mold_put_char(out, '\n');
            mold_indent(out, vm.mold_depth);
            mold_put_sym(out, f->names[i]);
            mold_put(out, ": ", 2);
            const Value& fv = f->values[i];
            // A field holding a word! is written as a lit-word, "a: 'b", rather than as the bare
            // word.
            if (fv.type == T_WORD) {
                mold_put_char(out, '\'');
                mold_put_sym(out, fv.word.sym);
            } else {
                mold_value(out, fv, mold);
            }
        }
    }
    mold_put_char(out, '\n');
    mold_indent(out, vm.mold_depth);
    mold_put_char(out, ']');
}

static void mold_function(Series* out, const Value& v) {
    if (!v.fn) {
        mold_put_lit(out, "?function");
        return;
    }
    mold_put_lit(out, "func ");
    // Spec and body are molded even under form, giving for example "func [x][x]", with no space
    // between the two blocks.
    mold_value(out, v.fn->spec, true);
    mold_value(out, v.fn->body, true);
}

static void mold_error(Series* out, const Value& v) {
    mold_put_lit(out, "make error! \"");
    if (const ErrorRec* e = v.err) {
        // The id and up to three arguments. Null entries are skipped, and the rest are joined by
        // single spaces inside one quoted string.
        const char* parts[4] = {e->id, e->args[0], e->args[1], e->args[2]};
        bool first = true;
        for (const char* p : parts) {
            if (!p) continue;
            if (!first) mold_put_char(out, ' ');
            mold_put_cstr(out, p);
            first = false;
        }
    }
    mold_put_char(out, '"');
}

static void mold_image(Series* out, const Value& v) {
    if (!v.img) {
        mold_put_lit(out, "make image! []");
        return;
    }
    mold_put_lit(out, "make image! [");
    mold_put_int(out, v.img->width);
    mold_put_char(out, 'x');
    mold_put_int(out, v.img->height);
    mold_put_char(out, ']');
}

static void mold_word(Series* out, const Value& v) {
    switch (v.type) {
        case T_GET_WORD: mold_put_char(out, ':'); break;
        case T_LIT_WORD: mold_put_char(out, '\''); break;
        case T_REFINEMENT: mold_put_char(out, '/'); break;
        default: break;
    }
    mold_put_sym(out, v.word.sym);
    // The prefix is chosen by type, then comes the spelling, and a set-word adds its colon after
    // it: ":a", "'a", "/a", "a:".
    if (v.type == T_SET_WORD) mold_put_char(out, ':');
}

static void mold_value(Series* out, const Value& v, bool mold) {
    switch (v.type) {
        case T_NONE: mold_put_lit(out, "none"); break;
        case T_UNSET: mold_put_lit(out, "unset"); break;
        case T_LOGIC: v.i ? mold_put_lit(out, "true") : mold_put_lit(out, "false"); break;
        case T_INTEGER: mold_put_int(out, v.i); break;
        case T_DECIMAL: mold_decimal(out, v.d, vm.mold_exact); break;
        case T_CHAR: mold_char(out, (uint8_t)v.i, mold, vm.mold_exact); break;
        case T_TUPLE: mold_tuple(out, v); break;
        case T_PAIR: mold_pair(out, v.pair.x, v.pair.y); break;
        case T_MONEY: mold_money(out, v.i, vm.mold_exact); break;
        case T_TIME: mold_time(out, v.time.secs, v.time.nanos, vm.mold_exact); break;
        case T_DATE: mold_date(out, v); break;
        case T_STRING: case T_FILE: case T_URL: case T_EMAIL: case T_ISSUE: case T_TAG:
            mold_text_value(out, v, mold);
            break;
        case T_BINARY: mold_binary(out, v); break;
        case T_BITSET: mold_bitset(out, v); break;
        case T_BLOCK: case T_PAREN: mold_block(out, v, mold); break;
        case T_PATH: case T_SET_PATH: case T_GET_PATH: case T_LIT_PATH: mold_path(out, v); break;
        case T_WORD: case T_SET_WORD: case T_GET_WORD: case T_LIT_WORD: case T_REFINEMENT:
            mold_word(out, v);
            break;
        case T_OBJECT: mold_object(out, v, mold); break;
        case T_FUNCTION: mold_function(out, v); break;
        case T_NATIVE: mold_put_lit(out, "?native"); break;
        case T_DATATYPE: mold_datatype(out, v.i, mold); break;
        case T_ERROR: mold_error(out, v); break;
        case T_IMAGE: mold_image(out, v); break;
        case T_LIBRARY: mold_put_lit(out, "library"); break;
        case T_ROUTINE: mold_put_lit(out, "routine"); break;
        case T_STRUCT:
            // struct! text comes from the hook when one is installed, and otherwise is a fixed
            // empty form.
            if (vm.mold_struct_hook) vm.mold_struct_hook(out, v);
            else mold_put_lit(out, "make struct! [] []");
            break;
        // Any type not listed here writes a single '?'.
        default: mold_put_char(out, '?'); break;
    }
}

// Each entry call molds with a clean state. Normally that just clears stale
// entries; a call made while another mold is under way (the raise hook tracing
// a stack-overflow) gets its own state and hands the outer one back afterwards.
struct MoldSession {
    // Initialised before the constructor body runs: a depth above zero means another mold on this
    // state is already in progress.
    bool nested = vm.mold_depth > 0;
    // Restored by the destructor in every case, nested or not.
    bool exact_before = vm.mold_exact;
    int depth = 0, nobjects = 0;
    Frame* objects[kMoldMaxObjects];
    std::vector<const Series*> open;
    std::unordered_set<const Series*> open_deep;
    explicit MoldSession(bool exact) {
        vm.mold_exact = exact;
        // The outer mold's depth, frames, open stack and set are moved into this session. The
        // swaps leave vm holding this session's empty containers, so the inner mold starts from
        // nothing.
        if (nested) {
            depth = vm.mold_depth;
            nobjects = vm.mold_nobjects;
            memcpy(objects, vm.mold_objects, sizeof objects);
            open.swap(vm.mold_open);
            open_deep.swap(deep_open_set());
            vm.mold_depth = 0;
        }
        // Must run after the swaps, so that it clears the session's own state and not the saved
        // outer one.
        mold_reset();
    }
    ~MoldSession() {
        vm.mold_exact = exact_before;
        // Only a nested session has outer state to hand back.
        if (!nested) return;
        vm.mold_depth = depth;
        vm.mold_nobjects = nobjects;
        memcpy(vm.mold_objects, objects, sizeof objects);
        vm.mold_open.swap(open);
        deep_open_set().swap(open_deep);
    }
};

void mold_into(Series* out, const Value& v, bool mold, bool exact) {
    MoldSession session(exact);
    mold_value(out, v, mold);
}

Value mold_to_string(const Value& v, bool mold, bool exact) {
    // A text series with room for 32 bytes to start with; it grows as the mold writes.
    Series* s = ser_new(SK_TEXT, 32);
    mold_into(s, v, mold, exact);
    return val_series(T_STRING, s);
}

Value mold_only_string(const Value& v) {
    Value r = mold_to_string(v, true);
    Series* s = r.ser;
    // A molded block or paren starts with its opening bracket and ends with its closing one; a
    // line flag's newline comes before the bracket. Moving len-2 bytes one place left drops the
    // first byte, and shortening by 2 drops the last: "[a b]" becomes "a b".
    if ((v.type == T_BLOCK || v.type == T_PAREN) && s->len > 1) {
        memmove(ser_text(s), ser_text(s) + 1, (size_t)s->len - 2);
        ser_set_len(s, s->len - 2);
    }
    return r;
}

std::string mold_text(const Value& v, bool mold) {
    // Releases the temporary series on the way out, also when the mold raises an error; the text
    // is copied into the std::string before that.
    struct Owned {
        Series* s;
        ~Owned() { ser_release(s); }
    } tmp{ser_new(SK_TEXT, 32)};
    mold_into(tmp.s, v, mold);
    return std::string(ser_text(tmp.s), (size_t)tmp.s->len);
}
