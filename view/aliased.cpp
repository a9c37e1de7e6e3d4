// The aliased pixel routines of DRAW: single opaque pixel writes, no blending. Each loops
// only over the rows and columns that can land in the target, whatever the sizes asked for.
#include <algorithm>
#include <cmath>
#include "raster.h"

int64_t round_coord(double v) {
    if (!(v == v)) return 0;
    if (v >= (double)kCoordLimit) return kCoordLimit;
    if (v <= -(double)kCoordLimit) return -kCoordLimit;
    return (int64_t)std::round(v);  // half away from zero
}

Target target_of(ImageRec* img, bool clip, int64_t cx1, int64_t cy1, int64_t cx2, int64_t cy2) {
    Target t;
    if (!img || !img->pixels || img->width < 1 || img->height < 1) return t;
    t.img = img;
    t.x1 = 0, t.y1 = 0, t.x2 = img->width - 1, t.y2 = img->height - 1;
    if (clip) {
        t.x1 = std::max(t.x1, cx1), t.y1 = std::max(t.y1, cy1);
        t.x2 = std::min(t.x2, cx2), t.y2 = std::min(t.y2, cy2);
    }
    return t;
}

void Target::put(int64_t x, int64_t y, Rgb c) const {
    if (!inside(x, y)) return;
    uint8_t* p = at(x, y);
    p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = 0;
}

void Target::span(int64_t y, int64_t xa, int64_t xb, Rgb c) const {
    if (y < y1 || y > y2) return;
    xa = std::max(xa, x1), xb = std::min(xb, x2);
    for (uint8_t* p = xa <= xb ? at(xa, y) : nullptr; xa <= xb; xa++, p += 4)
        p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = 0;
}

// ---- thick line ---------------------------------------------------------------------------

typedef __int128 i128;

static i128 floor_div(i128 a, i128 b) {  // b > 0
    i128 q = a / b;
    return (a % b != 0 && a < 0) ? q - 1 : q;
}
static i128 ceil_div(i128 a, i128 b) { return -floor_div(-a, b); }

// The Bresenham line as a closed form: step i (0..n) moves the major coordinate by i and
// the minor one by the nearest whole number to i * minor / major (halves rounding up), so
// the steps that touch a given row are found without walking the line from its start.
namespace {
struct Bresenham {
    IPt a;
    int64_t dmaj, dmin, smaj, smin;
    bool x_major;
    int64_t minor(int64_t i) const { return dmaj ? (int64_t)floor_div((i128)2 * i * dmin + dmaj, (i128)2 * dmaj) : 0; }
    IPt step(int64_t i) const {
        int64_t mj = smaj * i, mn = smin * minor(i);
        return x_major ? IPt{a.x + mj, a.y + mn} : IPt{a.x + mn, a.y + mj};
    }
    // Steps whose minor offset lies in lo..hi, cut to 0..dmaj; false when there are none.
    bool steps_with_minor(int64_t lo, int64_t hi, int64_t& first, int64_t& last) const {
        if (dmin == 0) {
            first = 0, last = dmaj;
            return lo <= 0 && 0 <= hi;
        }
        i128 f = ceil_div((i128)dmaj * (2 * (i128)lo - 1), (i128)2 * dmin);
        i128 l = ceil_div((i128)dmaj * (2 * (i128)hi + 1), (i128)2 * dmin) - 1;
        f = std::max(f, (i128)0), l = std::min(l, (i128)dmaj);
        first = (int64_t)f, last = (int64_t)l;
        return f <= l;
    }
};
}  // namespace

void thick_line(const Target& t, IPt a, IPt b, int64_t w, Rgb c) {
    if (t.empty()) return;
    const int64_t half = std::min(std::max(w, (int64_t)1) / 2, kCoordLimit);
    int64_t dx = b.x - a.x, dy = b.y - a.y;
    Bresenham L;
    L.a = a;
    L.x_major = std::llabs(dx) >= std::llabs(dy);
    L.dmaj = L.x_major ? std::llabs(dx) : std::llabs(dy);
    L.dmin = L.x_major ? std::llabs(dy) : std::llabs(dx);
    L.smaj = (L.x_major ? dx : dy) < 0 ? -1 : 1;
    L.smin = (L.x_major ? dy : dx) < 0 ? -1 : 1;
    const int64_t top = std::max(std::min(a.y, b.y) - half, t.y1);
    const int64_t bottom = std::min(std::max(a.y, b.y) + half, t.y2);
    // Row y takes every square whose centre row is within half of it: a run of steps, and
    // since consecutive centres are neighbours the squares' union on the row is one span.
    for (int64_t y = top; y <= bottom; y++) {
        int64_t lo = y - half - a.y, hi = y + half - a.y;  // centre row offsets wanted
        int64_t first, last;
        if (L.x_major) {
            if (L.smin < 0) std::swap(lo, hi), lo = -lo, hi = -hi;
            if (!L.steps_with_minor(lo, hi, first, last)) continue;
        } else {
            if (L.smaj < 0) std::swap(lo, hi), lo = -lo, hi = -hi;
            first = std::max(lo, (int64_t)0), last = std::min(hi, L.dmaj);
            if (first > last) continue;
        }
        int64_t xa = L.step(first).x, xb = L.step(last).x;
        if (xa > xb) std::swap(xa, xb);
        t.span(y, xa - half, xb + half, c);
    }
}

// ---- box fill -----------------------------------------------------------------------------

void box_fill(const Target& t, const IPt q[4], Rgb c) {
    if (t.empty()) return;
    int64_t miny = q[0].y, maxy = q[0].y;
    for (int k = 1; k < 4; k++) miny = std::min(miny, q[k].y), maxy = std::max(maxy, q[k].y);
    const int64_t top = std::max({miny, (int64_t)0, t.y1});
    const int64_t bottom = std::min({maxy, (int64_t)t.img->height - 1, t.y2});
    for (int64_t y = top; y <= bottom; y++) {
        int64_t xs[4];
        int n = 0;
        for (int k = 0; k < 4; k++) {
            const IPt& p = q[k];
            const IPt& r = q[(k + 1) % 4];
            if ((p.y <= y && y < r.y) || (r.y <= y && y < p.y))
                xs[n++] = round_coord((double)p.x + (double)(r.x - p.x) * (double)(y - p.y) / (double)(r.y - p.y));
        }
        for (int i = 1; i < n; i++)  // at most four crossings: an insertion sort
            for (int k = i; k > 0 && xs[k - 1] > xs[k]; k--) std::swap(xs[k - 1], xs[k]);
        for (int k = 0; k + 1 < n; k += 2) t.span(y, xs[k], xs[k + 1], c);
    }
}

// ---- ellipse ------------------------------------------------------------------------------

// The half-extent across at offset d of an axis of radius r (other radius other): 0 for a
// zero radius, so degenerate ellipses still draw their centre line without dividing by 0.
static double extent(double other, double d, double r) {
    if (r == 0) return 0;
    double f = 1.0 - (d * d) / (r * r);
    return std::trunc(other * std::sqrt(f < 0 ? 0 : f));
}

// Whole numbers from lo to hi cut to first..last, for reals of any size.
static bool range_within(double lo, double hi, int64_t first, int64_t last, int64_t& a, int64_t& b) {
    if (!(lo <= hi) || hi < (double)first || lo > (double)last) return false;
    a = lo <= (double)first ? first : (int64_t)std::ceil(lo);
    b = hi >= (double)last ? last : (int64_t)std::floor(hi);
    return a <= b;
}

void ellipse_aliased(const Target& t, Pt c, double rx, double ry, const Rgb* fill, Rgb pen) {
    if (t.empty()) return;
    int64_t ya, yb, xa, xb;
    // Rows cy - ry .. cy + ry that are writable; each row's offset from the centre is dy.
    if (range_within(c.y - ry, c.y + ry, t.y1, t.y2, ya, yb)) {
        if (fill)
            for (int64_t y = ya; y <= yb; y++) {
                double h = extent(rx, (double)y - c.y, ry);
                t.span(y, round_coord(c.x - h), round_coord(c.x + h), *fill);
            }
        for (int64_t y = ya; y <= yb; y++) {
            double h = extent(rx, (double)y - c.y, ry);
            t.put(round_coord(c.x - h), y, pen), t.put(round_coord(c.x + h), y, pen);
        }
    }
    if (range_within(c.x - rx, c.x + rx, t.x1, t.x2, xa, xb))
        for (int64_t x = xa; x <= xb; x++) {
            double v = extent(ry, (double)x - c.x, rx);
            t.put(x, round_coord(c.y - v), pen), t.put(x, round_coord(c.y + v), pen);
        }
}
