// The DRAW dialect: runs a block of drawing commands on an image.
#pragma once
#include "core/image.h"
#include "core/value.h"

// Runs the DRAW block from its index on an existing image, from a fresh graphics state.
void draw_run(ImageRec* img, const Value& block);
