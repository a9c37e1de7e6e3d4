// Fuzz target: evaluate any loaded text with the interpreter's limits, with the natives
// that reach files, processes, the network or libraries switched off.
#include <sys/time.h>
#include <unistd.h>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include "app/app.h"
#include "codec/scan.h"
#include "core/frame.h"
#include "eval/func.h"
#include "core/raise.h"
#include "natives/registry.h"

static void n_denied(Value*, Value*, int) { raise_error("access-denied"); }

static const char* const kDenied[] = {
    "read", "write", "delete", "rename", "make-dir", "launch", "run", "save", "open", "close",
    "wait", "free", "set-env", "quit", "halt", "do-events", "show", "request-file", "alert",
    "local-request-file", "browse", "call", "list-env", "init-view-system", "unview"};

static void on_alarm(int) { vm.interrupt_pending = 1; }

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    stack_guard_init(size_t(6) << 20);
    setenv("Q2_LOOP_LIMIT", "200", 1);
    setenv("Q2_SKIP_VIEW", "1", 1);
    vm.host_sandbox = true;
    freopen("/dev/null", "w", stdout);
    app_startup();
    for (const char* name : kDenied)
        for (int i = 0; i < g_native_row_count; i++)
            if (strcmp(g_native_rows[i].name, name) == 0) vm.native_fns[i] = n_denied;
    // Native values made during start-up keep their routine: point them at the table again.
    for (int i = 0; i < vm.root->count; i++) {
        Value& v = vm.root->values[i];
        if (v.type == T_NATIVE && v.fn->native_index >= 0) v.fn->native_fn = vm.native_fns[v.fn->native_index];
    }
    signal(SIGALRM, on_alarm);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096) return 0;
    struct itimerval t = {{0, 0}, {0, 200000}};  // a slow input is interrupted
    setitimer(ITIMER_REAL, &t, nullptr);
    try {
        Value blk = load_text(reinterpret_cast<const char*>(data), size);
        app_top_level(blk);
    } catch (ScriptError&) {
    }
    struct itimerval off = {{0, 0}, {0, 0}};
    setitimer(ITIMER_REAL, &off, nullptr);
    vm.interrupt_pending = 0;
    return 0;
}
