/*
 * Turns control points into polyline points for the curve and spline samplers. Open input of three
 * or four points is sampled once as a Bezier with kCurveSteps + 1 points; all other input is cut
 * into pieces, each sampled kCurveSteps times without its end point, and the final point is added
 * once at the end. Fewer than two points give an empty output.
 */
#include "curves.h"

static Pt mid(Pt a, Pt b) { return {(a.x + b.x) / 2, (a.y + b.y) / 2}; }

static Pt quad_at(Pt a, Pt c, Pt b, double t) {
    double u = 1 - t;
    return {u * u * a.x + 2 * u * t * c.x + t * t * b.x, u * u * a.y + 2 * u * t * c.y + t * t * b.y};
}

static Pt cubic_at(const Pt* p, double t) {
    double u = 1 - t, a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
    return {a * p[0].x + b * p[1].x + c * p[2].x + d * p[3].x, a * p[0].y + b * p[1].y + c * p[2].y + d * p[3].y};
}

void sample_curve(const Pt* p, size_t n, bool closed, std::vector<Pt>& out) {
    out.clear();
    if (n < 2) return;
    if (!closed && (n == 3 || n == 4)) {
        for (int k = 0; k <= kCurveSteps; k++) {
            double t = (double)k / kCurveSteps;
            out.push_back(n == 3 ? quad_at(p[0], p[1], p[2], t) : cubic_at(p, t));
        }
        return;
    }
    for (size_t i = 0; i < n; i++) {
        const Pt& prev = p[(i + n - 1) % n];
        const Pt& next = p[(i + 1) % n];
        // An open curve's first piece starts on p[0] and its last ends on p[n-1]; every other
        // piece joins the midpoints of its point's neighbours.
        Pt start = (!closed && i == 0) ? p[0] : mid(prev, p[i]);
        Pt end = (!closed && i == n - 1) ? p[n - 1] : mid(p[i], next);
        // k stops short of kCurveSteps because each piece's end is the next piece's start, so no
        // point is written twice.
        for (int k = 0; k < kCurveSteps; k++) out.push_back(quad_at(start, p[i], end, (double)k / kCurveSteps));
    }
    // A closed output repeats its first sample, so the polyline ends where it began.
    out.push_back(closed ? out[0] : p[n - 1]);
}

void sample_spline(const Pt* p, size_t n, bool closed, std::vector<Pt>& out) {
    out.clear();
    if (n < 2) return;
    // Point i for i in -1 .. n: wrapped when closed, reflected past the ends when open.
    auto at = [&](long i) -> Pt {
        long m = (long)n;
        if (closed) return p[((i % m) + m) % m];
        // For example, p[0] = (0,0) and p[1] = (2,1) give (-2,-1).
        if (i < 0) return {2 * p[0].x - p[1].x, 2 * p[0].y - p[1].y};
        if (i >= m) return {2 * p[m - 1].x - p[m - 2].x, 2 * p[m - 1].y - p[m - 2].y};
        return p[i];
    };
    // A closed spline has one more segment than an open one, from p[n-1] back to p[0].
    const long segments = closed ? (long)n : (long)n - 1;
    for (long i = 0; i < segments; i++) {
        Pt a = at(i - 1), b = at(i), c = at(i + 1), d = at(i + 2);
        for (int k = 0; k < kCurveSteps; k++) {
            double t = (double)k / kCurveSteps, t2 = t * t, t3 = t2 * t;
            auto f = [&](double a, double b, double c, double d) {
                // At t = 0 this gives exactly b, so each segment starts on its own point.
                return 0.5 * (2 * b + (-a + c) * t + (2 * a - 5 * b + 4 * c - d) * t2 + (-a + 3 * b - 3 * c + d) * t3);
            };
            out.push_back({f(a.x, b.x, c.x, d.x), f(a.y, b.y, c.y, d.y)});
        }
    }
    out.push_back(closed ? out[0] : p[n - 1]);
}
