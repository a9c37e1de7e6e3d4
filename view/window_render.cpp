/*
 * Paints faces in software into a w x h buffer of four bytes per pixel, using clipped rectangle
 * fills, integer lines, scanline polygons, alpha blending, bilinear image scaling, and text drawn
 * through the platform's coverage mask. paint_canvas resets the shared nesting counter
 * vm.render_depth and calls paint_face. paint_face lays down the window background only at depth
 * 0, then the colour, gradient, arrow, DRAW output, edge, image and text, and then walks the pane.
 * For each child, draw_nested narrows the Surface's origin and clip, raises the depth, and
 * restores both when it returns or unwinds. The window code calls paint_window_background and
 * paint_button directly, and face_font with pf_font turns font fields into the platform's font
 * record.
 */
#include "window_render.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>
#include "codec/mold.h"
#include "core/frame.h"
#include "core/gc.h"
#include "core/series.h"
#include "core/symbol.h"
#include "draw.h"
#include "eval/func.h"
#include "face_fields.h"
#include "face_text.h"
#include "image_ops.h"
#include "render.h"
#include "text_layout.h"
#include "text_metrics.h"

// Nested faces deeper than this are not drawn (a pane holding itself ends here).
constexpr int kMaxPaneDepth = 10;
// The most faces a function pane is asked for: it is called with k = 1 up to this count. An
// iterator that keeps returning objects is cut off here.
constexpr int kMaxIteratorFaces = 600;

// The origin is left at 0,0 and the clip covers the whole buffer, since cx0 and cy0 keep their
// zero defaults.
Surface surface_of(uint8_t* px, int w, int h) {
    Surface s;
    s.px = px;
    s.w = w;
    s.h = h;
    s.cx1 = w;
    s.cy1 = h;
    return s;
}

namespace {

struct Rgb { uint8_t r, g, b; };

// Reads only the first three bytes of a tuple; a fourth byte is ignored. Any non-tuple gives dflt.
Rgb tuple_rgb(const Value& v, Rgb dflt) { return v.type == T_TUPLE ? Rgb{v.bytes[0], v.bytes[1], v.bytes[2]} : dflt; }
bool word_is(const Value& v, const char* name) { return v.type == T_WORD && sym_is(v.word.sym, name); }

// No bounds check is done here, so callers pass coordinates that are already clipped. Example:
// with w = 10, pixel (3, 2) starts at byte (2*10+3)*4 = 92.
uint8_t* pixel_at(Surface& s, int x, int y) { return s.px + ((size_t)y * s.w + x) * 4; }

// Local coordinates are relative to the surface origin; everything is clipped.
void fill_rect(Surface& s, int64_t x, int64_t y, int64_t w, int64_t h, Rgb c) {
    // The local rectangle is moved by the origin and intersected with the half-open clip [cx0,cx1)
    // x [cy0,cy1). Example: x = -5, w = 10, ox = 0, cx0 = 0 gives columns 0..4. A zero or negative
    // width leaves x1 <= x0, so nothing is written.
    int64_t x0 = std::max<int64_t>(x + s.ox, s.cx0), x1 = std::min<int64_t>(x + w + s.ox, s.cx1);
    int64_t y0 = std::max<int64_t>(y + s.oy, s.cy0), y1 = std::min<int64_t>(y + h + s.oy, s.cy1);
    for (int64_t j = y0; j < y1; j++)
        for (int64_t i = x0; i < x1; i++) {
            uint8_t* p = pixel_at(s, (int)i, (int)j);
            // The fourth byte is written as 0, which blend reads in a source pixel as fully
            // opaque.
            p[0] = c.r; p[1] = c.g; p[2] = c.b; p[3] = 0;
        }
}

// A single pixel, clipped like any rectangle.
void plot(Surface& s, int64_t x, int64_t y, Rgb c) { fill_rect(s, x, y, 1, 1, c); }

// Integer line stepping over both endpoints. Each step is plotted through fill_rect, so points off
// the clip cost a check but write nothing. The guard stops after 65536 steps, which ends lines
// from far-off coordinates such as a clamped arrow point.
void line(Surface& s, int64_t x0, int64_t y0, int64_t x1, int64_t y1, Rgb c) {
    int64_t dx = std::llabs(x1 - x0), dy = -std::llabs(y1 - y0);
    int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    int64_t err = dx + dy;
    for (int guard = 0; guard < 1 << 16; guard++) {
        plot(s, x0, y0, c);
        if (x0 == x1 && y0 == y1) break;
        // e2 decides whether to step in x, in y, or in both. Example from (0,0) to (3,1): dx = 3,
        // dy = -1, err = 2. The plots come out at (0,0), (1,0), (2,1) and (3,1).
        int64_t e2 = 2 * err;
        if (e2 >= dy) { err += dy; x0 += sx; }
        if (e2 <= dx) { err += dx; y0 += sy; }
    }
}

struct Pt { int64_t x, y; };

// Filled (pixel centres inside, even-odd) and outlined with a one-pixel line.
void polygon(Surface& s, const Pt* p, int n, Rgb c) {
    int64_t ymin = p[0].y, ymax = p[0].y;
    for (int i = 1; i < n; i++) { ymin = std::min(ymin, p[i].y); ymax = std::max(ymax, p[i].y); }
    // Rows are limited to the clip in local coordinates, so off-surface rows are never scanned.
    // The last row, cy1 - oy, lies one past the clip and fill_rect discards it.
    ymin = std::max<int64_t>(ymin, s.cy0 - s.oy);
    ymax = std::min<int64_t>(ymax, s.cy1 - s.oy);
    std::vector<double> xs;
    for (int64_t y = ymin; y <= ymax; y++) {
        double cy = y + 0.5;
        xs.clear();
        for (int i = 0; i < n; i++) {
            Pt a = p[i], b = p[(i + 1) % n];
            // An edge counts only when it crosses the centre line. Points are integers and the
            // line sits at y + 0.5, so no vertex lies on it. Horizontal edges are skipped, which
            // also keeps b.y - a.y from being zero below.
            if ((a.y <= cy) == (b.y <= cy)) continue;
            xs.push_back(a.x + (cy - a.y) * (double)(b.x - a.x) / (double)(b.y - a.y));
        }
        std::sort(xs.begin(), xs.end());
        // Sorted crossings pair up into inside spans (even-odd). An unpaired last crossing is
        // dropped.
        for (size_t k = 0; k + 1 < xs.size(); k += 2) {
            // ceil(x - 0.5) is the first pixel whose centre i + 0.5 is at or beyond x. Example:
            // crossings 2.3 and 5.8 give xa = 2 and xb = 6, which fills pixels 2..5, whose centres
            // 2.5..5.5 lie inside.
            int64_t xa = (int64_t)std::ceil(xs[k] - 0.5), xb = (int64_t)std::ceil(xs[k + 1] - 0.5);
            fill_rect(s, xa, y, xb - xa, 1, c);
        }
    }
    // The outline is drawn after the fill, so thin parts and edge pixels whose centres fall
    // outside still get coloured.
    for (int i = 0; i < n; i++) line(s, p[i].x, p[i].y, p[(i + 1) % n].x, p[(i + 1) % n].y, c);
}

// One source pixel over the surface. Premultiplied sources (DRAW output, which blends toward
// a clear pixel's black) are added as they are; others are weighed by their opacity first.
inline void blend(uint8_t* d, const uint8_t* src, bool premultiplied) {
    int a = 255 - src[3];
    if (a <= 0) return;
    for (int c = 0; c < 3; c++) {
        // A premultiplied channel cannot exceed its opacity, so it is capped at a before adding.
        // This keeps stray DRAW values from overflowing the mix.
        int sc = premultiplied ? std::min<int>(src[c], a) : src[c] * a / 255;
        d[c] = (uint8_t)std::min(255, sc + (d[c] * (255 - a) + 127) / 255);
    }
}

// Bilinear sample of an image at a real position (pixel centres at .5).
void sample(const ImageRec* im, double fx, double fy, uint8_t out[4]) {
    fx -= 0.5;
    fy -= 0.5;
    int x0 = (int)std::floor(fx), y0 = (int)std::floor(fy);
    double ax = fx - x0, ay = fy - y0;
    auto at = [&](int x, int y) {
        x = std::clamp(x, 0, im->width - 1);
        y = std::clamp(y, 0, im->height - 1);
        return im->pixels + ((size_t)y * im->width + x) * 4;
    };
    const uint8_t *p00 = at(x0, y0), *p10 = at(x0 + 1, y0), *p01 = at(x0, y0 + 1), *p11 = at(x0 + 1, y0 + 1);
    for (int c = 0; c < 4; c++) {
        double v = (p00[c] * (1 - ax) + p10[c] * ax) * (1 - ay) + (p01[c] * (1 - ax) + p11[c] * ax) * ay;
        out[c] = (uint8_t)std::lround(v);
    }
}

// The image drawn into the rectangle (x, y, w, h): one to one at its own size, otherwise
// stretched with smoothing.
void draw_image(Surface& s, const ImageRec* im, int64_t x, int64_t y, int64_t w, int64_t h, bool premultiplied) {
    if (!im || !im->pixels || w <= 0 || h <= 0) return;
    int64_t x0 = std::max<int64_t>(x + s.ox, s.cx0), x1 = std::min<int64_t>(x + w + s.ox, s.cx1);
    int64_t y0 = std::max<int64_t>(y + s.oy, s.cy0), y1 = std::min<int64_t>(y + h + s.oy, s.cy1);
    bool natural = w == im->width && h == im->height;
    uint8_t px[4];
    for (int64_t j = y0; j < y1; j++)
        for (int64_t i = x0; i < x1; i++) {
            int64_t lx = i - s.ox - x, ly = j - s.oy - y;
            const uint8_t* src;
            if (natural) {
                src = im->pixels + ((size_t)ly * im->width + lx) * 4;
            } else {
                // The destination pixel centre is mapped to image coordinates. Example: a
                // 4-pixel-wide image drawn 8 wide samples column lx = 0 at 0.25, which clamps to
                // pixel 0, and lx = 3 at 1.75, which blends pixels 1 and 2.
                sample(im, (lx + 0.5) * im->width / (double)w, (ly + 0.5) * im->height / (double)h, px);
                src = px;
            }
            blend(pixel_at(s, (int)i, (int)j), src, premultiplied);
        }
}

// One laid-out line in the font's colour at (x, y): each glyph placed at its caret, one
// pixel into its cell, through the window system's coverage mask. The mask spans the
// measured line plus room for slanted and overhanging strokes, never more.
void draw_text_line(Surface& s, const FaceFont& f, const uint8_t* text, const TextLine& line, const TextLayout& lay,
                    int64_t x, int64_t y, Rgb c) {
    // Lines are cut to 65536 bytes; the rest of a longer line is not drawn.
    int64_t n = std::min<int64_t>(line.end - line.start, 1 << 16);
    if (n <= 0) return;
    std::vector<int> pos((size_t)n + 1);
    // part walks the same n bytes that pos was sized for. Its third field, the width, is not
    // needed for the walk.
    TextLine part{line.start, line.start + n, 0};
    int64_t end = walk_line(text, part, lay, [&](int64_t i, int64_t cx) {
        // Caret values are capped at 2^30 so the cast to int cannot overflow.
        pos[(size_t)(i - line.start)] = (int)std::min<int64_t>(cx + 1, 1 << 30);
    });
    pos[(size_t)n] = (int)std::min<int64_t>(end + 1, 1 << 30);
    int64_t pad = lay.line_h / 3 + 2;
    int64_t bx0 = std::max<int64_t>(x + s.ox - pad, s.cx0), bx1 = std::min<int64_t>(x + s.ox + end + 2 + pad, s.cx1);
    int64_t by0 = std::max<int64_t>(y + s.oy, s.cy0), by1 = std::min<int64_t>(y + s.oy + lay.line_h + pad, s.cy1);
    // An empty intersection with the clip returns before any mask is allocated.
    if (bx0 >= bx1 || by0 >= by1) return;
    int mw = (int)(bx1 - bx0), mh = (int)(by1 - by0);
    std::vector<uint8_t> mask((size_t)mw * mh, 0);
    PfFont pf = pf_font(f);
    platform()->text_mask(&pf, (const char*)text + line.start, (int)n, pos.data(), mask.data(), mw, mh,
                          (int)std::max<int64_t>(x + s.ox - bx0, -(1 << 30)), (int)(y + s.oy - by0));
    const uint8_t col[3] = {c.r, c.g, c.b};
    for (int j = 0; j < mh; j++)
        for (int i = 0; i < mw; i++) {
            int a = mask[(size_t)j * mw + i];
            if (!a) continue;
            uint8_t* d = pixel_at(s, (int)(bx0 + i), (int)(by0 + j));
            // Mix with rounding. Example: colour 0 over a destination of 255 at a = 128 gives (0 +
            // 255*127 + 127)/255 = 127.
            for (int k = 0; k < 3; k++) d[k] = (uint8_t)((col[k] * a + d[k] * (255 - a) + 127) / 255);
        }
}

// Effect words gathered from a face's effect block. scale is the arrow's size as a fraction of
// half the shorter side, and draw holds the block that effect_draw_block returns.
struct Effects {
    bool fit = false, tile = false;
    bool gradient = false;
    Rgb g1{}, g2{};
    bool arrow = false;
    Rgb arrow_color{0, 0, 0};
    double scale = 0.7;
    int64_t degrees = 0;
    Value draw = val_none();
};

bool is_number(const Value& v) { return v.type == T_INTEGER || v.type == T_DECIMAL; }
double number_of(const Value& v) { return v.type == T_INTEGER ? (double)v.i : v.d; }

// The gradient after `gradient` at e[i]: an optional pair, then two tuples.
bool read_gradient(const Value* e, int64_t n, int64_t& i, Rgb& a, Rgb& b) {
    int64_t k = i + 1;
    if (k < n && e[k].type == T_PAIR) k++;
    if (k + 1 < n && e[k].type == T_TUPLE && e[k + 1].type == T_TUPLE) {
        a = tuple_rgb(e[k], {});
        b = tuple_rgb(e[k + 1], {});
        i = k + 1;
        return true;
    }
    return false;
}

// draw is read before the block test, so effect_draw_block sees every effect value. Non-word items
// and unknown words are passed over. colorize skips its single following item without using it.
Effects scan_effects(const Value& effect) {
    Effects fx;
    fx.draw = effect_draw_block(effect);
    if (effect.type != T_BLOCK) return fx;
    const Value* e = val_head(effect);
    int64_t n = val_len(effect);
    for (int64_t i = 0; i < n; i++) {
        const Value& v = e[i];
        if (v.type != T_WORD) continue;
        if (word_is(v, "fit")) fx.fit = true;
        else if (word_is(v, "tile") || word_is(v, "tile-view")) fx.tile = true;
        else if (word_is(v, "colorize")) i++;
        else if (word_is(v, "gradient")) fx.gradient |= read_gradient(e, n, i, fx.g1, fx.g2);
        else if (word_is(v, "arrow")) {
            fx.arrow = true;
            if (i + 1 < n && e[i + 1].type == T_TUPLE) fx.arrow_color = tuple_rgb(e[++i], {});
            if (i + 1 < n && is_number(e[i + 1])) {
                double sc = number_of(e[++i]);
                // A number above 1 is read as a percentage: 50 becomes 0.5, while 0.4 and 1 are
                // used as they are.
                fx.scale = sc > 1 ? sc / 100 : sc;
            }
            if (i + 2 < n && word_is(e[i + 1], "rotate") && is_number(e[i + 2])) {
                double d = number_of(e[i + 2]);
                // Non-finite angles become 0, and others are clamped to ±1e9, so the conversion to
                // an integer is defined.
                fx.degrees = std::isfinite(d) ? (int64_t)std::clamp(d, -1e9, 1e9) : 0;
                i += 2;
            }
        }
    }
    return fx;
}

// Colour of row `row` of `rows` between two colours, in integer steps (the top-level
// window's background and a face's gradient alike).
Rgb mix_row(Rgb a, Rgb b, int64_t row, int64_t rows) {
    int64_t u = rows > 1 ? std::clamp<int64_t>(row * 255 / (rows - 1), 0, 255) : 0;
    return Rgb{(uint8_t)((a.r * (255 - u) + b.r * u) / 255), (uint8_t)((a.g * (255 - u) + b.g * u) / 255),
               (uint8_t)((a.b * (255 - u) + b.b * u) / 255)};
}

// The shape is a unit arrow pointing up, since negative y is up in pixel rows. It is scaled, then
// turned about the face centre. Example: W = 100, H = 40, scale 0.7 gives sz = 14, putting the tip
// at (50, 7). At 90 degrees the tip moves to cx + 0.9*sz and points right, so positive angles turn
// clockwise on screen.
void paint_arrow(Surface& s, int W, int H, const Effects& fx) {
    static const double kShape[7][2] = {{-0.2, 0.9}, {0.2, 0.9}, {0.2, -0.15}, {0.5, -0.15},
                                        {0, -0.9}, {-0.5, -0.15}, {-0.2, -0.15}};
    double sz = std::min(W, H) * fx.scale * 0.5;
    double cx = W / 2.0, cy = H / 2.0;
    // Reducing modulo 360 before the conversion keeps the angle small.
    double th = (double)(fx.degrees % 360) * M_PI / 180.0;
    double cs = std::cos(th), sn = std::sin(th);
    Pt p[7];
    for (int i = 0; i < 7; i++) {
        double x = kShape[i][0], y = kShape[i][1];
        double px = cx + x * sz * cs - y * sz * sn, py = cy + x * sz * sn + y * sz * cs;
        // Coordinates are clamped before rounding so huge faces or scales stay within int64.
        p[i] = {(int64_t)std::llround(std::clamp(px, -1e9, 1e9)), (int64_t)std::llround(std::clamp(py, -1e9, 1e9))};
    }
    polygon(s, p, 7, fx.arrow_color);
}

// The edge size only decides whether a frame appears. The frame is always one pixel wide and one
// pixel in from the face border, grey by default. Faces under 3x3 get none.
void paint_edge(Surface& s, int W, int H, const Value& edge) {
    Value size = face_field_of(edge, "size", T_PAIR);
    if (size.type != T_PAIR || (size.pair.x <= 0 && size.pair.y <= 0)) return;
    Rgb c = tuple_rgb(face_field(edge, "color"), {110, 120, 130});
    if (W < 3 || H < 3) return;
    fill_rect(s, 1, 1, W - 2, 1, c);
    fill_rect(s, 1, H - 2, W - 2, 1, c);
    fill_rect(s, 1, 1, 1, H - 2, c);
    fill_rect(s, W - 2, 1, 1, H - 2, c);
}

// tile repeats the image at natural size from the top-left, clipping the last copies. fit
// stretches it to W x H. An image larger than the face in either direction is centred at natural
// size, so it crops evenly: 200x100 in a 150x150 face lands at (-25, 25). A smaller image is
// stretched to fill.
void paint_image(Surface& s, int W, int H, const ImageRec* im, const Effects& fx) {
    int64_t w = im->width, h = im->height;
    if (fx.tile) {
        for (int64_t y = 0; y < H; y += h)
            for (int64_t x = 0; x < W; x += w) draw_image(s, im, x, y, w, h, false);
    } else if (fx.fit) {
        draw_image(s, im, 0, 0, W, H, false);
    } else if (w > W || h > H) {
        draw_image(s, im, (W - w) / 2, (H - h) / 2, w, h, false);
    } else {
        draw_image(s, im, 0, 0, W, H, false);
    }
}

}  // namespace

// Defaults are Arial at 12, with the height clamped to 6..4096. style may be one word or a block
// of them; each known word adds its flag and others are ignored. The colour defaults to black and
// the shadow to 0x0.
FaceFont face_font(const Value& face) {
    FaceFont f;
    Value font = face_field_of(face, "font", T_OBJECT);
    Value name = face_field_of(font, "name", T_STRING);
    f.name = name.type == T_STRING ? std::string((const char*)val_bytes(name), (size_t)val_len(name)) : "Arial";
    Value size = face_field(font, "size");
    int64_t h = size.type == T_INTEGER ? size.i : 12;
    f.pf.height = (int)std::clamp<int64_t>(h, 6, 4096);
    f.pf.bold = f.pf.italic = f.pf.underline = 0;
    Value style = face_field(font, "style");
    auto style_word = [&](const Value& w) {
        if (word_is(w, "bold")) f.pf.bold = 1;
        else if (word_is(w, "italic")) f.pf.italic = 1;
        else if (word_is(w, "underline")) f.pf.underline = 1;
    };
    if (style.type == T_BLOCK)
        for (int64_t i = 0; i < val_len(style); i++) style_word(val_head(style)[i]);
    else style_word(style);
    // A pointer into f.name taken here could dangle once f is returned by value, so pf_font
    // attaches the name where it is used.
    f.pf.name = nullptr;
    Rgb c = tuple_rgb(face_field(font, "color"), {0, 0, 0});
    f.color[0] = c.r; f.color[1] = c.g; f.color[2] = c.b;
    Value sh = face_pair(font, "shadow", 0, 0);
    f.shadow_x = sh.pair.x;
    f.shadow_y = sh.pair.y;
    return f;
}


// The name pointer stays valid only while f lives and its name is unchanged.
PfFont pf_font(const FaceFont& f) {
    PfFont p = f.pf;
    p.name = f.name.c_str();
    return p;
}

// The first gradient with two tuples wins. Each row is shaded by its absolute row r0 + j out of
// total_h, so a slice painted behind a canvas matches the window's own background. Example: for
// total_h = 300 and r0 = 150, the first row uses u = 150*255/299 = 127. Otherwise the face colour
// is used, light grey by default.
void paint_window_background(const Value& wface, Surface& s, int r0, int width, int rows, int total_h) {
    Value effect = face_field_of(wface, "effect", T_BLOCK);
    if (effect.type == T_BLOCK) {
        const Value* e = val_head(effect);
        int64_t n = val_len(effect);
        for (int64_t i = 0; i < n; i++) {
            Rgb a, b;
            if (!word_is(e[i], "gradient") || !read_gradient(e, n, i, a, b)) continue;
            for (int j = 0; j < rows; j++) fill_rect(s, 0, j, width, 1, mix_row(a, b, r0 + j, total_h));
            return;
        }
    }
    fill_rect(s, 0, 0, width, rows, tuple_rgb(face_field(wface, "color"), {224, 224, 224}));
}

// The face text as the layout breaks it, placed in W x H by the font's align and valign.
static void paint_text(Surface& s, const Value& face, int W, int H, const FaceFont& f) {
    std::string text = face_text(face);
    if (text.empty()) return;
    Value para = face_field_of(face, "para", T_OBJECT);
    bool has_para = para.type == T_OBJECT;
    Value origin = has_para ? face_pair(para, "origin", 2, 2) : val_pair(0, 0);
    Value margin = has_para ? face_pair(para, "margin", 2, 2) : val_pair(0, 0);
    TextLayout lay = face_layout(face);
    const uint8_t* bytes = (const uint8_t*)text.data();
    std::vector<TextLine> lines = layout_lines(bytes, (int64_t)text.size(), lay);
    if (!text.empty() && text.back() == '\n') lines.pop_back();  // a final LF starts no line to draw
    int64_t ox = origin.pair.x, oy = origin.pair.y;
    // Example: W = 100 with origin 2 and margin 2 leaves 96 pixels for alignment. It never falls
    // below 8.
    int64_t avail = std::max<int64_t>(8, W - ox - margin.pair.x);
    int64_t total = lay.line_h * (int64_t)lines.size();
    Value font = face_field_of(face, "font", T_OBJECT);
    Value valign = face_field(font, "valign"), align = face_field(font, "align");
    int64_t y = oy;
    // Example: H = 50, oy = 2, bottom margin 2, and one line of 16 gives y = 2 + (50 - 2 - 2 -
    // 16)/2 = 17.
    if (word_is(valign, "middle")) y = oy + (H - oy - margin.pair.y - total) / 2;
    else if (word_is(valign, "bottom")) y = H - margin.pair.y - total;
    // Text taller than the face starts at the origin, so its first lines stay visible.
    if (y < oy) y = oy;
    Rgb c{f.color[0], f.color[1], f.color[2]};
    Rgb shade{(uint8_t)(c.r >> 2), (uint8_t)(c.g >> 2), (uint8_t)(c.b >> 2)};
    for (const TextLine& line : lines) {
        // Lines only move down, so once one starts below the clip no later line can show.
        if (y + s.oy >= s.cy1) break;
        int64_t x = ox;
        if (word_is(align, "center")) x = ox + (avail - line.width) / 2;
        else if (word_is(align, "right")) x = ox + avail - line.width;
        // Lines entirely above the clip are skipped, but y still advances past them.
        if (y + s.oy + lay.line_h > s.cy0) {
            if (f.shadow_x || f.shadow_y) draw_text_line(s, f, bytes, line, lay, x + f.shadow_x, y + f.shadow_y, shade);
            draw_text_line(s, f, bytes, line, lay, x, y, c);
        }
        y += lay.line_h;
    }
}

static void paint_face(const Value& face, Surface& s, int W, int H, const Value& window_face, int top, int window_h);

// Whether a nested face is drawn at all: visible, sized, and starting inside its parent.
static bool drawn_inside(const Value& child, int PW, int PH) {
    Value vis = face_field(child, "visible?");
    if (vis.type == T_LOGIC && !vis.i) return false;
    Value size = face_field(child, "size");
    if (size.type != T_PAIR || size.pair.x <= 0 || size.pair.y <= 0) return false;
    Value off = face_pair(child, "offset", 0, 0);
    return off.pair.x < PW && off.pair.y < PH;
}

// The child is taken by value and kept from the collector: its redraw may change the pane
// that held it, or drop it. Its fields are read again after the handler has run.
static void draw_nested(Surface& s, Value child, int PW, int PH) {
    if (child.type != T_OBJECT || !drawn_inside(child, PW, PH)) return;
    GcRootCells kept(&child, 1);
    Value redraw = face_field(face_field_of(child, "feel", T_OBJECT), "redraw");
    if (is_func_type(redraw.type)) {
        Value args[3] = {child, val_word(T_WORD, "draw"), val_int(0)};
        fn_call(redraw.fn, args, 3);
        if (!drawn_inside(child, PW, PH)) return;
    }
    Value size = face_field(child, "size");
    Value off = face_pair(child, "offset", 0, 0);
    Surface saved = s;
    int64_t nox = (int64_t)s.ox + off.pair.x, noy = (int64_t)s.oy + off.pair.y;
    int64_t w = std::min<int64_t>(size.pair.x, 1 << 24), h = std::min<int64_t>(size.pair.y, 1 << 24);
    // cx0 is narrowed before cx1 is clamped against the new cx0, so the clip can shrink to empty
    // but never invert. Example: with a parent clip of 0..100 and a child at x 150, both bounds
    // become 100 and the face is skipped below.
    s.cx0 = (int)std::clamp<int64_t>(std::max<int64_t>(s.cx0, nox), s.cx0, s.cx1);
    s.cy0 = (int)std::clamp<int64_t>(std::max<int64_t>(s.cy0, noy), s.cy0, s.cy1);
    s.cx1 = (int)std::clamp<int64_t>(std::min<int64_t>(s.cx1, nox + w), s.cx0, s.cx1);
    s.cy1 = (int)std::clamp<int64_t>(std::min<int64_t>(s.cy1, noy + h), s.cy0, s.cy1);
    s.ox = (int)std::clamp<int64_t>(nox, -(1 << 30), 1 << 30);
    s.oy = (int)std::clamp<int64_t>(noy, -(1 << 30), 1 << 30);
    vm.render_depth++;
    // The destructor also runs when a handler throws, so the origin, clip and depth are restored
    // on the way out.
    struct Restore {
        Surface& s;
        Surface saved;
        ~Restore() { s = saved; vm.render_depth--; }
    } restore{s, saved};
    // window_face is none and the depth is above zero, so the child never repaints the window
    // background.
    if (s.cx0 < s.cx1 && s.cy0 < s.cy1) paint_face(child, s, (int)w, (int)h, val_none(), 0, 0);
}

// The pane is kept from the collector and its length read again after every face: a
// handler may grow, shrink or replace it.
static void paint_pane(Surface& s, Value pane, int W, int H) {
    GcRootCells kept(&pane, 1);
    if (pane.type == T_OBJECT) { draw_nested(s, pane, W, H); return; }
    if (pane.type == T_BLOCK) {
        for (int64_t i = 0; i < val_len(pane); i++) draw_nested(s, val_head(pane)[i], W, H);
        return;
    }
    if (!is_func_type(pane.type)) return;
    for (int k = 1; k <= kMaxIteratorFaces; k++) {
        Value args[2] = {val_none(), val_int(k)};
        Value got;
        try {
            got = fn_call(pane.fn, args, 2);
        } catch (...) {
            break;  // the iterator ends at its first failure
        }
        if (got.type != T_OBJECT) break;
        draw_nested(s, got, W, H);
    }
}

// Steps paint over one another in this order, so the text covers the image, and nested faces cover
// everything.
static void paint_face(const Value& face, Surface& s, int W, int H, const Value& window_face, int top, int window_h) {
    Effects fx = scan_effects(face_field(face, "effect"));
    if (vm.render_depth == 0) {
        if (window_face.type == T_OBJECT) paint_window_background(window_face, s, top, W, H, window_h);
        else fill_rect(s, 0, 0, W, H, {224, 224, 224});
    }
    Value color = face_field(face, "color");
    if (color.type == T_TUPLE) fill_rect(s, 0, 0, W, H, tuple_rgb(color, {}));
    if (fx.gradient)
        for (int i = 0; i < H; i++) fill_rect(s, 0, i, W, 1, mix_row(fx.g1, fx.g2, i, H));
    if (fx.arrow) paint_arrow(s, W, H, fx);
    if (fx.draw.type == T_BLOCK && W > 0 && H > 0) {
        // The DRAW image starts fully clear, with its fourth byte at 255, so untouched pixels let
        // the face show through. unique_ptr frees it even if draw_run throws.
        std::unique_ptr<ImageRec, void (*)(ImageRec*)> im(image_new64(W, H), [](ImageRec* p) { img_free(p); });
        const uint8_t clear[4] = {0, 0, 0, 255};
        image_fill(im.get(), clear);
        draw_run(im.get(), fx.draw);
        draw_image(s, im.get(), 0, 0, W, H, true);
    }
    paint_edge(s, W, H, face_field_of(face, "edge", T_OBJECT));
    Value image = face_field_of(face, "image", T_IMAGE);
    if (image.type == T_IMAGE && image.img) paint_image(s, W, H, image.img, fx);
    FaceFont f = face_font(face);
    paint_text(s, face, W, H, f);
    // Panes nested more than kMaxPaneDepth deep are left undrawn.
    if (vm.render_depth <= kMaxPaneDepth) paint_pane(s, face_field(face, "pane"), W, H);
}

// The depth is zeroed so this canvas gets its background slice, then put back even on an
// exception. A canvas paint started inside another paint therefore leaves the outer depth intact.
void paint_canvas(const Value& face, Surface& s, int W, int H, const Value& window_face, int top, int window_h) {
    int saved = vm.render_depth;
    vm.render_depth = 0;
    struct Restore { int v; ~Restore() { vm.render_depth = v; } } restore{saved};
    paint_face(face, s, W, H, window_face, top, window_h);
}

// A two-tone bevel inside a one-pixel frame. A frame colour from edge/color sets the outer line, a
// light tone three quarters of the way toward white, and a dark tone at half. Disabled takes
// precedence over pressed.
void paint_button(const Value& face, Surface& s, int W, int H, int flags) {
    Rgb fill = tuple_rgb(face_field(face, "color"), {212, 208, 200});
    FaceFont f = face_font(face);
    Rgb text{f.color[0], f.color[1], f.color[2]};
    Value frame = face_field(face_field_of(face, "edge", T_OBJECT), "color");
    Rgb outer{110, 120, 130}, light{218, 221, 223}, dark{55, 60, 65};
    if (frame.type == T_TUPLE) {
        outer = tuple_rgb(frame, {});
        // Example: an outer channel of 110 gives (110 + 765)/4 = 218 and a dark channel of 55, the
        // same as the defaults.
        light = {(uint8_t)((outer.r + 765) / 4), (uint8_t)((outer.g + 765) / 4), (uint8_t)((outer.b + 765) / 4)};
        dark = {(uint8_t)(outer.r / 2), (uint8_t)(outer.g / 2), (uint8_t)(outer.b / 2)};
    }
    if (flags & PF_PAINT_DISABLED) {
        fill = {(uint8_t)(fill.r * 2 / 3), (uint8_t)(fill.g * 2 / 3), (uint8_t)(fill.b * 2 / 3)};
        text = {120, 120, 120};
    } else if (flags & PF_PAINT_PRESSED) {
        fill = {(uint8_t)(fill.r * 3 / 4), (uint8_t)(fill.g * 3 / 4), (uint8_t)(fill.b * 3 / 4)};
    }
    fill_rect(s, 0, 0, W, H, fill);
    fill_rect(s, 0, 0, W, 1, outer);
    fill_rect(s, 0, H - 1, W, 1, outer);
    fill_rect(s, 0, 0, 1, H, outer);
    fill_rect(s, W - 1, 0, 1, H, outer);
    fill_rect(s, 1, 1, W - 2, 1, light);
    fill_rect(s, 1, 1, 1, H - 2, light);
    fill_rect(s, 1, H - 2, W - 2, 1, dark);
    fill_rect(s, W - 2, 1, 1, H - 2, dark);
    std::string t = face_text(face);
    if (t.empty()) return;
    // One line, centred in the rectangle inset by 3 across and 1 down.
    TextLayout lay = face_layout(face);
    const uint8_t* bytes = (const uint8_t*)t.data();
    TextLine line{0, (int64_t)t.size(), 0};
    line.width = line_measure(bytes, line, lay);
    // Example: W = 80 and a text width of 40 give x = 3 + (74 - 40)/2 = 20.
    int64_t x = 3 + ((W - 6) - line.width) / 2, y = 1 + ((H - 2) - lay.line_h) / 2;
    Surface clip = s;
    // Clip bounds are in buffer coordinates, hence ox + 3. A long label is cut short of the frame
    // instead of drawn over it.
    clip.cx0 = std::max(s.cx0, s.ox + 3);
    clip.cx1 = std::min(s.cx1, s.ox + W - 3);
    draw_text_line(clip, f, bytes, line, lay, x, y, text);
}
