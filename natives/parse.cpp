#include "registry.h"

extern const NativeImpl lib_parse[] = {{nullptr, nullptr}};
