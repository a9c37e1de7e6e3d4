/*
 * Makes image records whose zeroed RGBA pixels are a C-heap block counted toward the next
 * collection.
 */
#include "image.h"
#include <cstdlib>
#include "gc.h"
#include "raise.h"

ImageRec* img_new(int w, int h) {
    if (w < 1) w = 1;
    if (h < 1) h = 1;
    // Dividing instead of multiplying keeps w * h from overflowing: w 65536, h 4097 raises, since
    // 2^28 / 4097 is 65520.
    if (w > kMaxImagePixels / h) raise_no_memory();
    size_t bytes = (size_t)w * (size_t)h * 4;
    uint8_t* px = static_cast<uint8_t*>(calloc(bytes, 1));
    if (!px) raise_no_memory();
    gc_note_bytes(bytes);
    ImageRec* r = static_cast<ImageRec*>(gc_alloc(GK_IMAGE));
    r->width = w;
    r->height = h;
    r->pixels = px;
    return r;
}

void img_free(ImageRec* r) {
    if (!r) return;
    free(r->pixels);
    gc_free(r);
}
