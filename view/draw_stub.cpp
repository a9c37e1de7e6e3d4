// Stands in for the DRAW interpreter where it is not linked in: draws nothing.
#include "draw.h"

__attribute__((weak)) void draw_run(ImageRec*, const Value&) {}
