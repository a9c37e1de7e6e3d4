// system/read-line: one line of standard input for input, ask and confirm.
// On a terminal the line editor reads it (the prompt is already printed); otherwise the
// plain stream, which the console's own reads share.
#include <editline/readline.h>
#include <termios.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <string>
#include "app.h"
#include "codec/scan.h"
#include "core/frame.h"
#include "eval/func.h"

// Reads up to the line break, which is dropped; false at the end of input with nothing read.
static bool read_plain_line(std::string& line) {
    line.clear();
    int c;
    while ((c = fgetc(stdin)) != EOF && c != '\n') line += (char)c;
    if (c == EOF && line.empty()) return false;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
}

// /hide: the terminal stops echoing while the line is typed.
static bool read_hidden_line(std::string& line) {
    termios saved;
    bool tty = tcgetattr(STDIN_FILENO, &saved) == 0;
    if (tty) {
        termios quiet = saved;
        quiet.c_lflag &= ~(tcflag_t)ECHO;
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    bool got = read_plain_line(line);
    if (tty) {
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
        fputc('\n', stdout);
    }
    return got;
}

static bool read_edited_line(std::string& line) {
    char* text = readline("");
    if (!text) return false;
    line = text;
    free(text);
    return true;
}

static void n_read_line(Value* out, Value* args, int) {
    fflush(stdout);
    std::string line;
    bool hide = truthy(args[0]);
    bool got = hide ? read_hidden_line(line)
                    : isatty(STDIN_FILENO) && isatty(STDOUT_FILENO) ? read_edited_line(line)
                                                                   : read_plain_line(line);
    *out = got ? val_string_n(T_STRING, line.data(), line.size()) : val_none();
}

// Not a registry row: a native value made here and kept in the system object.
void app_install_read_line(Frame* system) {
    Value fn = fn_make_native_spec(load_cstring("/hide"));
    fn.fn->native_fn = n_read_line;
    fn.fn->name = sym_intern("read-line");
    frm_set(system, sym_intern("read-line"), fn);
}
