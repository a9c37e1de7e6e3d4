/*
 * Turns the VM's raised-error record into error! values, and prints it for the top level and for
 * tracing. err_from_raised builds a collected ErrorRec from vm.raised in one of three ways: a
 * raised category keeps its texts as given, a known id takes its code, category and argument kinds
 * from kMap, and any other id becomes a user error. The raised argument texts are duplicated
 * first. own_args then marks the copies the record points at as owned and frees the rest. The
 * trace hook, installed from the environment at start-up, prints the cells around vm.trace_pos on
 * each raise.
 */
#include "error.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include "codec/mold.h"
#include "core/gc.h"
#include "core/series.h"
#include "eval.h"

// Returns a heap copy that the caller must free or hand to a record as owned, or null when the
// text is absent.
static const char* keep(const std::string& s, bool has) { return has ? strdup(s.c_str()) : nullptr; }

// One row per raised id with a fixed error shape; a zero kind drops that raised argument from the
// record.
struct ErrorMap {
    const char* raised;
    int code;
    const char* type;
    const char* id;  // null: the raised id
    uint8_t kinds[3];
    bool id_first;   // arg1 is the raised id text; arg2/arg3 the raised args
};

// Kinds: 0 none, 1 lit-word, 2 string, 3 block of datatypes, 4 word.
static const ErrorMap kMap[] = {
    {"divide-by-zero", 400, "math", "zero-divide", {0, 0, 0}, false},
    {"math-error", 400, "math", "math-error", {4, 0, 0}, false},
    {"not-defined", 300, "script", "no-value", {2, 2, 2}, true},
    {"cannot-use", 312, "script", "cannot-use", {4, 4, 0}, false},
    {"past-end", 315, "script", "past-end", {0, 0, 0}, false},
    {"invalid-arg", 305, "script", "invalid-arg", {4, 0, 0}, false},
    {"expect-arg", 303, "script", "expect-arg", {4, 4, 3}, false},
    {"no-arg", 302, "script", "no-arg", {2, 2, 2}, true},
    {"out-of-range", 300, "script", "out-of-range", {2, 2, 2}, true},
    {"no-field", 305, "script", "no-field", {2, 2, 2}, true},
    {"cannot-open", 500, "access", "cannot-open", {2, 0, 0}, false},
};

static Value error_value(ErrorRec* e) {
    Value v = val_none();
    v.type = T_ERROR;
    v.err = e;
    return v;
}

// A script-raised error keeps its category and id as given; the code is the category's.
static Value typed_error(const RaisedError& r, const char* const raised[3], ErrorRec* e) {
    static const struct { const char* type; int32_t code; } codes[] = {
        {"throw", 0}, {"note", 100}, {"syntax", 200}, {"script", 300}, {"math", 400},
        {"access", 500}, {"user", 800}, {"internal", 900}};
    // A category not listed in the table keeps 800; for example, a raised type "math" gives 400.
    e->code = 800;
    for (auto& c : codes)
        if (r.type == c.type) e->code = c.code;
    e->type = keep(r.type, true);
    e->id = keep(r.id, r.has_id);
    // Type and id are both marked owned even when id is null, and all three argument texts pass to
    // the record.
    e->owned = ERR_OWN_TYPE | ERR_OWN_ID;
    for (int i = 0; i < 3; i++) {
        e->args[i] = raised[i];
        e->kinds[i] = 2;
        e->owned |= ERR_OWN_ARG0 << i;
    }
    return error_value(e);
}

// The raised texts a record leaves out are freed; those it holds are its own.
static void own_args(ErrorRec* e, const char* const raised[3]) {
    for (int i = 0; i < 3; i++) {
        bool held = false;
        // A raised text held by several slots marks each of those slots owned; freeing a null text
        // does nothing.
        for (int j = 0; j < 3; j++)
            if (raised[i] && e->args[j] == raised[i]) {
                held = true;
                e->owned |= ERR_OWN_ARG0 << j;
            }
        if (!held) free(const_cast<char*>(raised[i]));
    }
}

Value err_from_raised(Series* near) {
    const RaisedError& r = vm.raised;
    ErrorRec* e = static_cast<ErrorRec*>(gc_alloc(GK_ERROR));
    e->near = near;
    const char* raised[3] = {keep(r.arg1, r.has1), keep(r.arg2, r.has2), keep(r.arg3, r.has3)};
    if (r.has_type) return typed_error(r, raised, e);
    const ErrorMap* m = nullptr;
    for (const ErrorMap& row : kMap)
        if (r.has_id && r.id == row.raised) m = &row;
    // Without an id the record is a plain user error: slot 0 stays empty and the first two raised
    // texts follow, so own_args frees the third.
    if (!r.has_id) {
        *e = {800, "user", "error", {nullptr, raised[0], raised[1]}, {0, 2, 2}, 0, near};
    } else if (!m) {
        const char* id = keep(r.id, true);  // arg1 shows the same text: the id owns it
        *e = {800, "user", id, {id, raised[0], raised[1]}, {2, 2, 2}, ERR_OWN_ID, near};
    } else {
        e->code = m->code;
        e->type = m->type;
        e->id = m->id;
        for (int i = 0; i < 3; i++) e->kinds[i] = m->kinds[i];
        // The raised id text fills slot 0 and the raised texts shift right by one, so the third
        // raised text is freed by own_args.
        if (m->id_first) {
            e->args[0] = keep(r.id, true);
            e->owned = ERR_OWN_ARG0;
            e->args[1] = raised[0];
            e->args[2] = raised[1];
        } else {
            // Only slots with a nonzero kind keep their raised text: for math-error, kinds {4,0,0}
            // keep the first text and the other two are freed.
            for (int i = 0; i < 3; i++) e->args[i] = m->kinds[i] ? raised[i] : nullptr;
        }
    }
    own_args(e, raised);
    return error_value(e);
}

static const char* text_or_empty(const std::string& s, bool has) { return has ? s.c_str() : ""; }

void err_print_script_error() {
    // Flushing stdout first keeps earlier script output ahead of the error line when both go to
    // one terminal.
    fflush(stdout);
    const RaisedError& r = vm.raised;
    fprintf(stderr, "** Script error: %s %s %s\n", text_or_empty(r.id, r.has_id), text_or_empty(r.arg1, r.has1),
            text_or_empty(r.arg2, r.has2));
}

// Q2_TRACE: show the values around the trace position on every raise.
static void trace_hook() {
    static bool busy = false;  // molding the trace can itself raise (deep nesting)
    if (busy || !vm.trace_blk || vm.trace_blk->len < 1) return;
    busy = true;
    // Clears busy on every exit, exceptions included, so later raises are traced again.
    struct Done { ~Done() { busy = false; } } done;
    const RaisedError& r = vm.raised;
    fflush(stdout);
    fprintf(stderr, "** error '%s %s %s' near:", text_or_empty(r.id, r.has_id), text_or_empty(r.arg1, r.has1),
            text_or_empty(r.arg2, r.has2));
    // The window runs from six cells before the position to five after, clipped to the block:
    // trace_pos 2 in a block of 20 shows cells 0 to 7.
    int32_t from = vm.trace_pos - 6 > 0 ? vm.trace_pos - 6 : 0;
    for (int32_t i = from; i <= vm.trace_pos + 5 && i < vm.trace_blk->len; i++) {
        std::string t;
        try {
            t = mold_text(*ser_at(vm.trace_blk, i), true);
        } catch (...) {
            t = "?";
        }
        fprintf(stderr, " %s", t.c_str());
    }
    fputc('\n', stderr);
}

void err_init_trace() {
    if (getenv("Q2_TRACE")) vm.raise_hook = trace_hook;
}

// Records an allocation failure as a raised error so traps treat it like any other.
void err_note_no_memory() {
    // Resetting the whole record drops the type and arguments of an earlier raise, so
    // err_from_raised builds a user error with id no-memory and no argument texts.
    vm.raised = RaisedError{};
    vm.raised.id = "no-memory";
    vm.raised.has_id = true;
}
