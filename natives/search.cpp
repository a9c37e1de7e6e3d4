#include "registry.h"

extern const NativeImpl lib_search[] = {{nullptr, nullptr}};
