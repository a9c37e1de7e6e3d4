// Image records: width x height RGBA pixels, transparency 0 opaque .. 255 clear.
#pragma once
#include <cstdint>

struct ImageRec {
    int32_t width;
    int32_t height;
    uint8_t* pixels;  // width * height * 4 bytes, rows top to bottom
};

// Most pixels an image may have (1 GB of pixel bytes), whether its size comes from a script,
// a file's header or a decoder: a few hostile header bytes must not commit gigabytes.
constexpr int64_t kMaxImagePixels = int64_t(1) << 28;

// Sizes below 1 become 1; pixels zero. Raises no-memory beyond kMaxImagePixels.
ImageRec* img_new(int w, int h);
// At once, for an image only its maker refers to (else the collector frees it).
void img_free(ImageRec* r);
