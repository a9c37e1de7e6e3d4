// Fuzz target: any loaded text as a DRAW block, run on a small image and on one whose
// size is taken from the text's first pair. Nothing may crash or write outside the image.
#include <cstdint>
#include <cstdlib>
#include "codec/scan.h"
#include "core/frame.h"
#include "core/image.h"
#include "core/raise.h"
#include "core/series.h"
#include "view/draw.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    stack_guard_init(size_t(4) << 20);
    vm.root = vm.current = frm_new(nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        Value block = load_text(reinterpret_cast<const char*>(data), size);
        ImageRec* img = img_new(37, 23);
        draw_run(img, block);
        img_free(img);
        for (int64_t i = 0, n = val_len(block); i < n; i++) {
            const Value& v = val_head(block)[i];
            if (v.type != T_PAIR) continue;
            // Sides kept small: the fuzzer looks for faults, not for memory limits.
            ImageRec* sized = img_new((int)(v.pair.x & 127), (int)(v.pair.y & 127));
            draw_run(sized, block);
            img_free(sized);
            break;
        }
    } catch (ScriptError&) {
    }
    return 0;
}
