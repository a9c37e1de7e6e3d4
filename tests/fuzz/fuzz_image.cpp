// Fuzz target: any bytes through the image decoder; a decoded image is encoded as PNG and
// decoded again, and must come back with the same pixels.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include "core/raise.h"
#include "view/image_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Value img;
    try {
        if (!image_decode(data, size, &img)) return 0;
    } catch (...) {
        return 0;  // no-memory for a header stating a size that cannot be had
    }
    const ImageRec* im = img.img;
    if ((int64_t)im->width * im->height > (1 << 22)) return 0;  // blank header images: too big to recode
    std::string png;
    if (!png_encode(im, &png)) abort();
    Value back;
    if (!image_decode(reinterpret_cast<const uint8_t*>(png.data()), png.size(), &back)) abort();
    if (back.img->width != im->width || back.img->height != im->height ||
        memcmp(back.img->pixels, im->pixels, (size_t)im->width * im->height * 4) != 0)
        abort();
    return 0;
}
