// Image files in and out: decoding of encoded bytes and the PNG writer.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include "core/image.h"
#include "core/value.h"

// Decodes PNG, JPEG, GIF, BMP, PSD or TGA bytes into *out. When only the header can be read,
// a blank image of the stated size; answers false (and leaves *out alone) for anything else.
bool image_decode(const uint8_t* data, size_t n, Value* out);

// The PNG file's bytes for an image (8-bit RGBA, unfiltered rows, one zlib stream); false
// when the image has no pixels or compressing fails.
bool png_encode(const ImageRec* im, std::string* file);
// Writes the PNG of an image to a file; false, with no file left behind, on any failure.
bool png_write(const char* path, const ImageRec* im);
