// The software renderer: a face tree drawn into a new image, without any window.
#pragma once
#include "core/value.h"

// Renders a face (a plain object) into a new image; answers none! for a face nested too deep.
Value render_face(const Value& face, int level = 0);
// The DRAW block of an effect (a block holding `draw` and a block, or a word naming one; or
// an object with a `draw` block field); none! when there is none.
Value effect_draw_block(const Value& effect);
