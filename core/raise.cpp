/*
 * Sets vm.raised to an error's id, argument texts and optional category, runs the raise hook, then
 * throws ScriptError to unwind to a trap.
 */
#include "raise.h"


// The flag keeps a null text apart from an empty one, though both store "".
static void set_text(std::string& dst, bool& has, const char* src) {
    has = src != nullptr;
    dst = src ? src : "";
}

void raise_error(const char* id, const char* arg1, const char* arg2) {
    set_text(vm.raised.id, vm.raised.has_id, id);
    set_text(vm.raised.arg1, vm.raised.has1, arg1);
    set_text(vm.raised.arg2, vm.raised.has2, arg2);
    // Clears the category a previous typed raise left, so `try` does not report it for this error.
    vm.raised.has_type = false;
    if (vm.raise_hook) vm.raise_hook();
    throw ScriptError{};
}

void raise_typed_error(const char* type, const char* id, const char* arg1, const char* arg2, const char* arg3) {
    set_text(vm.raised.id, vm.raised.has_id, id);
    set_text(vm.raised.arg1, vm.raised.has1, arg1);
    set_text(vm.raised.arg2, vm.raised.has2, arg2);
    set_text(vm.raised.arg3, vm.raised.has3, arg3);
    set_text(vm.raised.type, vm.raised.has_type, type);
    if (vm.raise_hook) vm.raise_hook();
    throw ScriptError{};
}

void raise_stack_overflow() { raise_error("stack-overflow"); }
void raise_no_memory() { raise_error("no-memory"); }

void stack_guard_init(size_t usable) {
    // Counts down from this function's own frame; stack_check raises once a local's address falls
    // below the result.
    vm.stack_limit = static_cast<char*>(__builtin_frame_address(0)) - usable;
}
