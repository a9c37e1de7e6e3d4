// Runs the interpreter on a thread with a large stack so deep nesting is bounded by
// explicit limits, not by the size of the main thread's stack.
#include <malloc.h>
#include <pthread.h>
#include <cstdio>
#include <cstdlib>
#include "app.h"
#include <new>
#include "core/raise.h"
#include "eval/error.h"

#ifdef QUARN_SANITIZE
// The sanitizer build run by hand needs no options in the environment: values live until
// the process ends (nothing to report as leaks), and a size that cannot be allocated is the
// no-memory error rather than an abort. ASAN_OPTIONS and UBSAN_OPTIONS still override these.
extern "C" const char* __asan_default_options() { return "detect_leaks=0:allocator_may_return_null=1"; }
extern "C" const char* __ubsan_default_options() { return "print_stacktrace=1:halt_on_error=1"; }
#endif

namespace {
// The evaluator counts nested blocks and calls with their argument gathering (20,000 at
// most), and checks the stack address where a nesting is not counted. An optimised build
// uses under 1 KB of stack per counted level, so the count binds long before this stack
// ends, and a nesting the count does not see ends at the address check having touched at
// most this much memory. The sanitizer build uses about 4.5 KB per level and cannot unwind
// a stack above 64 MB, so there the address check binds first, at about 11,000 levels.
#ifdef QUARN_SANITIZE
constexpr size_t kStackBytes = size_t(60) << 20;
#else
constexpr size_t kStackBytes = size_t(128) << 20;
#endif
constexpr size_t kStackReserve = size_t(8) << 20;  // kept free for error reporting and unwinding

struct Args { int argc; char** argv; size_t stack; int code; };

void* interpreter_thread(void* p) {
    Args* args = static_cast<Args*>(p);
    stack_guard_init(args->stack - kStackReserve);
    try {
        app_startup();
        args->code = app_main(args->argc, args->argv);
    } catch (ScriptError&) {
        // An error with no trap active: report it and end with code 1.
        err_print_script_error();
        args->code = 1;
    } catch (std::bad_alloc&) {
        err_note_no_memory();
        err_print_script_error();
        args->code = 1;
    }
    return nullptr;
}
}  // namespace

int main(int argc, char** argv) {
    // One arena for the one thread that allocates: the main arena grows in large steps,
    // where a thread's own arena would grow page by page, a system call each.
    mallopt(M_ARENA_MAX, 1);
    Args args{argc, argv, kStackBytes, 0};
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, kStackBytes);
    pthread_t th;
    if (pthread_create(&th, &attr, interpreter_thread, &args) != 0) {
        args.stack = kStackReserve + (size_t(2) << 20);  // the main thread's 8 MB
        interpreter_thread(&args);
    } else {
        pthread_join(th, nullptr);
    }
    fflush(stdout);
    return args.code;
}
