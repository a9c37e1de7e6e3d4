// The bitmap font: codes 32 to 126, eight row bytes each, bit 7 the leftmost column.
#pragma once
extern const unsigned char kGlyphTable[95][8];
