// The anti-aliased rasteriser: polygon coverage into a float buffer, then compositing.
// The buffer never exceeds the target, so the cost follows what can be seen of a shape.
#include <algorithm>
#include <cmath>
#include "raster.h"

static constexpr int kSub = 32;  // sub-scanlines per pixel row

// floor(v) cut to lo..hi, for doubles of any size (and NaN, as lo).
static int64_t floor_within(double v, int64_t lo, int64_t hi) {
    if (!(v >= (double)lo)) return lo;
    if (v >= (double)hi) return hi;
    return (int64_t)std::floor(v);
}
static int64_t ceil_within(double v, int64_t lo, int64_t hi) {
    if (!(v >= (double)lo)) return lo;
    if (v >= (double)hi) return hi;
    return (int64_t)std::ceil(v);
}

bool Coverage::begin(const Target& t, const Pt* pts, size_t n, double margin) {
    w = h = 0;
    if (t.empty() || n == 0) return false;
    double minx = pts[0].x, maxx = minx, miny = pts[0].y, maxy = miny;
    for (size_t i = 1; i < n; i++) {
        minx = std::min(minx, pts[i].x), maxx = std::max(maxx, pts[i].x);
        miny = std::min(miny, pts[i].y), maxy = std::max(maxy, pts[i].y);
    }
    // x from floor(minx - p) to ceil(maxx + p), cut to the writable columns x1 .. x2 + 1.
    int64_t xa = floor_within(minx - margin, t.x1, t.x2 + 1), xb = ceil_within(maxx + margin, t.x1, t.x2 + 1);
    int64_t ya = floor_within(miny - margin, t.y1, t.y2 + 1), yb = ceil_within(maxy + margin, t.y1, t.y2 + 1);
    if (xb <= xa || yb <= ya) return false;
    x0 = xa, y0 = ya, w = xb - xa, h = yb - ya;
    cells_.assign((size_t)(w * h), 0.0f);
    full_.assign((size_t)w + 1, 0);
    return true;
}

// One sub-scanline span a..b: exact coverage in its end columns, whole columns between
// counted in the row's difference array. Clamping the ends to the buffer changes nothing
// inside it, and leaves both non-negative, where a cast is a floor.
inline void Coverage::add_span(float* row, double a, double b) {
    const double left = (double)x0, right = (double)(x0 + w);
    if (!(b > left) || !(a < right)) return;
    if (a < left) a = left;
    if (b > right) b = right;
    const int64_t lo = (int64_t)a;
    const int64_t fb = (int64_t)b, hi = (double)fb == b ? fb - 1 : fb;  // ceil(b) - 1
    if (lo > hi) return;
    if (lo == hi) {
        row[lo - x0] += (float)((b - a) / kSub);
        return;
    }
    row[lo - x0] += (float)(((double)(lo + 1) - a) / kSub);
    row[hi - x0] += (float)((b - (double)hi) / kSub);
    if (hi - lo >= 2) full_[(size_t)(lo + 1 - x0)]++, full_[(size_t)(hi - x0)]--;
}

void Coverage::add_polygon(const Pt* pts, size_t n) {
    if (w == 0 || n < 3) return;
    edges_.clear();
    double miny = pts[0].y, maxy = miny;
    for (size_t k = 0; k < n; k++) {
        const Pt& p = pts[k == 0 ? n - 1 : k - 1];  // the first edge runs from the last point
        const Pt& q = pts[k];
        miny = std::min(miny, q.y), maxy = std::max(maxy, q.y);
        if (!std::isfinite(p.y) || !std::isfinite(q.y) || p.y == q.y) continue;  // never crosses
        edges_.push_back({p.x, p.y, (q.x - p.x) / (q.y - p.y), std::min(p.y, q.y), std::max(p.y, q.y), p.y < q.y ? 1 : -1});
    }
    std::sort(edges_.begin(), edges_.end(), [](const Edge& e, const Edge& f) { return e.top < f.top; });
    const int64_t first = floor_within(miny, y0, y0 + h), last = std::min(ceil_within(maxy, y0, y0 + h), y0 + h - 1);
    active_.clear();
    size_t next = 0;
    // The active edges change only when a sub-scanline reaches an edge's top or bottom.
    double change = -HUGE_VAL;
    for (int64_t y = first; y <= last; y++) {
        float* row = &cells_[(size_t)((y - y0) * w)];
        bool spans = false;
        for (int j = 0; j < kSub; j++) {
            const double v = (double)y + (j + 0.5) / kSub;
            if (v >= change) {
                while (next < edges_.size() && edges_[next].top <= v) active_.push_back(&edges_[next++]);
                // The half-open test: an edge counts while its upper end <= v < its lower end.
                size_t keep = 0;
                change = next < edges_.size() ? edges_[next].top : HUGE_VAL;
                for (const Edge* e : active_)
                    if (v < e->bottom) active_[keep++] = e, change = std::min(change, e->bottom);
                active_.resize(keep);
            }
            if (active_.empty()) continue;
            if (active_.size() == 2) {  // the common case (convex shapes, stroke segments)
                const Edge& e = *active_[0];
                const Edge& f = *active_[1];
                if (e.wind + f.wind == 0) {
                    const double xe = e.xa + (v - e.ya) * e.slope, xf = f.xa + (v - f.ya) * f.slope;
                    add_span(row, std::min(xe, xf), std::max(xe, xf)), spans = true;
                    continue;
                }
            }
            cross_.clear();
            for (const Edge* e : active_) {
                const double x = e->xa + (v - e->ya) * e->slope;
                size_t i = cross_.size();
                cross_.emplace_back();
                for (; i > 0 && cross_[i - 1].first > x; i--) cross_[i] = cross_[i - 1];
                cross_[i] = {x, e->wind};
            }
            int sum = 0;
            double start = 0;
            for (const auto& [x, wind] : cross_) {
                if (sum == 0) start = x;
                sum += wind;
                if (sum == 0) add_span(row, start, x), spans = true;
            }
        }
        if (!spans) continue;
        int32_t run = 0;  // the difference array is read and cleared for the next row
        for (int64_t m = 0; m < w; m++) {
            if ((run += full_[(size_t)m]) != 0) row[m] += (float)run / kSub;
            full_[(size_t)m] = 0;
        }
    }
}

void Coverage::add_disc(Pt c, double r) {
    Pt p[48];
    for (int i = 0; i < 48; i++) {
        double a = 2 * M_PI * i / 48;
        p[i] = {c.x + r * std::cos(a), c.y + r * std::sin(a)};
    }
    add_polygon(p, 48);
}

void Coverage::add_segment(Pt a, Pt b, double lw, LineCap cap) {
    if (!(lw >= 0.01)) return;
    const double half = lw / 2;
    const double dx = b.x - a.x, dy = b.y - a.y, len = std::hypot(dx, dy);
    if (len < 1e-9) {
        if (cap == CAP_ROUND) return add_disc(a, half);
        Pt sq[4] = {{a.x - half, a.y - half}, {a.x + half, a.y - half}, {a.x + half, a.y + half}, {a.x - half, a.y + half}};
        return add_polygon(sq, 4);
    }
    const double ux = dx / len, uy = dy / len, nx = -uy * half, ny = ux * half;
    Pt s = a, e = b;
    if (cap == CAP_SQUARE) s = {a.x - ux * half, a.y - uy * half}, e = {b.x + ux * half, b.y + uy * half};
    Pt quad[4] = {{s.x + nx, s.y + ny}, {e.x + nx, e.y + ny}, {e.x - nx, e.y - ny}, {s.x - nx, s.y - ny}};
    add_polygon(quad, 4);
    if (cap == CAP_ROUND) add_disc(a, half), add_disc(b, half);
}

static uint8_t mix(double g, uint8_t old, uint8_t c) { return (uint8_t)std::floor((1 - g) * old + g * c + 0.5); }

void Coverage::composite(const Target& t, Rgb c) const {
    for (int64_t r = 0; r < h; r++) {
        const float* row = &cells_[(size_t)(r * w)];
        for (int64_t m = 0; m < w; m++) {
            if (!(row[m] > 0)) continue;
            const int64_t x = x0 + m, y = y0 + r;
            if (!t.inside(x, y)) continue;
            const double g = row[m] > 1 ? 1.0 : (double)row[m];
            uint8_t* p = t.at(x, y);
            p[0] = mix(g, p[0], c.r), p[1] = mix(g, p[1], c.g), p[2] = mix(g, p[2], c.b);
            p[3] = (uint8_t)std::floor((1 - g) * p[3] + 0.5);
        }
    }
}

void fill_polygon(Coverage& cov, const Target& t, const Pt* pts, size_t n, Rgb c) {
    if (!cov.begin(t, pts, n, 0)) return;
    cov.add_polygon(pts, n);
    cov.composite(t, c);
}

void stroke_polyline(Coverage& cov, const Target& t, const Pt* pts, size_t n, double w, LineCap cap,
                     bool closed, Rgb c) {
    if (!cov.begin(t, pts, n, 0.75 * w + 1)) return;
    if (n == 1) cov.add_segment(pts[0], pts[0], w, cap);
    for (size_t i = 1; i < n; i++) cov.add_segment(pts[i - 1], pts[i], w, cap);
    if (closed && n > 1) cov.add_segment(pts[n - 1], pts[0], w, cap);
    cov.composite(t, c);
}
