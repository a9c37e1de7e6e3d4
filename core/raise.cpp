#include "raise.h"

RaisedError g_raised;
void (*g_raise_hook)() = nullptr;
char* g_stack_limit = nullptr;
volatile int g_interrupt_pending = 0;

static void set_text(std::string& dst, bool& has, const char* src) {
    has = src != nullptr;
    dst = src ? src : "";
}

void raise_error(const char* id, const char* arg1, const char* arg2) {
    set_text(g_raised.id, g_raised.has_id, id);
    set_text(g_raised.arg1, g_raised.has1, arg1);
    set_text(g_raised.arg2, g_raised.has2, arg2);
    g_raised.has_type = false;
    if (g_raise_hook) g_raise_hook();
    throw ScriptError{};
}

void raise_typed_error(const char* type, const char* id, const char* arg1, const char* arg2, const char* arg3) {
    set_text(g_raised.id, g_raised.has_id, id);
    set_text(g_raised.arg1, g_raised.has1, arg1);
    set_text(g_raised.arg2, g_raised.has2, arg2);
    set_text(g_raised.arg3, g_raised.has3, arg3);
    set_text(g_raised.type, g_raised.has_type, type);
    if (g_raise_hook) g_raise_hook();
    throw ScriptError{};
}

void raise_stack_overflow() { raise_error("stack-overflow"); }
void raise_no_memory() { raise_error("no-memory"); }

void stack_guard_init(size_t usable) {
    g_stack_limit = static_cast<char*>(__builtin_frame_address(0)) - usable;
}
