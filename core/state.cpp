#include "state.h"

// Clang 14 cannot run libstdc++'s std::string constructor at compile time, so only GCC
// checks that the record is built without code; both initialise it statically.
#if defined(__clang__)
Interp vm;
#else
constinit Interp vm;
#endif
