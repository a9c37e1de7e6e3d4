#include "registry.h"

extern const NativeImpl lib_text[] = {{nullptr, nullptr}};
