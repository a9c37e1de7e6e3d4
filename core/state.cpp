#include "state.h"

#if defined(__clang__)
// clang cannot build the standard library's strings at compile time; the record is then made
// before every other static initialiser instead, so code run at the program's start (hook
// installers) still finds it ready.
__attribute__((init_priority(101))) Interp vm;
#else
constinit Interp vm;
#endif
