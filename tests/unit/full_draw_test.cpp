// DRAW's rasteriser against geometry, its aliased routines against a plain reference, its
// curves against their definitions, and whole scenes against committed golden images.
#include <gtest/gtest.h>
#include <zlib.h>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <vector>
#include "app/app.h"
#include "codec/scan.h"
#include "core/image.h"
#include "core/series.h"
#include "view/curves.h"
#include "view/draw.h"
#include "view/glyphs.h"
#include "view/raster.h"

namespace {

// Owns an ImageRec for the duration of a test. px addresses 4-byte pixels row by row, and all()
// gives a target with no clipping.
struct Img {
    ImageRec* rec;
    Img(int w, int h) : rec(img_new(w, h)) {}
    ~Img() { img_free(rec); }
    const uint8_t* px(int x, int y) const { return rec->pixels + ((size_t)y * rec->width + x) * 4; }
    Target all() const { return target_of(rec, false, 0, 0, 0, 0); }
};

double shoelace(const std::vector<Pt>& p) {
    double a = 0;
    // j trails i, starting at the last vertex, so the closing edge is included; the absolute value
    // makes either winding give a positive area.
    for (size_t i = 0, j = p.size() - 1; i < p.size(); j = i++) a += p[j].x * p[i].y - p[i].x * p[j].y;
    return std::fabs(a) / 2;
}

double summed(const Coverage& c) {
    // The total coverage of every cell in the buffer, compared against geometric area.
    double s = 0;
    for (int64_t r = 0; r < c.h; r++)
        for (int64_t m = 0; m < c.w; m++) s += c.cell(m, r);
    return s;
}

// ---- coverage agrees with geometry --------------------------------------------------------

TEST(Coverage, SummedCoverageOfSimplePolygonsIsTheirArea) {
    Img im(200, 200);
    Coverage cov;
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> coord(5, 195);
    for (int k = 0; k < 200; k++) {
        // A star-shaped polygon around a random centre: simple, usually concave.
        const double cx = coord(rng), cy = coord(rng);
        // Between 3 and 14 vertices. Each angle is jittered within its own sector, which keeps the
        // vertices in order around the centre, and each radius runs from 2 to just under 42.
        const int n = 3 + (int)(rng() % 12);
        std::vector<Pt> p;
        for (int i = 0; i < n; i++) {
            double a = 2 * M_PI * (i + 0.3 * (rng() % 100) / 100.0) / n;
            double r = 2 + (rng() % 4000) / 100.0;
            // Vertices are clamped into the 200x200 image, so the whole polygon lies inside the
            // coverage buffer.
            p.push_back({std::clamp(cx + r * std::cos(a), 0.0, 200.0), std::clamp(cy + r * std::sin(a), 0.0, 200.0)});
        }
        // begin sizes the buffer from the points and the target with a margin of 0; it returns
        // false when nothing overlaps the target.
        ASSERT_TRUE(cov.begin(im.all(), p.data(), p.size(), 0));
        cov.add_polygon(p.data(), p.size());
        const double area = shoelace(p);
        // Rows are sampled 32 times: an edge's error per row is at most 1/64 of its width.
        EXPECT_NEAR(summed(cov), area, 0.01 * area + 0.5) << "polygon " << k;
    }
}

TEST(Coverage, OverlapsAddUpAndWindingIsNonZero) {
    Img im(50, 50);
    Coverage cov;
    std::vector<Pt> sq = {{10, 10}, {30, 10}, {30, 30}, {10, 30}};
    // The same square, vertex order reversed.
    std::vector<Pt> back(sq.rbegin(), sq.rend());
    ASSERT_TRUE(cov.begin(im.all(), sq.data(), 4, 0));
    cov.add_polygon(sq.data(), 4);
    cov.add_polygon(back.data(), 4);  // the same square wound the other way adds again
    // Buffer cell (5,5) is pixel (15,15), and the value 2 shows that cells are not capped at 1
    // while coverage accumulates.
    EXPECT_FLOAT_EQ(cov.cell(5, 5), 2.0f);
    // A self-overlapping path, wound twice around the centre: still covered once.
    std::vector<Pt> twice;
    for (int i = 0; i < 10; i++) {
        // Steps of 72 degrees over ten points trace the same pentagon twice, which gives the
        // centre a winding number of 2.
        double a = 2 * M_PI * i * 2 / 10;
        twice.push_back({25 + 10 * std::cos(a), 25 + 10 * std::sin(a)});
    }
    ASSERT_TRUE(cov.begin(im.all(), twice.data(), twice.size(), 0));
    cov.add_polygon(twice.data(), twice.size());
    // begin clears the buffer, so the earlier squares are gone; cell indices are relative to x0
    // and y0.
    EXPECT_FLOAT_EQ(cov.cell(25 - cov.x0, 25 - cov.y0), 1.0f);
}

TEST(Coverage, EdgeCellsGetTheFractionTheirPositionImplies) {
    Img im(40, 40);
    Coverage cov;
    // x from 10.25 to 20.75, y from 5.5 to 15: left column 3/4, right column 3/4, the top
    // row half covered (16 of 32 sub-scanlines), interior cells whole.
    std::vector<Pt> r = {{10.25, 5.5}, {20.75, 5.5}, {20.75, 15}, {10.25, 15}};
    ASSERT_TRUE(cov.begin(im.all(), r.data(), 4, 0));
    cov.add_polygon(r.data(), 4);
    auto at = [&](int x, int y) { return cov.cell(x - cov.x0, y - cov.y0); };
    // Pixel columns 10 and 20 are covered over 0.75 of their width; the corner cell (10,5) is 0.75
    // times 0.5, which is 0.375.
    EXPECT_FLOAT_EQ(at(10, 8), 0.75f);
    EXPECT_FLOAT_EQ(at(20, 8), 0.75f);
    EXPECT_FLOAT_EQ(at(15, 8), 1.0f);
    EXPECT_FLOAT_EQ(at(15, 5), 0.5f);
    EXPECT_FLOAT_EQ(at(10, 5), 0.375f);
    EXPECT_EQ(cov.h, 10);  // rows 5 to 14: the bottom edge lies on row 15's top
    // A 45-degree edge through a cell's centre halves it.
    std::vector<Pt> tri = {{0, 0}, {30, 0}, {0, 30}};
    ASSERT_TRUE(cov.begin(im.all(), tri.data(), 3, 0));
    cov.add_polygon(tri.data(), 3);
    // The edge x + y = 30 passes through the centre (10.5, 19.5) of cell (10,19). Cell (10,18)
    // reaches at most x + y = 30, so it is fully inside.
    EXPECT_NEAR(cov.cell(10, 19), 0.5, 1e-6);
    EXPECT_NEAR(cov.cell(10, 18), 1.0, 1e-6);
    // Compositing that half: round half away from zero, transparency scaled alike.
    Img dst(40, 40);
    for (size_t i = 0; i < 40 * 40; i++) dst.rec->pixels[i * 4 + 3] = 255;
    // At half coverage, 255 gives 127.5 and rounds to 128, 100 gives 50, and 3 gives 1.5 and
    // rounds to 2. The fourth byte, starting at 255, also comes out at 128.
    cov.composite(dst.all(), Rgb{255, 100, 3});
    const uint8_t* p = dst.px(10, 19);
    EXPECT_EQ(p[0], 128);
    EXPECT_EQ(p[1], 50);
    EXPECT_EQ(p[2], 2);
    EXPECT_EQ(p[3], 128);
    EXPECT_EQ(dst.px(35, 35)[3], 255);  // cells at 0 leave the pixel alone
}

TEST(Coverage, CirclesCoverTheAreaOfTheirPolygon) {
    // The draw command's circle: n = 2r points (32 to 720), filled then compared.
    for (int r : {3, 10, 17, 40, 90, 400}) {
        // r = 3 gives 32 points, r = 17 gives 34, and r = 400 is capped at 720.
        const int n = std::clamp(2 * r, 32, 720);
        std::vector<Pt> p;
        for (int i = 0; i < n; i++) p.push_back({500 + r * std::cos(2 * M_PI * i / n), 500 + r * std::sin(2 * M_PI * i / n)});
        Img im(1000, 1000);
        Coverage cov;
        ASSERT_TRUE(cov.begin(im.all(), p.data(), p.size(), 0));
        cov.add_polygon(p.data(), p.size());
        EXPECT_NEAR(summed(cov), shoelace(p), 0.002 * shoelace(p) + 0.2) << "radius " << r;
    }
}

TEST(Coverage, BufferIsCutToTheTargetAndClip) {
    Img im(100, 80);
    Coverage cov;
    // Coordinates of ±1e30 are cut down to the image, giving a 100x80 buffer.
    std::vector<Pt> huge = {{-1e30, -1e30}, {1e30, -1e30}, {1e30, 1e30}, {-1e30, 1e30}};
    ASSERT_TRUE(cov.begin(im.all(), huge.data(), 4, 0));
    EXPECT_EQ(cov.w, 100);
    EXPECT_EQ(cov.h, 80);
    // The clip corners are inclusive: x from 10 to 29 gives a width of 20, and y from 20 to 24
    // gives a height of 5.
    Target clipped = target_of(im.rec, true, 10, 20, 29, 24);
    ASSERT_TRUE(cov.begin(clipped, huge.data(), 4, 0));
    EXPECT_EQ(cov.x0, 10);
    EXPECT_EQ(cov.y0, 20);
    EXPECT_EQ(cov.w, 20);
    EXPECT_EQ(cov.h, 5);
    std::vector<Pt> away = {{200, 200}, {300, 200}, {300, 300}};
    // A polygon lying entirely outside the image makes begin return false.
    EXPECT_FALSE(cov.begin(im.all(), away.data(), 3, 0));
}

TEST(Stroke, SegmentsAndCapsHaveTheirArea) {
    Img im(100, 100);
    Coverage cov;
    std::vector<Pt> seg = {{20.5, 50.5}, {60.5, 50.5}};
    // Round caps: both discs (48-gons of radius 3) lie half over the rectangle, and cells are
    // not capped until composited, so the sum holds two whole discs.
    const double disc = 24 * 9 * std::sin(2 * M_PI / 48);
    // A butt cap covers the 40-unit length at width 6; a square cap adds half the width (3) at
    // each end, for 46 by 6.
    struct { LineCap cap; double area; } rows[] = {{CAP_BUTT, 40 * 6}, {CAP_SQUARE, 46 * 6}, {CAP_ROUND, 40 * 6 + 2 * disc}};
    for (auto& row : rows) {
        // The fourth argument to begin widens the buffer beyond the points so that the stroke and
        // its caps fit.
        ASSERT_TRUE(cov.begin(im.all(), seg.data(), 2, 0.75 * 6 + 1));
        cov.add_segment(seg[0], seg[1], 6, row.cap);
        EXPECT_NEAR(summed(cov), row.area, 0.01 * row.area) << "cap " << (int)row.cap;
    }
    ASSERT_TRUE(cov.begin(im.all(), seg.data(), 2, 2));
    cov.add_segment(seg[0], seg[1], 0.005, CAP_SQUARE);  // thinner than 0.01: nothing
    EXPECT_EQ(summed(cov), 0);
}

// ---- aliased routines -------------------------------------------------------------------

// The squares of every Bresenham step, one step at a time.
std::set<std::pair<int64_t, int64_t>> reference_line(IPt a, IPt b, int64_t w, int W, int H) {
    std::set<std::pair<int64_t, int64_t>> px;
    int64_t dx = b.x - a.x, dy = b.y - a.y, adx = std::llabs(dx), ady = std::llabs(dy);
    // Each step stamps a square of side 2·half+1, with half = max(w,1)/2, so widths 0 and 1 give
    // single pixels and widths 2 and 3 give 3x3 squares.
    int64_t n = std::max(adx, ady), half = std::max(w, (int64_t)1) / 2;
    for (int64_t i = 0; i <= n; i++) {
        // The nearest whole point to the ideal line, halves rounding toward the end point.
        int64_t x = a.x + (adx >= ady ? (dx < 0 ? -i : i) : (dx < 0 ? -1 : 1) * (int64_t)std::floor((2.0 * i * adx + n) / (2.0 * n)));
        int64_t y = a.y + (adx >= ady ? (dy < 0 ? -1 : 1) * (n ? (int64_t)std::floor((2.0 * i * ady + n) / (2.0 * n)) : 0) : (dy < 0 ? -i : i));
        for (int64_t yy = y - half; yy <= y + half; yy++)
            for (int64_t xx = x - half; xx <= x + half; xx++)
                if (xx >= 0 && yy >= 0 && xx < W && yy < H) px.insert({xx, yy});
    }
    return px;
}

TEST(Aliased, ThickLinesMatchTheSquaresOfEveryStep) {
    std::mt19937 rng(3);
    for (int k = 0; k < 400; k++) {
        Img im(40, 30);
        // Endpoints run from -10 to 49 in x and from -10 to 39 in y, so many lines leave the 40x30
        // image; widths run from 0 to 6.
        IPt a{(int64_t)(rng() % 60) - 10, (int64_t)(rng() % 50) - 10}, b{(int64_t)(rng() % 60) - 10, (int64_t)(rng() % 50) - 10};
        int64_t w = rng() % 7;
        thick_line(im.all(), a, b, w, Rgb{1, 2, 3});
        auto want = reference_line(a, b, w, 40, 30);
        for (int y = 0; y < 30; y++)
            for (int x = 0; x < 40; x++)
                ASSERT_EQ(im.px(x, y)[0] == 1, want.count({x, y}) == 1)
                    << "line " << a.x << "," << a.y << " to " << b.x << "," << b.y << " width " << w << " at " << x << "," << y;
    }
}

TEST(Aliased, HugeSizesOnlyTouchTheImage) {
    Img im(64, 48);
    const auto start = std::chrono::steady_clock::now();
    thick_line(im.all(), IPt{-kCoordLimit, 3}, IPt{kCoordLimit, 40}, 5, Rgb{9, 9, 9});
    // An INT64_MAX width paints the whole image, as the corner checks show.
    thick_line(im.all(), IPt{10, 10}, IPt{11, 11}, INT64_MAX, Rgb{7, 7, 7});
    EXPECT_EQ(im.px(0, 0)[0], 7);
    EXPECT_EQ(im.px(63, 47)[0], 7);
    ellipse_aliased(im.all(), Pt{30, 30}, 1e300, 1e300, nullptr, Rgb{5, 5, 5});
    // An ellipse centred far outside leaves every pixel unchanged, so (0,0) keeps the value 7 from
    // the wide line.
    ellipse_aliased(im.all(), Pt{1.8e19, 0}, 4.6e19, 4.6e19, nullptr, Rgb{4, 4, 4});  // far outside
    EXPECT_EQ(im.px(0, 0)[0], 7);
    const Rgb f{6, 6, 6};
    // With a fill colour, a very wide ellipse of height 3 fills row 30 all the way to x = 0.
    ellipse_aliased(im.all(), Pt{30, 30}, 1e30, 3, &f, Rgb{5, 5, 5});
    EXPECT_EQ(im.px(0, 30)[0], 6);
    Img src(4, 4);
    blit_scaled(im.all(), src.rec, IPt{-kCoordLimit, 0}, INT64_MAX / 2, 1000000000000);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

TEST(Aliased, ZeroRadiusEllipsesDrawTheirCentreLine) {
    Img im(20, 20);
    // A zero x-radius gives the vertical centre line at x = 5, running from y = 5 - 3 to y = 5 +
    // 3.
    ellipse_aliased(im.all(), Pt{5, 5}, 0, 3, nullptr, Rgb{200, 0, 0});
    for (int y = 0; y < 20; y++)
        for (int x = 0; x < 20; x++) EXPECT_EQ(im.px(x, y)[0] == 200, x == 5 && y >= 2 && y <= 8) << x << "," << y;
    Img dot(20, 20);
    // With both radii zero, exactly one pixel is painted.
    ellipse_aliased(dot.all(), Pt{5, 5}, 0, 0, nullptr, Rgb{200, 0, 0});
    EXPECT_EQ(dot.px(5, 5)[0], 200);
    EXPECT_EQ(dot.px(5, 6)[0], 0);
}

// ---- curves and glyphs ------------------------------------------------------------------

TEST(Curves, SampleCountsAndEnds) {
    std::vector<Pt> out;
    Pt three[3] = {{0, 0}, {50, 100}, {100, 0}};
    // 24 steps plus the end point give 25 samples; at t = 1/2 the weights 1/4, 1/2 and 1/4 give
    // (50,50).
    sample_curve(three, 3, false, out);
    ASSERT_EQ(out.size(), 25u);
    EXPECT_DOUBLE_EQ(out[12].x, 50);
    EXPECT_DOUBLE_EQ(out[12].y, 50);  // the quadratic's middle: a quarter, a half, a quarter
    EXPECT_DOUBLE_EQ(out[24].x, 100);
    sample_curve(three, 3, true, out);  // closed: midpoint pieces, back to the first sample
    ASSERT_EQ(out.size(), 3u * 24 + 1);
    // A closed curve starts at the midpoint of the last and first points, (50,0), and uses three
    // pieces of 24 steps.
    EXPECT_DOUBLE_EQ(out[0].x, 50);
    EXPECT_DOUBLE_EQ(out[0].y, 0);
    EXPECT_DOUBLE_EQ(out.back().x, out[0].x);
    Pt five[5] = {{0, 0}, {10, 0}, {20, 10}, {30, 0}, {40, 0}};
    sample_curve(five, 5, false, out);
    ASSERT_EQ(out.size(), 5u * 24 + 1);
    EXPECT_DOUBLE_EQ(out[0].x, 0);
    EXPECT_DOUBLE_EQ(out.back().x, 40);
    sample_spline(five, 5, false, out);  // through every point, 24 samples apart
    // An open spline through five points has four segments, and every 24th sample lands on an
    // input point.
    ASSERT_EQ(out.size(), 4u * 24 + 1);
    for (int i = 0; i < 5; i++) {
        EXPECT_NEAR(out[i * 24].x, five[i].x, 1e-9);
        EXPECT_NEAR(out[i * 24].y, five[i].y, 1e-9);
    }
    sample_spline(five, 5, true, out);
    // A closed spline adds a fifth segment back to the start.
    EXPECT_EQ(out.size(), 5u * 24 + 1);
    sample_spline(five, 1, false, out);
    // A single point yields no samples.
    EXPECT_TRUE(out.empty());
}

TEST(Glyphs, FixedGlyphsAndTheStyleOfTheRest) {
    const unsigned char space[8] = {0, 0, 0, 0, 0, 0, 0, 0}, bang[8] = {0x20, 0x20, 0x20, 0x20, 0x20, 0, 0x20, 0},
                        zero[8] = {0x70, 0x58, 0xC8, 0xE8, 0xC8, 0x58, 0x70, 0}, A[8] = {0x30, 0x70, 0x70, 0x50, 0x58, 0xF8, 0xC8, 0},
                        a[8] = {0, 0, 0x70, 0x18, 0x78, 0xD8, 0x78, 0};
    // The table is indexed by character code minus 32.
    EXPECT_EQ(memcmp(kGlyphTable[' ' - 32], space, 8), 0);
    EXPECT_EQ(memcmp(kGlyphTable['!' - 32], bang, 8), 0);
    EXPECT_EQ(memcmp(kGlyphTable['0' - 32], zero, 8), 0);
    EXPECT_EQ(memcmp(kGlyphTable['A' - 32], A, 8), 0);
    EXPECT_EQ(memcmp(kGlyphTable['a' - 32], a, 8), 0);
    std::set<std::string> shapes;
    // Every printable glyph after the space must keep its two low bits clear in every row, leave
    // its eighth row zero, set at least one bit, and differ from all the others.
    for (int c = 33; c < 127; c++) {
        const unsigned char* g = kGlyphTable[c - 32];
        int bits = 0;
        for (int r = 0; r < 8; r++) {
            EXPECT_EQ(g[r] & 0x03, 0) << "glyph " << (char)c << " past column 6";
            bits += __builtin_popcount(g[r]);
        }
        EXPECT_EQ(g[7], 0) << "glyph " << (char)c << " in row 8";
        EXPECT_GT(bits, 0) << "glyph " << (char)c << " is empty";
        EXPECT_TRUE(shapes.insert(std::string((const char*)g, 8)).second) << "glyph " << (char)c << " repeats another";
    }
}

// ---- whole runs ---------------------------------------------------------------------------

void start() {
    // Startup runs only once for every test in this file.
    static bool started = [] { app_startup(); return true; }();
    (void)started;
}

ImageRec* run_script(const std::string& text) {
    start();
    // Answers the script's image, or null if its result is anything else.
    Value v = app_top_level(load_text(text.data(), text.size()));
    return v.type == T_IMAGE ? v.img : nullptr;
}

std::string fixture(const std::string& name) {
    std::string here = __FILE__;
    return here.substr(0, here.rfind("/unit/")) + "/fixtures/draw/" + name;
}

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

uint32_t be32(const std::string& s, size_t at) {
    return (uint32_t)(uint8_t)s[at] << 24 | (uint32_t)(uint8_t)s[at + 1] << 16 | (uint32_t)(uint8_t)s[at + 2] << 8 | (uint8_t)s[at + 3];
}

// RGBA rows of a PNG written by tests/fixtures/draw/rgba_to_png.py (8-bit RGBA, filter 0),
// alpha turned back into transparency.
bool read_golden(const std::string& path, int& w, int& h, std::vector<uint8_t>& px) {
    std::string f = slurp(path), z;
    // The 33 bytes are the 8-byte signature plus the IHDR chunk. Width and height are read
    // big-endian from offsets 16 and 20.
    if (f.size() < 33 || f.compare(1, 3, "PNG") != 0) return false;
    w = (int)be32(f, 16), h = (int)be32(f, 20);
    // Each chunk is a length, a type, its data and a CRC, so the walk advances by 12 + len; the
    // data of every IDAT chunk is joined for one inflate.
    for (size_t at = 8; at + 8 <= f.size();) {
        uint32_t len = be32(f, at);
        if (f.compare(at + 4, 4, "IDAT") == 0) z += f.substr(at + 8, len);
        at += 12 + len;
    }
    // Each row holds one filter byte followed by w·4 bytes of RGBA.
    std::vector<uint8_t> raw((size_t)h * (w * 4 + 1));
    uLongf n = raw.size();
    if (uncompress(raw.data(), &n, (const Bytef*)z.data(), z.size()) != Z_OK || n != raw.size()) return false;
    px.clear();
    for (int y = 0; y < h; y++) {
        // Only filter type 0 is accepted; any other filter makes the read fail.
        if (raw[(size_t)y * (w * 4 + 1)] != 0) return false;
        for (int x = 0; x < w * 4; x++) {
            uint8_t b = raw[(size_t)y * (w * 4 + 1) + 1 + x];
            // Each alpha byte b is stored as 255 - b.
            px.push_back(x % 4 == 3 ? 255 - b : b);
        }
    }
    return true;
}

// Each scene script answers an image; its pixels must equal the golden PNG's. On a
// difference the actual pixels are left as NAME.rgba in the working directory, which
// rgba_to_png.py turns into a new golden file (look at it before committing it).
class Golden : public ::testing::TestWithParam<const char*> {};

TEST_P(Golden, SceneMatchesItsImage) {
    const std::string name = GetParam();
    ImageRec* img = run_script(slurp(fixture(name + ".q")));
    ASSERT_NE(img, nullptr) << name << ".q does not answer an image";
    int w = 0, h = 0;
    std::vector<uint8_t> want;
    const bool have = read_golden(fixture(name + ".png"), w, h, want);
    const size_t n = (size_t)img->width * img->height * 4;
    const bool same = have && w == img->width && h == img->height && memcmp(want.data(), img->pixels, n) == 0;
    if (!same) {
        // The dump happens before the assertions, so the file is written even when the golden
        // image is missing or its size differs.
        std::ofstream out(name + ".rgba", std::ios::binary);
        out << img->width << " " << img->height << "\n";
        out.write((const char*)img->pixels, (std::streamsize)n);
    }
    ASSERT_TRUE(have) << "no readable " << name << ".png";
    ASSERT_EQ(w, img->width);
    ASSERT_EQ(h, img->height);
    size_t differ = 0, first = n;
    for (size_t i = 0; i < n; i++)
        if (want[i] != img->pixels[i]) differ++, first = std::min(first, i);
    // The first differing byte is reported as pixel x,y using first / 4.
    EXPECT_EQ(differ, 0u) << "first at pixel " << first / 4 % w << "," << first / 4 / w;
}

INSTANTIATE_TEST_SUITE_P(Draw, Golden, ::testing::Values("scene_shapes", "scene_aliased", "scene_state"));

}  // namespace

namespace {

// Random blocks from DRAW's vocabulary and its awkward values: every run must end
// without a fault, and (under the sanitizers) without touching memory outside the image.
TEST(DrawRobustness, RandomBlocksOfCommandsAndValues) {
    start();
    static const char* const kPieces[] = {
        "pen", "fill-pen", "line-width", "color", "flood", "line", "box", "polygon", "triangle",
        "circle", "ellipse", "curve", "spline", "image", "gradient", "text", "font", "translate",
        "scale", "rotate", "skew", "line-join", "line-pattern", "arc", "clip", "push", "pop",
        "reset", "anti-alias", "line-cap", "closed", "round", "square", "off", "center", "size:",
        "0x0", "3x4", "-5x7", "40x-2", "100x100", "9223372036854775807x-9223372036854775807",
        "-9223372036854775808x0", "0", "1", "-1", "7", "720", "9223372036854775807",
        "-9223372036854775808", "0.5", "-2.7", "1e300", "-1e300", "255.0.0", "1.2.3.4", "1.2",
        "\"A!\"", "\"^/x\"", "\"\"", "[size: 40]", "[]", "none", "true", "false", "#{00}",
        "spr", "big"};
    std::mt19937 rng(18);
    // spr and big are defined once before the loop; the trailing 1 makes that script answer a
    // non-image, which is ignored.
    std::string defs = "spr: draw 3x2 [pen 1.2.3 line 0x0 2x1] big: make object! [size: 9223372036854775807]\n";
    run_script(defs + "1");
    const auto start_time = std::chrono::steady_clock::now();
    for (int k = 0; k < 1500; k++) {
        // Two runs out of three draw on 19x13 and the third on 1x1.
        std::string text = "draw " + std::string(k % 3 ? "19x13" : "1x1") + " reduce [";
        for (int n = 5 + (int)(rng() % 40); n > 0; n--) {
            const char* piece = kPieces[rng() % std::size(kPieces)];
            // Words stay words inside reduce: quote them; values go as they are.
            bool word = (piece[0] >= 'a' && piece[0] <= 'z' && strcmp(piece, "none") && strcmp(piece, "true") &&
                         strcmp(piece, "false") && strcmp(piece, "spr") && strcmp(piece, "big"));
            text += std::string(" ") + (word && piece[strlen(piece) - 1] != ':' ? "'" : "") + piece;
        }
        text += "]";
        ImageRec* img = run_script(text);
        // Every run must still answer an image, whatever the block contains.
        ASSERT_NE(img, nullptr) << text;
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start_time, std::chrono::seconds(60));
}

}  // namespace
