#include "image_codec.h"
#include <climits>
#include <cstring>
#include <stb_image.h>
#include "core/raise.h"
#include "image_ops.h"

static uint32_t be16(const uint8_t* p) { return (uint32_t)p[0] << 8 | p[1]; }
static uint32_t le16(const uint8_t* p) { return (uint32_t)p[1] << 8 | p[0]; }
static uint32_t be32(const uint8_t* p) { return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | be16(p + 2); }
static uint32_t le32(const uint8_t* p) { return le16(p + 2) << 16 | le16(p); }

// The size a JPEG's first start-of-frame marker states, walking the segments before it.
static bool jpeg_header_size(const uint8_t* d, size_t n, int64_t* w, int64_t* h) {
    size_t pos = 2;
    while (pos + 9 < n) {
        if (d[pos] != 0xFF) { pos++; continue; }
        uint8_t m = d[pos + 1];
        if (m >= 0xC0 && m <= 0xC3) {
            *h = be16(d + pos + 5);
            *w = be16(d + pos + 7);
            return true;
        }
        uint32_t len = be16(d + pos + 2);
        if (len <= 1) return false;
        pos += len + 2;
    }
    return false;
}

// Text may begin with "BM" too: a bitmap is recognised by the size of its info header.
static bool known_bmp_info_size(uint32_t n) {
    return n == 12 || n == 40 || n == 52 || n == 56 || n == 64 || n == 108 || n == 124;
}

// The size the header of undecodable data states, for the formats whose header we know.
static bool header_size(const uint8_t* d, size_t n, int64_t* w, int64_t* h) {
    if (d[0] == 'G') {
        if (n <= 10 || memcmp(d, "GIF8", 4) != 0) return false;
        *w = le16(d + 6);
        *h = le16(d + 8);
        return true;
    }
    if (d[0] == 137) {
        if (n < 25 || memcmp(d + 1, "PNG", 3) != 0) return false;
        *w = be32(d + 16);
        *h = be32(d + 20);
        return true;
    }
    if (n > 26 && d[0] == 'B' && d[1] == 'M' && known_bmp_info_size(le32(d + 14))) {
        *w = (int32_t)le32(d + 18);
        int64_t sh = (int32_t)le32(d + 22);
        *h = sh < 0 ? -sh : sh;
        return true;
    }
    if (d[0] == 0xFF && d[1] == 0xD8) return jpeg_header_size(d, n, w, h);
    return false;
}

// The decoder sizes its buffers from the header before reading any pixel data, so the
// stated size is checked against the image cap first: beyond it nothing is allocated.
static uint8_t* decode_pixels(const uint8_t* data, size_t n, int* w, int* h) {
    int comp = 0;
    if (n > INT_MAX || !stbi_info_from_memory(data, (int)n, w, h, &comp)) return nullptr;
    if (*w <= 0 || *h <= 0) return nullptr;
    if (!image_size_fits(*w, *h)) raise_no_memory();
    return stbi_load_from_memory(data, (int)n, w, h, &comp, 4);
}

bool image_decode(const uint8_t* data, size_t n, Value* out) {
    if (!data || n <= 4) return false;
    int w = 0, h = 0;
    uint8_t* px = decode_pixels(data, n, &w, &h);
    if (px) {
        struct Release { uint8_t* p; ~Release() { stbi_image_free(p); } } release{px};
        if (w <= 0 || h <= 0) return false;
        ImageRec* im = image_new64(w, h);
        uint8_t* d = im->pixels;
        const uint8_t* s = px;
        for (size_t i = 0, count = (size_t)w * (size_t)h; i < count; i++, s += 4, d += 4) {
            if (s[3] == 0) { d[0] = d[1] = d[2] = 0; d[3] = 255; continue; }
            d[0] = s[0]; d[1] = s[1]; d[2] = s[2]; d[3] = (uint8_t)(255 - s[3]);
        }
        *out = image_value(im);
        return true;
    }
    int64_t hw = 0, hh = 0;
    // A header stating no size at all is not taken for an image; one beyond the cap raises
    // no-memory in image_new64 before anything is allocated.
    if (!header_size(data, n, &hw, &hh) || hw < 1 || hh < 1) return false;
    *out = image_value(image_new64(hw, hh));
    return true;
}
