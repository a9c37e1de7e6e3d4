// The bitmap font of the software text: one glyph per printable code.
#pragma once

// Codes 32..126; 8 row bytes top to bottom, bit 7 the leftmost column. Glyphs use the left 6
// columns and the top 7 rows, so a cell is 6 wide and text lines are 9 rows apart.
extern const unsigned char kGlyphTable[95][8];
