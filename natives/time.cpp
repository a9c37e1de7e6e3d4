#include "registry.h"

extern const NativeImpl lib_time[] = {{nullptr, nullptr}};
