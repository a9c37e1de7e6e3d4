// Processes and the environment: launch, run, get-env, set-env, list-env; the lib_process
// table. Programs are started with an argument vector, never through a shell, so no text a
// script passes can start a command of its own.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <climits>
#include <cstdlib>
#include <string>
#include <vector>
#include "core/state.h"
#include "codec/mold.h"
#include "core/series.h"
#include "eval/func.h"
#include "files.h"
#include "natives/registry.h"

extern char** environ;

namespace {

constexpr size_t kMaxArgument = 2040;  // longer texts are refused, not cut

// Children are not waited for; those that have ended are collected at the next start.

void collect_ended_children() {
    for (size_t i = 0; i < vm.child_pids.size();) {
        if (waitpid(vm.child_pids[i], nullptr, WNOHANG) != 0) {
            vm.child_pids[i] = vm.child_pids.back();
            vm.child_pids.pop_back();
        } else {
            i++;
        }
    }
}

bool has_nul(const std::string& s) { return s.find('\0') != std::string::npos; }

// Starts program (looked up in PATH when search) with argv, argv[0] included.
bool spawn(const char* program, const std::vector<std::string>& argv, bool search) {
    if (vm.host_sandbox) return false;
    collect_ended_children();
    std::vector<char*> args;
    for (const std::string& s : argv) args.push_back(const_cast<char*>(s.c_str()));
    args.push_back(nullptr);
    pid_t pid;
    int rc = search ? posix_spawnp(&pid, program, nullptr, nullptr, args.data(), environ)
                    : posix_spawn(&pid, program, nullptr, nullptr, args.data(), environ);
    if (rc != 0) return false;
    vm.child_pids.push_back(pid);
    return true;
}

// The text a value gives a command: text values from their index, other values formed.
std::string formed(const Value& v) {
    if (is_text_type(v.type)) return std::string(val_text(v), (size_t)val_len(v));
    Value s = mold_to_string(v, false);
    std::string text(ser_text(s.ser), (size_t)s.ser->len);
    ser_release(s.ser);
    return text;
}

// The document or URL opened by the desktop's handler for it; nothing where there is none.
void open_document(const std::string& text) { spawn("xdg-open", {"xdg-open", text}, true); }

// The running program's path, shown to the new process as its name; the program itself is
// started through /proc/self/exe, which still names it when the file has been replaced.
std::string own_program_name() {
    char buf[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    return n > 0 ? std::string(buf, (size_t)n) : std::string("quarn-view");
}

// The interpreter started anew on a script: -s and the argument as one argument, or with
// /as-is the argument's blank-separated words as arguments of their own.
NATIVE(n_launch) {
    *out = val_none();
    std::string arg = a[0].type == T_NONE ? std::string() : formed(a[0]);
    if (arg.size() > kMaxArgument || has_nul(arg)) return;
    std::string program = own_program_name();
    std::vector<std::string> argv{program};
    if (fn_ref_used(a, "install")) argv.push_back("-i");
    else if (fn_ref_used(a, "uninstall")) argv.push_back("-u");
    if (!arg.empty()) {
        argv.push_back("-s");
        if (fn_ref_used(a, "as-is")) {
            size_t i = 0;
            while (i < arg.size()) {
                size_t j = arg.find_first_of(" \t\r\n", i);
                if (j == std::string::npos) j = arg.size();
                if (j > i) argv.push_back(arg.substr(i, j - i));
                i = j + 1;
            }
        } else {
            argv.push_back(arg);
        }
    }
    if (!spawn("/proc/self/exe", argv, false)) open_document(arg.empty() ? program : arg);
    if (fn_ref_used(a, "quit")) {
        fflush(stdout);
        exit(0);
    }
}

NATIVE(n_run) {
    *out = val_none();
    if (a[0].type == T_NONE) return;
    std::string text = formed(a[0]);
    if (text.empty() || has_nul(text) || text.size() > (is_text_type(a[0].type) ? kMaxArgument : 2047)) return;
    open_document(text);
}

NATIVE(n_get_env) {
    std::string name = formed(a[0]);
    const char* v = has_nul(name) ? nullptr : getenv(name.c_str());
    *out = v ? val_string(v) : val_none();
}

NATIVE(n_set_env) {
    *out = val_none();
    if (vm.host_sandbox) return;
    std::string name = formed(a[0]), value = formed(a[1]);
    if (has_nul(name) || has_nul(value)) return;              // it would set another name or value
    setenv(name.c_str(), value.c_str(), 1);  // a name the system refuses ("=" in it) is ignored
}

// Names and values, in pairs, in the order of the process environment.
NATIVE(n_list_env) {
    Value blk = val_block();
    for (char** e = environ; e && *e; e++) {
        std::string entry = *e;
        size_t eq = entry.find('=');
        if (eq == std::string::npos) continue;
        ser_append_value(blk.ser, val_string_n(T_STRING, entry.data(), eq));
        ser_append_value(blk.ser, val_string_n(T_STRING, entry.data() + eq + 1, entry.size() - eq - 1));
    }
    *out = blk;
}

}  // namespace

extern const NativeImpl lib_process[] = {
    {"launch", n_launch},   {"run", n_run},           {"get-env", n_get_env},
    {"set-env", n_set_env}, {"list-env", n_list_env}, {nullptr, nullptr}};
