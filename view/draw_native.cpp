// The draw native: DRAW on an image in place, or on a new image of a given size.
#include "core/image.h"
#include "core/raise.h"
#include "draw.h"
#include "natives/registry.h"

// draw image-or-size commands
NATIVE(n_draw) {
    Value target = a[0];
    if (target.type == T_PAIR) {
        // Each side at least 1; a size no record can hold is out of memory, not a wrap.
        const int64_t w = target.pair.x < 1 ? 1 : target.pair.x, h = target.pair.y < 1 ? 1 : target.pair.y;
        if (w > INT32_MAX || h > INT32_MAX) raise_no_memory();
        target = val_image((int)w, (int)h);
    } else if (target.type != T_IMAGE) {
        *out = target;
        return;
    }
    draw_run(target.img, a[1]);
    *out = target;
}

extern const NativeImpl lib_draw[] = {
    {"draw", n_draw},
    {nullptr, nullptr},
};
