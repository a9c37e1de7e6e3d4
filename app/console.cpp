// Running scripts, --do code and the interactive console under the top-level trap.
#include <signal.h>
#include <unistd.h>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>
#include <histedit.h>
#include "app.h"
#include "codec/mold.h"
#include "codec/scan.h"
#include "core/frame.h"
#include "core/series.h"
#include "core/symbol.h"
#include "eval/error.h"
#include "eval/eval.h"

// Restores the world a top-level evaluation may have left half-changed.
static void reset_top_level() {
    vm.current = vm.root;
    vm.unwind = 0;
}

// Runs body; an error, running out of memory or an interrupt is shown. Either way the
// top level is restored afterwards. False when body did not complete.
template <class Body> static bool run_trapped(Body body) {
    bool done = false;
    try {
        body();
        done = true;
    } catch (ScriptError&) {
        err_print_script_error();
    } catch (std::bad_alloc&) {
        err_note_no_memory();
        err_print_script_error();
    } catch (Interrupted&) {
        fflush(stdout);
        fputs("** Script error: interrupted  \n", stderr);
    }
    reset_top_level();
    return done;
}

static bool top_level(const Value& block, Value* result) {
    *result = val_none();
    bool done = run_trapped([&] { *result = ev_block(block.ser, vm.root); });
    if (!done) val_clear(result);  // the assignment may have been partly done in place
    return done;
}

Value app_top_level(const Value& block) {
    Value result;
    top_level(block, &result);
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

Frame* app_system_object(const char* name) {
    Value* sys = frm_find(vm.root, "system");
    if (!sys || sys->type != T_OBJECT) return nullptr;
    Value* v = frm_find(sys->obj, name);
    return v && v->type == T_OBJECT ? v->obj : nullptr;
}

// system/script/header and title from a script's header block.
static void apply_header(const Value& header) {
    Frame* f = app_system_object("script");
    if (!f) return;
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

// Standard input to its end; a read error ends it as the end of input does.
static std::string read_standard_input() {
    std::string data;
    char buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, stdin)) > 0) data.append(buf, n);
    return data;
}

bool app_run_script(const char* path) {
    Value header;
    Value blk = strcmp(path, "-") == 0 ? load_script(read_standard_input(), &header) : load_file(path, &header);
    if (header.type == T_BLOCK) apply_header(header);
    Value result;
    return top_level(blk, &result);
}

bool app_run_do(const char* code) {
    Value result;
    return top_level(load_text(code, strlen(code)), &result);
}

// Loading the line and showing its result are under the trap too: Ctrl-C may stop the
// molding of a huge result.
static void eval_line(const char* line, size_t len) {
    Value blk = val_none();
    if (!run_trapped([&] { blk = load_text(line, len); })) return;
    Value r = app_top_level(blk);
    if (r.type == T_NONE || r.type == T_UNSET) return;
    run_trapped([&] {
        std::string text = mold_text(r, true);
        fputs("== ", stdout);
        fwrite(text.data(), 1, text.size(), stdout);
        fputc('\n', stdout);
    });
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

// ---- the line editor --------------------------------------------------------------------
// On a terminal: line editing, completion and a history file in the user's home. While a
// line is edited, Ctrl-C is an editing key (signals off in the editor's tty mode) that drops
// the line; only Ctrl-D on an empty line is the end of input.

struct Editor {
    EditLine* el = nullptr;
    History* hist = nullptr;
    std::string history_path;
    std::string prompt;
    bool dropped = false;  // Ctrl-C ended the last read
};
static Editor& editor() {
    if (!vm.editor) vm.editor = new Editor;
    return *vm.editor;
}

static unsigned char drop_line(EditLine*, int) {
    editor().dropped = true;
    return CC_NEWLINE;
}

static const char* prompt_text(EditLine*) { return editor().prompt.c_str(); }

// The editor decodes keys by the character-type locale and drops every byte above 127
// without a multibyte one. Only LC_CTYPE changes: the numeric locale stays "C", so
// decimals are still read and written with a point.
static void use_utf8_ctype() {
    const char* got = setlocale(LC_CTYPE, "");
    if (!got || strcmp(got, "C") == 0 || strcmp(got, "POSIX") == 0) setlocale(LC_CTYPE, "C.UTF-8");
}

// ---- completion ---------------------------------------------------------------------------
// Tab completes a word of the root context, or after "system/" (or any path of objects
// from the root) a field of that object.

static bool in_word(char c) {
    return !isspace((unsigned char)c) && !strchr("[](){}\";", c);
}

static void names_with_prefix(const Frame* f, const std::string& prefix, std::vector<std::string>* out) {
    for (int i = 0; i < f->count; i++) {
        if (f->values[i].type == T_UNSET) continue;
        const Symbol* s = f->names[i];
        if ((size_t)s->len >= prefix.size() && memcmp(s->text, prefix.data(), prefix.size()) == 0)
            out->emplace_back(s->text, (size_t)s->len);
    }
}

// The object that the path before the last "/" names, or null.
static Frame* path_object(const std::string& path) {
    Frame* f = vm.root;
    for (size_t from = 0;;) {
        size_t slash = path.find('/', from);
        Value* v = frm_find(f, sym_intern(path.substr(from, slash - from).c_str()));
        if (!v || v->type != T_OBJECT) return nullptr;
        f = v->obj;
        if (slash == std::string::npos) return f;
        from = slash + 1;
    }
}

static void list_candidates(const std::vector<std::string>& names) {
    size_t width = 0;
    for (const std::string& n : names) width = std::max(width, n.size());
    size_t per_line = std::max<size_t>(1, 78 / (width + 2)), col = 0;
    fputc('\n', stdout);
    for (const std::string& n : names) {
        fprintf(stdout, "%-*s", (int)(width + 2), n.c_str());
        if (++col == per_line) {
            fputc('\n', stdout);
            col = 0;
        }
    }
    if (col) fputc('\n', stdout);
    fflush(stdout);
}

static unsigned char complete_word(EditLine* el, int) {
    const LineInfo* li = el_line(el);
    const char* start = li->cursor;
    while (start > li->buffer && in_word(start[-1])) start--;
    while (start < li->cursor && (*start == ':' || *start == '\'')) start++;
    std::string word(start, li->cursor);
    size_t slash = word.rfind('/');
    Frame* f = slash == std::string::npos ? vm.root : path_object(word.substr(0, slash));
    std::string prefix = slash == std::string::npos ? word : word.substr(slash + 1);
    std::vector<std::string> names;
    if (f) names_with_prefix(f, prefix, &names);
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    if (names.empty()) return CC_ERROR;
    size_t common = names[0].size();
    for (const std::string& n : names) {
        size_t i = 0;
        while (i < common && i < n.size() && n[i] == names[0][i]) i++;
        common = i;
    }
    if (common > prefix.size()) {
        std::string rest = names[0].substr(prefix.size(), common - prefix.size());
        if (names.size() == 1) rest += ' ';
        el_insertstr(el, rest.c_str());
        return CC_REFRESH;
    }
    if (names.size() == 1) return CC_REFRESH;
    list_candidates(names);
    return CC_REDISPLAY;
}

static void editor_open() {
    if (editor().el) return;
    use_utf8_ctype();
    EditLine* el = el_init("quarn-view", stdin, stdout, stderr);
    History* hist = history_init();
    HistEvent ev;
    history(hist, &ev, H_SETSIZE, 1000);
    if (const char* home = getenv("HOME")) editor().history_path = std::string(home) + "/.quarn_history";
    if (!editor().history_path.empty()) history(hist, &ev, H_LOAD, editor().history_path.c_str());
    el_set(el, EL_EDITOR, "emacs");
    el_set(el, EL_PROMPT, prompt_text);
    el_set(el, EL_HIST, history, hist);
    el_set(el, EL_SETTY, "-d", "-isig", nullptr);
    el_set(el, EL_ADDFN, "drop-line", "drop the line being edited", drop_line);
    el_set(el, EL_BIND, "^C", "drop-line", nullptr);
    el_set(el, EL_ADDFN, "complete-word", "complete a word or a field of system", complete_word);
    el_set(el, EL_BIND, "^I", "complete-word", nullptr);
    editor().el = el;
    editor().hist = hist;
}

static void editor_close() {
    if (!editor().el) return;
    history_end(editor().hist);
    el_end(editor().el);
    editor().el = nullptr;
    editor().hist = nullptr;
}

enum class LineRead { Line, Dropped, End };

// remember: the line goes into the history (console lines; not what scripts ask for, which
// may be a password).
static LineRead read_edited(const char* prompt, std::string* line, bool remember) {
    editor_open();
    editor().prompt = prompt;
    fflush(stdout);
    int n = 0;
    editor().dropped = false;
    const char* text = el_gets(editor().el, &n);
    if (editor().dropped) {
        fputc('\n', stdout);
        return LineRead::Dropped;
    }
    if (!text) {
        // A signal sent while the editor waits (not typed: typed Ctrl-C is a key) drops the line.
        if (n < 0 && errno == EINTR && vm.interrupt_pending) return LineRead::Dropped;
        return LineRead::End;
    }
    if (remember && n > 0 && text[0] != '\n') {
        HistEvent ev;
        history(editor().hist, &ev, H_ENTER, text);
        if (!editor().history_path.empty()) history(editor().hist, &ev, H_SAVE, editor().history_path.c_str());
    }
    line->assign(text, n > 0 ? (size_t)n : 0);
    if (!line->empty() && line->back() == '\n') line->pop_back();
    return LineRead::Line;
}

bool console_read_line(const char* prompt, std::string* line) {
    if (!isatty(STDIN_FILENO)) {
        fputs(prompt, stdout);
        fflush(stdout);
        line->clear();
        int c;
        while ((c = getchar()) != EOF && c != '\n') *line += (char)c;
        return c != EOF || !line->empty();
    }
    switch (read_edited(prompt, line, false)) {
    case LineRead::Line: return true;
    case LineRead::End: return false;
    case LineRead::Dropped: break;
    }
    vm.interrupt_pending = 0;
    throw Interrupted{};  // Ctrl-C while a script waits for a line stops the script
}

static void console_terminal() {
    std::string line;
    for (;;) {
        LineRead r = read_edited(">> ", &line, true);
        if (r == LineRead::End) break;
        vm.interrupt_pending = 0;
        if (r == LineRead::Dropped || line.empty()) continue;
        eval_line(line.data(), line.size());
    }
    fputc('\n', stdout);
    editor_close();
}

void app_console() {
    catch_interrupts();
    if (isatty(STDIN_FILENO)) console_terminal();
    else console_plain();
}
