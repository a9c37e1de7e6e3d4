// Image records: width x height RGBA pixels, transparency 0 opaque .. 255 clear.
#pragma once
#include <cstdint>

struct ImageRec {
    int32_t width;
    int32_t height;
    uint8_t* pixels;  // width * height * 4 bytes, rows top to bottom
};

ImageRec* img_new(int w, int h);  // sizes below 1 become 1; pixels zero
// At once, for an image only its maker refers to (else the collector frees it).
void img_free(ImageRec* r);
