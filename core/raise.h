// Raising errors: the raised-error record and the exceptions that unwind to traps.
#pragma once
#include <cstddef>
#include <string>
#include "core/state.h"


// Thrown by raise; the record itself lives in vm.raised.
struct ScriptError {};
// Thrown when the user interrupts an evaluation; only the top level stops it.
struct Interrupted {};
// Natives that can run long (molding, sorting, parsing) call this between steps, so that
// Ctrl-C stops them as it stops the evaluator.
inline void poll_interrupt() {
    if (vm.interrupt_pending) {
        vm.interrupt_pending = 0;
        throw Interrupted{};
    }
}

// Raise an error with an id and up to two argument texts (nullptr: absent).
[[noreturn]] void raise_error(const char* id, const char* arg1 = nullptr, const char* arg2 = nullptr);
// Raise an error of a category a script names (cause-error): `try` keeps the category.
[[noreturn]] void raise_typed_error(const char* type, const char* id, const char* arg1, const char* arg2,
                                    const char* arg3);

// Stack depth guard for every recursive routine.
[[noreturn]] void raise_stack_overflow();
// Allow `usable` bytes of stack below the caller's frame before stack_check raises.
void stack_guard_init(size_t usable);
inline void stack_check() {
    char here;
    if (&here < vm.stack_limit) raise_stack_overflow();
}
[[noreturn]] void raise_no_memory();

// How deeply blocks may nest in data that is scanned or molded: a fixed limit, so the
// same text gives the same answer whatever the stack size of the build.
constexpr int kMaxNesting = 10000;
struct NestGuard {
    int& depth;
    explicit NestGuard(int& d) : depth(d) {
        if (++depth > kMaxNesting) {
            --depth;
            raise_stack_overflow();
        }
        stack_check();
    }
    ~NestGuard() { --depth; }
};
