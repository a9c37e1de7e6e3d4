#include "image_ops.h"
#include <cstring>
#include "core/raise.h"

bool image_size_fits(int64_t w, int64_t h) {
    return w >= 1 && h >= 1 && w <= INT32_MAX && h <= INT32_MAX && w <= kMaxImagePixels / h;
}

ImageRec* image_new64(int64_t w, int64_t h) {
    if (w < 1) w = 1;
    if (h < 1) h = 1;
    if (!image_size_fits(w, h)) raise_no_memory();
    return img_new((int)w, (int)h);
}

Value image_value(ImageRec* im) {
    Value v = val_none();
    v.type = T_IMAGE;
    v.img = im;
    return v;
}

void image_fill(ImageRec* im, const uint8_t rgbt[4]) {
    uint8_t* p = im->pixels;
    size_t n = (size_t)im->width * (size_t)im->height;
    for (size_t i = 0; i < n; i++, p += 4) memcpy(p, rgbt, 4);
}

void image_composite(ImageRec* dst, const ImageRec* src, int64_t x, int64_t y) {
    // Only the rows and columns that land on dst are visited, whatever the offset.
    int64_t x0 = x < 0 ? -x : 0, y0 = y < 0 ? -y : 0;
    int64_t x1 = src->width, y1 = src->height;
    if (x + x1 > dst->width) x1 = dst->width - x;
    if (y + y1 > dst->height) y1 = dst->height - y;
    for (int64_t sy = y0; sy < y1; sy++) {
        const uint8_t* s = src->pixels + ((size_t)sy * src->width + x0) * 4;
        uint8_t* d = dst->pixels + ((size_t)(sy + y) * dst->width + (x + x0)) * 4;
        for (int64_t sx = x0; sx < x1; sx++, s += 4, d += 4) {
            if (s[3] == 0) { memcpy(d, s, 4); continue; }  // opaque: the source as it is
            if (s[3] == 255) continue;
            // (1 - t/255) s + (t/255) d to the nearest integer; 255 being odd, there are no ties.
            unsigned t = s[3], o = 255 - t;
            for (int c = 0; c < 4; c++) d[c] = (uint8_t)((o * s[c] + t * d[c] + 127) / 255);
        }
    }
}
