// Sampling DRAW's curves and splines into polyline points.
#pragma once
#include <vector>
#include "raster.h"

constexpr int kCurveSteps = 24;  // samples per piece

// Three or four points, open: one Bezier. Otherwise one quadratic piece per point, between
// the midpoints of its neighbours (open curves start and end on their end points).
void sample_curve(const Pt* p, size_t n, bool closed, std::vector<Pt>& out);
// Catmull-Rom through every point; open ends extended by reflection, closed ones wrapped.
void sample_spline(const Pt* p, size_t n, bool closed, std::vector<Pt>& out);
