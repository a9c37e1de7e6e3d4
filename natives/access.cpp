#include "registry.h"

extern const NativeImpl lib_series[] = {{nullptr, nullptr}};
