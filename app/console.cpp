// Running scripts, --do code and the interactive console under the top-level trap.
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <editline/readline.h>
#include "app.h"
#include "codec/mold.h"
#include "codec/scan.h"
#include "core/frame.h"
#include "core/series.h"
#include "eval/error.h"
#include "eval/eval.h"

// Restores the world a top-level evaluation may have left half-changed.
static void reset_top_level() {
    g_current = g_root;
    g_unwind = 0;
    g_npending = 0;
}

Value app_top_level(const Value& block) {
    Value result = val_none();
    try {
        result = ev_block(block.ser, g_root);
    } catch (ScriptError&) {
        err_print_script_error();
        val_clear(&result);  // the assignment may have been partly done in place
    } catch (std::bad_alloc&) {
        err_note_no_memory();
        err_print_script_error();
        val_clear(&result);
    }
    reset_top_level();
    return result;
}

void app_run_module(const Value& block, const char* title) {
    if (block.type != T_BLOCK) return;
    try {
        ev_block(block.ser, g_root);
    } catch (ScriptError&) {
        const RaisedError& r = g_raised;
        fflush(stdout);
        fprintf(stderr, "** module %s stopped: %s %s %s\n", title, r.id.c_str(), r.arg1.c_str(), r.arg2.c_str());
    } catch (std::bad_alloc&) {
        fprintf(stderr, "** module %s stopped: no-memory  \n", title);
    }
    reset_top_level();
}

// system/script/header and title from a script's header block.
static void apply_header(const Value& header) {
    Value* sys = frm_find(g_root, "system");
    if (!sys || sys->type != T_OBJECT) return;
    Value* script = frm_find(sys->obj, "script");
    if (!script || script->type != T_OBJECT) return;
    Frame* f = script->obj;
    frm_set(f, sym_intern("header"), header);
    Value title = val_string("Untitled");
    Series* h = header.ser;
    for (int32_t i = 0; i + 1 < h->len; i++) {
        const Value* w = ser_at(h, i);
        const Value* v = ser_at(h, i + 1);
        if (w->type == T_SET_WORD && sym_is(w->word.sym, "title") &&
            (v->type == T_FILE || v->type == T_URL || v->type == T_STRING))
            title = *v;
    }
    frm_set(f, sym_intern("title"), title);
}

void app_run_script(const char* path) {
    Value header;
    Value blk = load_file(path, &header);
    if (header.type == T_BLOCK) apply_header(header);
    app_top_level(blk);
}

void app_run_do(const char* code) { app_top_level(load_text(code, strlen(code))); }

static void eval_line(const char* line, size_t len) {
    Value blk = load_text(line, len);
    Value r = app_top_level(blk);
    if (r.type != T_NONE && r.type != T_UNSET) {
        std::string text = mold_text(r, true);
        fputs("== ", stdout);
        fwrite(text.data(), 1, text.size(), stdout);
        fputc('\n', stdout);
    }
}

// Plain reads: the prompt, then one line of at most 8191 characters.
static void console_plain() {
    char line[8192];
    for (;;) {
        fputs(">> ", stdout);
        fflush(stdout);
        if (!fgets(line, sizeof line, stdin)) return;
        if (line[0] == '\n' || line[0] == 0) continue;
        eval_line(line, strlen(line));
        fflush(stdout);
    }
}

// On a terminal: line editing and a history file in the user's home.
static void console_terminal() {
    std::string history;
    if (const char* home = getenv("HOME")) history = std::string(home) + "/.quarn_history";
    using_history();
    if (!history.empty()) read_history(history.c_str());
    for (;;) {
        fflush(stdout);
        char* line = readline(">> ");
        if (!line) break;
        if (*line) {
            add_history(line);
            if (!history.empty()) append_history(1, history.c_str());
            eval_line(line, strlen(line));
        }
        free(line);
    }
    fputc('\n', stdout);
}

void app_console() {
    if (isatty(STDIN_FILENO)) console_terminal();
    else console_plain();
}
