// Pixel writing for DRAW: the aliased routines and the anti-aliased coverage rasteriser.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>
#include "core/image.h"

struct Pt { double x, y; };
struct IPt { int64_t x, y; };
struct Rgb { uint8_t r, g, b; };
enum LineCap : uint8_t { CAP_BUTT, CAP_SQUARE, CAP_ROUND };

// Far beyond any image side, near enough to zero that sums of a few such coordinates stay
// within 64 bits and products of two within 128.
constexpr int64_t kCoordLimit = int64_t(1) << 60;
// A real number as a whole coordinate: rounded half away from zero, clamped, NaN as 0.
int64_t round_coord(double v);

// Where a run may write: the image cut to the clip rectangle (inclusive bounds).
struct Target {
    ImageRec* img = nullptr;
    int64_t x1 = 0, y1 = 0, x2 = -1, y2 = -1;
    bool empty() const { return x1 > x2 || y1 > y2; }
    bool inside(int64_t x, int64_t y) const { return x >= x1 && x <= x2 && y >= y1 && y <= y2; }
    uint8_t* at(int64_t x, int64_t y) const {
        return img->pixels + ((size_t)y * (size_t)img->width + (size_t)x) * 4;
    }
    void put(int64_t x, int64_t y, Rgb c) const;            // opaque, dropped outside
    void span(int64_t y, int64_t xa, int64_t xb, Rgb c) const;  // xa..xb inclusive, clipped
};
Target target_of(ImageRec* img, bool clip, int64_t cx1, int64_t cy1, int64_t cx2, int64_t cy2);

// ---- aliased routines (integer coordinates) ----------------------------------------------

// Squares of (2 * (max(w, 1) / 2) + 1) pixels along the Bresenham line from a to b.
void thick_line(const Target& t, IPt a, IPt b, int64_t w, Rgb c);
// The quadrilateral a b c d scanline-filled, crossings rounded, both span ends included.
void box_fill(const Target& t, const IPt q[4], Rgb c);
// Ellipse of whole-numbered centre and radii (reals, so that any size stays exact as far
// as it can be seen): optionally filled, then a one-pixel outline.
void ellipse_aliased(const Target& t, Pt centre, double rx, double ry, const Rgb* fill, Rgb pen);

// ---- anti-aliased coverage ------------------------------------------------------------------

// Float coverage over one shape's grown bounding box, cut to the target. Cells add up
// across the sub-shapes drawn into it; composite paints them (above 1 counts as 1).
class Coverage {
public:
    // Sizes the buffer for points grown by margin; false when nothing of it is writable.
    bool begin(const Target& t, const Pt* pts, size_t n, double margin);
    // Non-zero winding, 32 sub-scanlines per row, exact horizontal coverage per sub-scanline.
    void add_polygon(const Pt* pts, size_t n);
    void add_segment(Pt a, Pt b, double w, LineCap cap);
    void add_disc(Pt c, double r);
    void composite(const Target& t, Rgb c) const;

    int64_t x0 = 0, y0 = 0, w = 0, h = 0;
    float cell(int64_t col, int64_t row) const { return cells_[(size_t)(row * w + col)]; }

private:
    struct Edge { double xa, ya, slope, top, bottom; int wind; };  // x = xa + (v - ya) * slope
    std::vector<float> cells_;
    std::vector<int32_t> full_;   // per row: whole sub-scanline spans, as a difference array
    std::vector<Edge> edges_;
    std::vector<const Edge*> active_;
    std::vector<std::pair<double, int>> cross_;
    void add_span(float* row, double a, double b);
};

// Fill (margin 0) and stroke (margin 0.75 w + 1) through a reused coverage buffer.
void fill_polygon(Coverage& cov, const Target& t, const Pt* pts, size_t n, Rgb c);
void stroke_polyline(Coverage& cov, const Target& t, const Pt* pts, size_t n, double w, LineCap cap,
                     bool closed, Rgb c);

// ---- whole-area and bitmap routines (aliased, opaque) ---------------------------------------

void fill_all(const Target& t, Rgb c);
// Row y of the image gets u = y * 255 / (height - 1) and c1 * (255 - u) + c2 * u over 255,
// all in whole numbers.
void gradient_rows(const Target& t, Rgb c1, Rgb c2);
// src stretched (nearest pixel) to tw x th at pos; its transparency is ignored. src may be
// the target's own image.
void blit_scaled(const Target& t, const ImageRec* src, IPt pos, int64_t tw, int64_t th);
// Glyph-table text from pos, every set bit an s x s block; LF returns to pos.x, 9s down.
void draw_glyphs(const Target& t, const char* text, size_t n, IPt pos, int64_t s, Rgb c);
