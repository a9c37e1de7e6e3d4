// Fuzz target: evaluate any loaded text with the interpreter's limits, with the natives
// that reach files, processes, the network or libraries switched off.
#include "fuzz_sandbox.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_sandbox_init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096) return 0;
    fuzz_run_text(reinterpret_cast<const char*>(data), size, 200000);  // a slow input is interrupted
    return 0;
}
