// Host services: files, network, processes, sound, libraries.
#include "natives/registry.h"

extern const NativeImpl lib_host[] = {{nullptr, nullptr}};
