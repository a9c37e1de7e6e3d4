#include "registry.h"

extern const NativeImpl lib_math[] = {{nullptr, nullptr}};
