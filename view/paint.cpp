// DRAW's opaque area routines: whole-target fills, the gradient, image copies and text.
#include <algorithm>
#include <cstring>
#include <vector>
#include "glyphs.h"
#include "raster.h"

// Rows y1..y2 and columns x1..x2 are inclusive bounds.
void fill_all(const Target& t, Rgb c) {
    if (t.empty()) return;
    for (int64_t y = t.y1; y <= t.y2; y++) t.span(y, t.x1, t.x2, c);
}

// Each row blends from c1 at the image's top row to c2 at its bottom row. u is taken over the
// whole image height, not the target's, so a clipped target shows only its own slice. Example:
// height 5, row 2 gives u = 510/4 = 127, and a channel going from 0 to 255 becomes 127. A one-row
// image gets c1.
void gradient_rows(const Target& t, Rgb c1, Rgb c2) {
    if (t.empty()) return;
    const int64_t last = t.img->height - 1;
    for (int64_t y = t.y1; y <= t.y2; y++) {
        const int u = last > 0 ? (int)(y * 255 / last) : 0;
        auto ch = [u](uint8_t a, uint8_t b) { return (uint8_t)((a * (255 - u) + b * u) / 255); };
        t.span(y, t.x1, t.x2, Rgb{ch(c1.r, c2.r), ch(c1.g, c2.g), ch(c1.b, c2.b)});
    }
}

void blit_scaled(const Target& t, const ImageRec* src, IPt pos, int64_t tw, int64_t th) {
    if (t.empty() || !src || !src->pixels || src->width < 1 || src->height < 1 || tw < 1 || th < 1) return;
    // Only the target pixels that land in the writable area are visited.
    const int64_t xa = std::max((int64_t)0, t.x1 - pos.x), xb = std::min(tw - 1, t.x2 - pos.x);
    const int64_t ya = std::max((int64_t)0, t.y1 - pos.y), yb = std::min(th - 1, t.y2 - pos.y);
    if (xa > xb || ya > yb) return;
    const uint8_t* pixels = src->pixels;
    std::vector<uint8_t> copy;
    if (src == t.img) {  // reading and writing the same pixels: read a snapshot
        copy.assign(src->pixels, src->pixels + (size_t)src->width * (size_t)src->height * 4);
        pixels = copy.data();
    }
    std::vector<int64_t> sx((size_t)(xb - xa + 1));
    // Each target column maps to source column x*width/tw. The map is computed once and shared by
    // all rows, and the 128-bit product cannot overflow. Example: width 2 and tw 5 give columns
    // 0,0,0,1,1.
    for (int64_t x = xa; x <= xb; x++) sx[(size_t)(x - xa)] = (int64_t)((__int128)x * src->width / tw);
    for (int64_t y = ya; y <= yb; y++) {
        const int64_t sy = (int64_t)((__int128)y * src->height / th);
        const uint8_t* srow = pixels + (size_t)sy * (size_t)src->width * 4;
        uint8_t* d = t.at(pos.x + xa, pos.y + y);
        for (int64_t x = xa; x <= xb; x++, d += 4) {
            const uint8_t* s = srow + sx[(size_t)(x - xa)] * 4;
            // The copy is opaque: the source's transparency byte is dropped.
            d[0] = s[0], d[1] = s[1], d[2] = s[2], d[3] = 0;
        }
    }
}

void draw_glyphs(const Target& t, const char* text, size_t n, IPt pos, int64_t s, Rgb c) {
    if (t.empty()) return;
    int64_t x = pos.x, y = pos.y;
    for (size_t i = 0; i < n; i++) {
        const unsigned char ch = (unsigned char)text[i];
        if (ch == '\n') {
            x = pos.x, y += 9 * s;
            continue;
        }
        // The 8*s box test skips glyphs lying wholly off the target. Each set glyph bit becomes an
        // s by s block, drawn as s one-row spans.
        const bool seen = x + 8 * s > t.x1 && x <= t.x2 && y + 8 * s > t.y1 && y <= t.y2;
        if (ch >= 32 && ch <= 126 && seen) {
            const unsigned char* g = kGlyphTable[ch - 32];
            for (int row = 0; row < 8; row++)
                for (int col = 0; col < 8; col++)
                    if (g[row] & (0x80 >> col))
                        for (int64_t k = 0; k < s; k++)
                            t.span(y + row * s + k, x + col * s, x + col * s + s - 1, c);
        }
        // Codes outside 32..126 draw nothing but still advance one cell.
        x += 6 * s;
    }
}
