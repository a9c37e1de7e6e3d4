#include "registry.h"

extern const NativeImpl lib_sets[] = {{nullptr, nullptr}};
