/*
 * Draws a face tree into a new image with no window involved. render_face sizes the image from the
 * face and starts it clear. It then layers, in this order, the face colour, the face image (scaled
 * and possibly colorized), the effect's draw block, a border from the edge object, the centred
 * text, and each pane face. Pane faces are rendered one level deeper and composited at their
 * offsets. Each temporary or child image is freed right after it is composited, and the level
 * count stops recursion at kMaxRenderLevel.
 */
#include "render.h"
#include <algorithm>
#include <cstring>
#include "core/frame.h"
#include "core/series.h"
#include "core/symbol.h"
#include "draw.h"
#include "face_fields.h"
#include "glyphs.h"
#include "image_ops.h"

// Faces nested this deep are not drawn: a face tree that holds itself ends here.
constexpr int kMaxRenderLevel = 9;

static bool is_word_named(const Value& v, const char* name) {
    return v.type == T_WORD && sym_is(v.word.sym, name);
}

// A word after `draw`: its value in its own context and the parents, else in the current one.
static Value block_of_word(const Value& w) {
    // The word's own binding is tried first; when it is unbound or not a block, the symbol is
    // searched in vm.current and its parents.
    Value* v = word_resolve(w);
    if (!v || v->type != T_BLOCK) v = frm_find_chain(vm.current, w.word.sym);
    return v && v->type == T_BLOCK ? *v : val_none();
}

// Only the first `draw` whose follower is a block, or a word resolving to a block, counts; a
// `draw` followed by anything else is passed over and the scan goes on. A `draw` in the last slot
// is never examined, since i + 1 < n.
Value effect_draw_block(const Value& effect) {
    if (effect.type == T_OBJECT) return face_field_of(effect, "draw", T_BLOCK);
    if (effect.type != T_BLOCK) return val_none();
    const Value* e = val_head(effect);
    int64_t n = val_len(effect);
    for (int64_t i = 0; i + 1 < n; i++) {
        if (!is_word_named(e[i], "draw")) continue;
        const Value& next = e[i + 1];
        if (next.type == T_BLOCK) return next;
        if (next.type == T_WORD || next.type == T_GET_WORD || next.type == T_LIT_WORD) {
            Value b = block_of_word(next);
            if (b.type == T_BLOCK) return b;
        }
    }
    return val_none();
}

// Points outside the image are dropped, so callers may pass borders and glyph cells that hang off
// the image.
static void set_pixel(ImageRec* im, int64_t x, int64_t y, const uint8_t rgbt[4]) {
    if (x >= 0 && y >= 0 && x < im->width && y < im->height)
        memcpy(im->pixels + ((size_t)y * im->width + x) * 4, rgbt, 4);
}

// Nearest-neighbour scaling of the face image into a clear image of the face's size, tinted
// toward a colour when the effect asks for `colorize`.
static ImageRec* scaled_face_image(const ImageRec* src, int64_t W, int64_t H, const Value& effect) {
    ImageRec* tmp = image_new64(W, H);
    const uint8_t clear[4] = {0, 0, 0, 255};
    image_fill(tmp, clear);
    if (!src || !src->pixels) return tmp;
    for (int64_t y = 0; y < H; y++) {
        // The source row is y * src->height / H and the source column is x * src->width / W.
        // Scaling a 4x2 image to 8x4 reads source row 1 for y = 2 and 3, and source column 3 for x
        // = 6 and 7.
        const uint8_t* row = src->pixels + (size_t)(y * src->height / H) * src->width * 4;
        uint8_t* d = tmp->pixels + (size_t)y * W * 4;
        for (int64_t x = 0; x < W; x++) memcpy(d + x * 4, row + (x * src->width / W) * 4, 4);
    }
    // colorize needs a tuple and an amount after it, so an effect shorter than three values skips
    // the scan.
    if (effect.type != T_BLOCK || val_len(effect) < 3) return tmp;
    const Value* e = val_head(effect);
    int64_t n = val_len(effect);
    for (int64_t i = 0; i + 2 < n; i++) {
        if (!is_word_named(e[i], "colorize") || e[i + 1].type != T_TUPLE) continue;
        const Value& amount = e[i + 2];
        // The amount defaults to 128 when it is neither an integer nor a decimal. A NaN decimal
        // gives 0, and other decimals are clamped before the cast so the conversion stays in
        // range; every amount then ends up in 0..255.
        int64_t u = 128;
        if (amount.type == T_INTEGER) u = amount.i;
        else if (amount.type == T_DECIMAL) u = amount.d != amount.d ? 0 : (int64_t)std::clamp(amount.d, -1.0, 256.0);
        u = std::clamp<int64_t>(u, 0, 255);
        const uint8_t* tint = e[i + 1].bytes;
        uint8_t* p = tmp->pixels;
        // Each RGB channel moves linearly toward the tint: with u = 128, channel 0 and tint 255
        // give (0*127 + 128*255)/255 = 128. The fourth byte is left as scaled.
        for (size_t k = 0, count = (size_t)W * (size_t)H; k < count; k++, p += 4)
            for (int c = 0; c < 3; c++) p[c] = (uint8_t)((p[c] * (255 - u) + u * tint[c]) / 255);
        // Only the first colorize in the effect applies.
        break;
    }
    return tmp;
}

static void draw_edge(ImageRec* im, const Value& edge) {
    Value color = face_field_of(edge, "color", T_TUPLE);
    Value size = face_field_of(edge, "size", T_PAIR);
    // The edge needs a colour tuple and a size pair with at least one positive part. Past that
    // check the size is not read, and the border drawn is one pixel wide on every side.
    if (color.type != T_TUPLE || size.type != T_PAIR || (size.pair.x <= 0 && size.pair.y <= 0)) return;
    // A fourth byte of 0 makes the border opaque, as with the face colour fill.
    const uint8_t c[4] = {color.bytes[0], color.bytes[1], color.bytes[2], 0};
    int64_t W = im->width, H = im->height;
    for (int64_t x = 0; x < W; x++) { set_pixel(im, x, 0, c); set_pixel(im, x, H - 1, c); }
    for (int64_t y = 0; y < H; y++) { set_pixel(im, 0, y, c); set_pixel(im, W - 1, y, c); }
}

struct GlyphPen {
    ImageRec* im;
    int64_t s;        // pixels per glyph dot
    uint8_t rgbt[4];  // opaque text colour
};

static void draw_glyph(const GlyphPen& pen, uint8_t c, int64_t x, int64_t y) {
    // Glyph rows are indexed from code 32, so c must lie in 32..126, as draw_text_line checks.
    // Each of the 8 rows is a bitmask with the leftmost dot in bit 7.
    const unsigned char* rows = kGlyphTable[c - 32];
    int64_t W = pen.im->width, H = pen.im->height;
    for (int r = 0; r < 8; r++)
        for (int b = 0; b < 8; b++) {
            if (!(rows[r] & (0x80 >> b))) continue;
            // Each set dot becomes an s-by-s block clipped to the image: with s = 2, dot b = 3 of
            // a glyph at x = 10 fills columns 16 and 17.
            int64_t x0 = std::max<int64_t>(x + b * pen.s, 0), x1 = std::min<int64_t>(x + (b + 1) * pen.s, W);
            int64_t y0 = std::max<int64_t>(y + r * pen.s, 0), y1 = std::min<int64_t>(y + (r + 1) * pen.s, H);
            for (int64_t py = y0; py < y1; py++)
                for (int64_t px = x0; px < x1; px++) set_pixel(pen.im, px, py, pen.rgbt);
        }
}

// One text from its index, centred on the row: LF goes back to the start column, a line down.
static void draw_text_line(const GlyphPen& pen, const Value& str, int64_t y) {
    const uint8_t* s = val_bytes(str);
    int64_t n = val_len(str);
    // The advance is 6 dots per character and a line is 9 dots, so a 10-byte text at s = 2 is 120
    // pixels wide and starts at x0 = 40 in a 200-pixel image.
    int64_t step = 6 * pen.s;
    // Centring uses the whole byte count, LFs included, so every line of a multi-line text starts
    // at the same column.
    int64_t x0 = (pen.im->width - step * n) / 2;
    if (x0 < 0) x0 = 0;
    int64_t x = x0;
    for (int64_t i = 0; i < n; i++) {
        uint8_t c = s[i];
        if (c == '\n') { x = x0; y += 9 * pen.s; continue; }
        // Glyphs wholly right of or below the image draw nothing; only the pen moves.
        if (c >= 32 && c <= 126 && x < pen.im->width && y < pen.im->height) draw_glyph(pen, c, x, y);
        x += step;
    }
}

static void draw_face_text(ImageRec* im, const Value& face) {
    Value text = face_field(face, "text");
    if (text.type != T_STRING && text.type != T_BLOCK) return;
    Value font = face_field_of(face, "font", T_OBJECT);
    int64_t size = face_number(font, "size", 0, true);
    Value sized = face_field(font, "size");
    int64_t s = 1;
    // The dot size comes from font/size only when that is a number. Sizes under 5 give 1;
    // otherwise it is (size + 4) / 9 capped at 8. Size 12 gives 1, 14 gives 2, and 80 gives 9,
    // capped to 8.
    if (sized.type == T_INTEGER || sized.type == T_DECIMAL) s = size < 5 ? 1 : std::min<int64_t>((size + 4) / 9, 8);
    Value color = face_field_of(font, "color", T_TUPLE);
    // The text colour starts as opaque black, and only the RGB bytes of font/color are copied over
    // it.
    GlyphPen pen{im, s, {0, 0, 0, 0}};
    if (color.type == T_TUPLE) memcpy(pen.rgbt, color.bytes, 3);
    // Vertically centres one glyph row. A block of strings also starts there and moves down 9 dots
    // per element, stopping once past the bottom edge.
    int64_t y = (im->height - 8 * s) / 2;
    if (y < 0) y = 0;
    if (text.type == T_STRING) { draw_text_line(pen, text, y); return; }
    const Value* e = val_head(text);
    // Non-string elements draw nothing but still take up a row.
    for (int64_t i = 0, n = val_len(text); i < n && y < im->height; i++, y += 9 * s)
        if (e[i].type == T_STRING) draw_text_line(pen, e[i], y);
}

static void draw_pane_face(ImageRec* im, Value child, int level) {
    if (child.type != T_OBJECT) return;
    // The child is rendered one level deeper; a non-object child, or one nested too deep, leaves
    // the image unchanged.
    Value img = render_face(child, level + 1);
    if (img.type != T_IMAGE) return;
    Value off = face_pair(child, "offset", 0, 0);
    image_composite(im, img.img, off.pair.x, off.pair.y);
    img_free(img.img);  // nothing else refers to the child's image
}

static Value render_size(const Value& face) {
    Value size = face_field(face, "size");
    // A face whose size is not a pair renders as 1x1. With an image and a size part below 1, the
    // image's own size is used instead; otherwise each part is held to at least 1.
    if (size.type != T_PAIR) return val_pair(1, 1);
    Value image = face_field_of(face, "image", T_IMAGE);
    if (image.type == T_IMAGE && image.img && (size.pair.x < 1 || size.pair.y < 1))
        return val_pair(std::max(image.img->width, 1), std::max(image.img->height, 1));
    return val_pair(std::max<int64_t>(size.pair.x, 1), std::max<int64_t>(size.pair.y, 1));
}

Value render_face(const Value& face, int level) {
    // The depth check comes before any allocation, so a face that contains itself costs nothing at
    // the cut-off level.
    if (level >= kMaxRenderLevel) return val_none();
    Value size = render_size(face);
    ImageRec* im = image_new64(size.pair.x, size.pair.y);
    const uint8_t clear[4] = {0, 0, 0, 255};
    image_fill(im, clear);
    Value result = image_value(im);
    Value color = face_field_of(face, "color", T_TUPLE);
    if (color.type == T_TUPLE) {
        const uint8_t c[4] = {color.bytes[0], color.bytes[1], color.bytes[2], 0};
        image_fill(im, c);
    }
    Value effect = face_field(face, "effect");
    Value image = face_field_of(face, "image", T_IMAGE);
    // The face image is scaled and colorized into a temporary image, composited at 0x0, and then
    // freed.
    if (image.type == T_IMAGE) {
        ImageRec* tmp = scaled_face_image(image.img, im->width, im->height, effect);
        image_composite(im, tmp, 0, 0);
        img_free(tmp);
    }
    Value draw = effect_draw_block(effect);
    // The draw block runs after the colour and image, so it paints over them and beneath the
    // border, text and panes.
    if (draw.type == T_BLOCK) draw_run(im, draw);
    draw_edge(im, face_field_of(face, "edge", T_OBJECT));
    draw_face_text(im, face);
    Value pane = face_field(face, "pane");
    if (pane.type == T_OBJECT) draw_pane_face(im, pane, level);
    else if (pane.type == T_BLOCK) {
        // A pane block is taken element by element; draw_pane_face skips elements that are not
        // objects.
        for (int64_t i = 0; i < val_len(pane); i++) draw_pane_face(im, val_head(pane)[i], level);
    }
    return result;
}
