// The fuzz targets' interpreter: started once, with the natives that reach files,
// processes, the network or libraries switched off, and a time limit per input.
#pragma once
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
#include "core/raise.h"
#include "eval/func.h"
#include "natives/registry.h"


inline void fuzz_denied(Value*, Value*, int) { raise_error("access-denied"); }

inline void fuzz_on_alarm(int) { vm.interrupt_pending = 1; }

inline void fuzz_sandbox_init() {
    static const char* const denied[] = {
        "read", "write", "delete", "rename", "make-dir", "launch", "run", "save", "open", "close",
        "wait", "free", "set-env", "quit", "halt", "do-events", "show", "request-file", "alert",
        "local-request-file", "browse", "call", "list-env", "init-view-system", "unview"};
    stack_guard_init(size_t(6) << 20);
    setenv("Q2_LOOP_LIMIT", "200", 1);
    setenv("Q2_SKIP_VIEW", "1", 1);
    vm.host_sandbox = true;
    if (!freopen("/dev/null", "w", stdout)) abort();
    app_startup();
    for (const char* name : denied)
        for (int i = 0; i < g_native_row_count; i++)
            if (strcmp(g_native_rows[i].name, name) == 0) vm.native_fns[i] = fuzz_denied;
    // Native values made during start-up keep their routine: point them at the table again.
    for (int i = 0; i < vm.root->count; i++) {
        Value& v = vm.root->values[i];
        if (v.type == T_NATIVE && v.fn->native_index >= 0) v.fn->native_fn = vm.native_fns[v.fn->native_index];
    }
    signal(SIGALRM, fuzz_on_alarm);
}

// Loads and evaluates text under the top-level trap; a slow evaluation is interrupted
// after `micros`.
inline void fuzz_run_text(const char* text, size_t size, long micros) {
    struct itimerval t = {{0, 0}, {0, micros}};
    setitimer(ITIMER_REAL, &t, nullptr);
    try {
        Value blk = load_text(text, size);
        app_top_level(blk);
    } catch (ScriptError&) {
    }
    struct itimerval off = {{0, 0}, {0, 0}};
    setitimer(ITIMER_REAL, &off, nullptr);
    vm.interrupt_pending = 0;
}
