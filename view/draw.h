// The DRAW dialect: a block of commands painting shapes, text and images into an image.
#pragma once
#include "core/image.h"
#include "core/value.h"

// Runs the block from its index on the image, in place. The graphics state starts afresh
// at every run; an image without pixels makes the run do nothing. Wrong arguments fall
// back to defaults: only running out of memory raises.
void draw_run(ImageRec* img, const Value& block);
// The commands, as a block of name "arguments" "what it does" "example" for each, from the
// table the interpreter itself reads.
Value draw_command_table();
