#include "registry.h"

extern const NativeImpl lib_control[] = {{nullptr, nullptr}};
