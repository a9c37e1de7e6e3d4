// Running scripts, --do code and the interactive console under the top-level trap.
#include <signal.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <histedit.h>
#include "app.h"
#include "codec/mold.h"
#include "codec/scan.h"
#include "core/frame.h"
#include "core/series.h"
#include "eval/error.h"
#include "eval/eval.h"

// Restores the world a top-level evaluation may have left half-changed.
static void reset_top_level() {
    vm.current = vm.root;
    vm.unwind = 0;
}

Value app_top_level(const Value& block) {
    Value result = val_none();
    try {
        result = ev_block(block.ser, vm.root);
    } catch (ScriptError&) {
        err_print_script_error();
        val_clear(&result);  // the assignment may have been partly done in place
    } catch (std::bad_alloc&) {
        err_note_no_memory();
        err_print_script_error();
        val_clear(&result);
    } catch (Interrupted&) {
        fflush(stdout);
        fputs("** Script error: interrupted  \n", stderr);
        val_clear(&result);
    }
    reset_top_level();
    return result;
}

void app_run_module(const Value& block, const char* title) {
    if (block.type != T_BLOCK) return;
    try {
        ev_block(block.ser, vm.root);
    } catch (ScriptError&) {
        const RaisedError& r = vm.raised;
        fflush(stdout);
        fprintf(stderr, "** module %s stopped: %s %s %s\n", title, r.id.c_str(), r.arg1.c_str(), r.arg2.c_str());
    } catch (std::bad_alloc&) {
        fprintf(stderr, "** module %s stopped: no-memory  \n", title);
    }
    reset_top_level();
}

// system/script/header and title from a script's header block.
static void apply_header(const Value& header) {
    Value* sys = frm_find(vm.root, "system");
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

// Ctrl-C in the console stops the running evaluation (the evaluator polls the flag);
// scripts and --do code keep the default action and end.
static void on_interrupt(int) { vm.interrupt_pending = 1; }

static void catch_interrupts() {
    struct sigaction sa;
    memset(&sa, 0, sizeof sa);
    sa.sa_handler = on_interrupt;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
}

// Plain reads: the prompt, then one line of at most 8191 characters.
static void console_plain() {
    char line[8192];
    for (;;) {
        fputs(">> ", stdout);
        fflush(stdout);
        if (!fgets(line, sizeof line, stdin)) {
            if (vm.interrupt_pending && !feof(stdin)) {  // Ctrl-C at the prompt: a fresh line
                vm.interrupt_pending = 0;
                clearerr(stdin);
                fputc('\n', stdout);
                continue;
            }
            return;
        }
        vm.interrupt_pending = 0;
        if (line[0] == '\n' || line[0] == 0) continue;
        eval_line(line, strlen(line));
        fflush(stdout);
    }
}

// On a terminal: line editing and a history file in the user's home. While a line is
// edited, Ctrl-C is an editing key (signals off in the editor's tty mode) that drops the line.

static unsigned char drop_line(EditLine*, int) {
    vm.line_dropped = true;
    return CC_NEWLINE;
}

static const char* prompt_text(EditLine*) { return ">> "; }

static void console_terminal() {
    EditLine* el = el_init("quarn-view", stdin, stdout, stderr);
    History* hist = history_init();
    HistEvent ev;
    history(hist, &ev, H_SETSIZE, 1000);
    std::string path;
    if (const char* home = getenv("HOME")) path = std::string(home) + "/.quarn_history";
    if (!path.empty()) history(hist, &ev, H_LOAD, path.c_str());
    el_set(el, EL_EDITOR, "emacs");
    el_set(el, EL_PROMPT, prompt_text);
    el_set(el, EL_HIST, history, hist);
    el_set(el, EL_SETTY, "-d", "-isig", nullptr);
    el_set(el, EL_ADDFN, "drop-line", "drop the line being edited", drop_line);
    el_set(el, EL_BIND, "^C", "drop-line", nullptr);
    for (;;) {
        fflush(stdout);
        int n = 0;
        vm.line_dropped = false;
        const char* line = el_gets(el, &n);
        if (!line || n <= 0) break;
        if (vm.line_dropped) {
            fputc('\n', stdout);
            continue;
        }
        vm.interrupt_pending = 0;
        if (line[0] == '\n') continue;
        history(hist, &ev, H_ENTER, line);
        if (!path.empty()) history(hist, &ev, H_SAVE, path.c_str());
        eval_line(line, (size_t)n);
    }
    fputc('\n', stdout);
    history_end(hist);
    el_end(el);
}

void app_console() {
    catch_interrupts();
    if (isatty(STDIN_FILENO)) console_terminal();
    else console_plain();
}
