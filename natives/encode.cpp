#include "registry.h"

extern const NativeImpl lib_encode[] = {{nullptr, nullptr}};
