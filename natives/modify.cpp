#include "registry.h"

extern const NativeImpl lib_modify[] = {{nullptr, nullptr}};
