/*
 * Encodes an image as an 8-bit RGBA PNG. encode copies each row behind a filter byte of 0, storing
 * each pixel's fourth byte as 255 - s[3], deflates the whole at zlib level 6, then emits
 * signature, IHDR, one IDAT and IEND. png_encode turns allocation failure into false, and
 * png_write saves the bytes to a file, deleting it on any failure.
 */
#include <cstdio>
#include <new>
#include <vector>
#include <zlib.h>
#include "image_codec.h"

static void put32(std::string* s, uint32_t v) {
    char b[4] = {(char)(v >> 24), (char)(v >> 16), (char)(v >> 8), (char)v};
    s->append(b, 4);
}

// The CRC covers the type and data but not the length, so it starts at `at` and spans n + 4 bytes.
static void put_chunk(std::string* file, const char type[4], const uint8_t* data, size_t n) {
    put32(file, (uint32_t)n);
    size_t at = file->size();
    file->append(type, 4);
    if (n) file->append(reinterpret_cast<const char*>(data), n);
    uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(file->data() + at), (uInt)(n + 4));
    put32(file, (uint32_t)crc);
}

static bool encode(const ImageRec* im, std::string* file) {
    if (!im || !im->pixels || im->width <= 0 || im->height <= 0) return false;
    size_t row = (size_t)im->width * 4 + 1;
    size_t raw_len = row * (size_t)im->height;
    std::vector<uint8_t> raw(raw_len);
    const uint8_t* s = im->pixels;
    for (int32_t y = 0; y < im->height; y++) {
        uint8_t* d = raw.data() + row * (size_t)y;
        *d++ = 0;  // filter: none
        for (int32_t x = 0; x < im->width; x++, s += 4, d += 4) {
            d[0] = s[0]; d[1] = s[1]; d[2] = s[2]; d[3] = (uint8_t)(255 - s[3]);
        }
    }
    // This slightly exceeds zlib's worst-case bound. For example, raw_len 40000 gives 40000 + 9 +
    // 2 + 0 + 13 = 40024.
    uLongf packed_len = raw_len + raw_len / 4096 + raw_len / 16384 + raw_len / 33554432 + 13;
    std::vector<uint8_t> packed(packed_len);
    if (compress2(packed.data(), &packed_len, raw.data(), raw_len, 6) != Z_OK) return false;
    if (packed_len > 0x7FFFFFFF) return false;  // more than one chunk can carry
    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    file->assign(reinterpret_cast<const char*>(kSignature), 8);
    // Bytes 8 and 9 are bit depth 8 and colour type 6 (RGBA), followed by zeroed compression,
    // filter and interlace bytes. The loop stores width and height big-endian.
    uint8_t ihdr[13] = {0, 0, 0, 0, 0, 0, 0, 0, 8, 6, 0, 0, 0};
    for (int i = 0; i < 4; i++) {
        ihdr[i] = (uint8_t)((uint32_t)im->width >> (24 - 8 * i));
        ihdr[4 + i] = (uint8_t)((uint32_t)im->height >> (24 - 8 * i));
    }
    put_chunk(file, "IHDR", ihdr, 13);
    put_chunk(file, "IDAT", packed.data(), packed_len);
    put_chunk(file, "IEND", nullptr, 0);
    return true;
}

bool png_encode(const ImageRec* im, std::string* file) {
    try {
        return encode(im, file);
    } catch (const std::bad_alloc&) {
        return false;  // writing reports failure; it never raises
    }
}

bool png_write(const char* path, const ImageRec* im) {
    std::string file;
    if (!png_encode(im, &file)) return false;
    FILE* f = fopen(path, "wb");
    if (!f) return false;
    bool ok = fwrite(file.data(), 1, file.size(), f) == file.size();
    // fclose runs even after a short write, and a failing close also counts as failure.
    ok = fclose(f) == 0 && ok;
    if (!ok) remove(path);  // a partial PNG would only mislead whoever reads it next
    return ok;
}
