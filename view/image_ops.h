// Shared pixel work of the imaging code: checked allocation, fills and composition.
#pragma once
#include <cstdint>
#include "core/image.h"
#include "core/value.h"

// Whether a w x h image (both at least 1) is within the cap.
bool image_size_fits(int64_t w, int64_t h);
// A new image with every byte 0; sizes below 1 become 1; raises no-memory when the size is
// beyond reach or the memory cannot be had. Sizes are taken in 64 bits so nothing wraps.
ImageRec* image_new64(int64_t w, int64_t h);
Value image_value(ImageRec* im);

void image_fill(ImageRec* im, const uint8_t rgbt[4]);
// Draws src over dst with its top-left corner at (x, y), pixels one to one; a pixel's
// transparency t weighs it by 1 - t/255 in all four bytes; pixels off dst are skipped.
void image_composite(ImageRec* dst, const ImageRec* src, int64_t x, int64_t y);
