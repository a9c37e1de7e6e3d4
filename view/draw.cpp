// The DRAW interpreter: walks a block of commands and their arguments, keeping the
// graphics state of one run, and hands the shapes to the rasteriser.
#include "draw.h"
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <new>
#include <string>
#include <vector>
#include "core/frame.h"
#include "core/raise.h"
#include "core/series.h"
#include "core/symbol.h"
#include "codec/mold.h"
#include "curves.h"
#include "raster.h"

namespace {

// C_NONE is what command_of answers for a word with no row in kCommands, and step reports such a
// word as skipped. The other values are matched by the explicit cmd field of each row, so the
// order of this enum need not follow the table.
enum Cmd {
    C_NONE, C_PEN, C_FILL_PEN, C_LINE_WIDTH, C_COLOR, C_FLOOD, C_LINE, C_BOX, C_POLYGON, C_TRIANGLE,
    C_CIRCLE, C_ELLIPSE, C_CURVE, C_SPLINE, C_IMAGE, C_GRADIENT, C_TEXT, C_FONT, C_TRANSLATE, C_SCALE,
    C_ROTATE, C_SKEW, C_LINE_JOIN, C_LINE_PATTERN, C_ARC, C_CLIP, C_PUSH, C_POP, C_RESET, C_ANTI_ALIAS,
    C_LINE_CAP
};

// Every command the interpreter knows, with what `help draw` says of it. A command reads
// the arguments of the types it expects and leaves any other value for the next command.
struct Command { const char* name; Cmd cmd; const char* args; const char* what; const char* example; };
// Lookup scans this table in order, and draw_command_table emits the rows in the same order. A new
// command needs a row here and a case in step. A command with no case falls through both switches
// in step and silently consumes exactly one following value.
const Command kCommands[] = {
    {"pen", C_PEN, "colour", "colour of lines and outlines", "pen 255.0.0"},
    {"fill-pen", C_FILL_PEN, "colour", "fills the closed shapes that follow", "fill-pen 0.0.255"},
    {"line-width", C_LINE_WIDTH, "width", "width of lines in pixels", "line-width 3"},
    {"color", C_COLOR, "colour", "paints the whole image", "color 255.255.255"},
    {"flood", C_FLOOD, "", "paints the whole image with the fill pen, else the pen", "flood"},
    {"line", C_LINE, "point point ...", "lines joining the points", "line 10x10 90x50 10x90"},
    {"box", C_BOX, "corner corner", "rectangle between two corners", "box 10x10 90x60"},
    {"polygon", C_POLYGON, "point point point ...", "closed shape through the points", "polygon 10x10 90x10 50x80"},
    {"triangle", C_TRIANGLE, "point point point", "closed shape of three points", "triangle 10x90 50x10 90x90"},
    {"circle", C_CIRCLE, "centre radius", "circle; a pair radius makes an ellipse", "circle 50x50 30"},
    {"ellipse", C_ELLIPSE, "centre radii", "ellipse of x and y radii", "ellipse 50x50 40x20"},
    {"curve", C_CURVE, "[closed] point point ...", "smooth curve guided by the points", "curve 10x80 50x10 90x80"},
    {"spline", C_SPLINE, "[closed] [segments] point ...", "curve through the points", "spline closed 10x10 90x10 50x80"},
    {"image", C_IMAGE, "image [position [size]]", "copies an image, scaled to a size", "image (make image! 8x8) 10x10 32x32"},
    {"gradient", C_GRADIENT, "[offset] [colour [colour]]", "paints the rows from one colour to another", "gradient 255.0.0 0.0.255"},
    {"text", C_TEXT, "[placement] [position] string", "writes a string in the pen colour", "text 10x10 \"Hello\""},
    {"font", C_FONT, "size | [size: n] | font-object", "size of the text that follows", "font 24"},
    {"translate", C_TRANSLATE, "offset", "moves the origin of later shapes", "translate 20x20"},
    {"scale", C_SCALE, "factor | factors", "whole-number scale of later shapes", "scale 2"},
    {"rotate", C_ROTATE, "degrees", "turns later shapes about the origin", "rotate 45"},
    {"skew", C_SKEW, "value", "accepted; changes nothing", "skew 10"},
    {"line-join", C_LINE_JOIN, "style", "accepted; changes nothing", "line-join round"},
    {"line-pattern", C_LINE_PATTERN, "value", "accepted; changes nothing", "line-pattern 5"},
    {"arc", C_ARC, "centre radii start sweep [closed]", "accepted; draws nothing", "arc 50x50 30x30 0 90"},
    {"clip", C_CLIP, "origin [size]", "limits later painting to a rectangle", "clip 10x10 50x50"},
    {"push", C_PUSH, "", "saves the transform and clip", "push"},
    {"pop", C_POP, "", "restores the last saved transform and clip", "pop"},
    {"reset", C_RESET, "", "drops the transform, the clip and the saved states", "reset"},
    {"anti-alias", C_ANTI_ALIAS, "on | off", "smooth or hard edges", "anti-alias off"},
    {"line-cap", C_LINE_CAP, "butt | round | square", "shape of the ends of lines", "line-cap round"},
};

// Commands by the canonical (lower-case) symbol of their name, found once.
Cmd command_of(const Value& v) {
    // The canonical symbols are interned on the first call only, detected by an empty first slot.
    // Later calls compare pointers without touching the symbol table.
    static const Symbol* canons[std::size(kCommands)];
    if (!canons[0])
        for (size_t i = 0; i < std::size(kCommands); i++) canons[i] = sym_intern(kCommands[i].name)->canon;
    // The caller must pass a word; step checks T_WORD before calling. Comparing canonical symbols
    // lets any spelling of a name that shares the canonical symbol match its row.
    const Symbol* c = v.word.sym->canon;
    for (size_t i = 0; i < std::size(kCommands); i++)
        if (canons[i] == c) return kCommands[i].cmd;
    return C_NONE;
}

// Q2_DRAW_WARN=1: the first value each run skips is reported on the standard error stream,
// so that a block of unreduced words does not paint nothing without a word. Read once.
bool warnings_on() {
    // The lambda runs on the first call only, so the setting is fixed for the whole process.
    // Unset, empty or "0" leaves warnings off; any other text, such as "1" or "yes", turns them
    // on.
    static const bool on = [] {
        const char* e = getenv("Q2_DRAW_WARN");
        return e && *e && strcmp(e, "0") != 0;
    }();
    return on;
}

// The type is checked first, so a non-word value never has its word field read.
bool word_is(const Value& v, const char* name) { return is_word_type(v.type) && sym_is(v.word.sym, name); }

// A non-tuple gives black. A short tuple reads 0 for its missing channels, so 255.0 gives {255, 0,
// 0}. Bytes after the third are ignored.
Rgb colour_of(const Value& v) {
    if (v.type != T_TUPLE) return {0, 0, 0};
    auto byte = [&](int i) { return i < v.count ? v.bytes[i] : (uint8_t)0; };
    return {byte(0), byte(1), byte(2)};
}

// A decimal argument truncated toward zero as a whole number, clamped into 64 bits.
int64_t trunc_int(double d) {
    // NaN fails d == d and gives 0. The bounds of 9.2e18 lie just inside the int64 range, so the
    // final cast never overflows. For example, 1e19 gives INT64_MAX and -3.7 gives -3.
    if (!(d == d)) return 0;
    if (d >= 9.2e18) return INT64_MAX;
    if (d <= -9.2e18) return INT64_MIN;
    return (int64_t)d;
}

// A push at this depth is ignored, and so is a pop at depth 0.
const int kStackSize = 32;

// Holds the state that push and pop save: translation, scale factors, rotation in degrees, and the
// clip rectangle with its flag. Pen, fill, line width, font, anti-alias and cap are not saved, so
// they survive a pop.
struct DrawState {
    double tx = 0, ty = 0, sx = 1, sy = 1, rotation = 0;
    bool clip = false;
    int32_t cx1 = 0, cy1 = 0, cx2 = 0, cy2 = 0;
};

int32_t to_i32(int64_t v) { return (int32_t)std::clamp(v, (int64_t)INT32_MIN, (int64_t)INT32_MAX); }

// Holds one DRAW run: a cursor from p to end over the block, the graphics state, and scratch
// vectors reused by every command. cos_r, sin_r and target are derived from st.rotation and the
// clip, so any change to those must be followed by state_changed. Translation and scale need no
// such call, because real and whole_real read st directly. fill starts false, so closed shapes are
// outlines until a fill-pen.
struct Run {
    ImageRec* img;
    const Value* p;
    const Value* end;
    DrawState st;
    DrawState stack[kStackSize];
    int depth = 0;
    bool anti_alias = true;
    LineCap cap = CAP_BUTT;
    Rgb pen{255, 255, 255}, fill_colour{255, 255, 255};
    bool fill = false;
    int64_t line_width = 1;
    int64_t font_size = 12;
    double cos_r = 1, sin_r = 0;
    Target target;
    // This flag is cleared by the first report, so each run warns at most once.
    bool warn = warnings_on();
    Coverage cov;
    std::vector<Pt> pts, samples;
    std::vector<IPt> ipts;

    Run(ImageRec* image, const Value& block) : img(image) {
        p = val_head(block);
        end = p + val_len(block);
        // The first command needs a valid target and rotation, so they are derived here before any
        // step.
        state_changed();
    }

    void state_changed() {
        // Converts degrees to radians. For example, rotate 90 gives cos_r of about 0 and sin_r of
        // 1.
        double th = st.rotation * M_PI / 180;
        cos_r = std::cos(th), sin_r = std::sin(th);
        target = target_of(img, st.clip, st.cx1, st.cy1, st.cx2, st.cy2);
    }

    // ---- the block ----
    bool more() const { return p < end; }
    bool next_is(uint8_t type) const { return p < end && p->type == type; }
    // Returns null at the end of the block. Callers that dereference it directly have already
    // checked more or next_is.
    const Value* take() { return p < end ? p++ : nullptr; }

    // ---- the transform: scale, then rotation, then translation ----
    Pt real(const Value& pair) const {
        // Worked example: pair 10x0 with scale 2, rotate 90 and translate 5x5 gives x = 20, y = 0.
        // The result is (0·20 − 1·0 + 5 + 0.5, 1·20 + 0·0 + 5 + 0.5) = (5.5, 25.5). Translation is
        // added after scaling, so it is never scaled itself.
        const double x = (double)pair.pair.x * st.sx, y = (double)pair.pair.y * st.sy;
        return {cos_r * x - sin_r * y + st.tx + 0.5, sin_r * x + cos_r * y + st.ty + 0.5};
    }
    // The integer form, as reals (whole numbers of any size) and as clamped integers.
    Pt whole_real(const Value& pair) const {
        const double x = (double)pair.pair.x * st.sx, y = (double)pair.pair.y * st.sy;
        // Applies the same transform without the half offset, rounding halves away from zero. For
        // example, 2.5 becomes 3 and −2.5 becomes −3.
        return {std::round(cos_r * x - sin_r * y + st.tx), std::round(sin_r * x + cos_r * y + st.ty)};
    }
    IPt whole(const Value& pair) const {
        const Pt p = whole_real(pair);
        return {round_coord(p.x), round_coord(p.y)};
    }
    // The run of pairs that follows, in real form.
    void real_pairs(size_t limit = SIZE_MAX) {
        // Stops at the limit or at the first value that is not a pair, leaving that value for the
        // next step. So a fourth pair after triangle becomes the next step's value and is skipped
        // as not a command.
        pts.clear();
        while (pts.size() < limit && next_is(T_PAIR)) pts.push_back(real(*take()));
    }

    void step();
    // Callers in step write return skipped(...), which works because this returns void. The molded
    // value is cut to 40 characters and "..." is added.
    void skipped(const Value& v, const char* why, const char* command = nullptr) {
        if (!warn) return;
        warn = false;
        std::string text = mold_text(v, true);
        if (text.size() > 40) text.resize(40), text += "...";
        fprintf(stderr, "** DRAW skipped %s (%s)%s%s\n", text.c_str(), val_type_names[v.type], command ? command : "", why);
    }
    // A colour argument: anything else paints black, most often an unreduced colour word.
    Rgb colour_arg(const Value& v, const char* command) {
        // The warning text names the command. The hint about reducing is added only when the
        // argument is a word.
        if (v.type != T_TUPLE && warn) {
            std::string c = std::string(" where ") + command + " takes a colour (tuple!)";
            skipped(v, is_word_type(v.type) ? "; reduce or compose the block to use a word's value" : "", c.c_str());
        }
        return colour_of(v);
    }
    void stroke(const Pt* q, size_t n, bool closed, Rgb c) {
        // closed asks the polyline stroke to also join the last point back to the first.
        stroke_polyline(cov, target, q, n, (double)line_width, cap, closed, c);
    }

    void cmd_line();
    void cmd_box();
    void cmd_ellipse();
    void cmd_curve(bool spline);
    void cmd_image();
    void cmd_gradient();
    void cmd_text();
    void cmd_font(const Value& v);
    void cmd_clip();
};

void Run::cmd_line() {
    // The anti-aliased path strokes the real points as one polyline with the current cap. It draws
    // even a single point.
    if (anti_alias) {
        real_pairs();
        if (!pts.empty()) stroke(pts.data(), pts.size(), false, pen);
        return;
    }
    // The aliased path rounds points to whole pixels and draws each segment with thick_line,
    // ignoring the cap. A lone point draws nothing here.
    ipts.clear();
    while (next_is(T_PAIR)) ipts.push_back(whole(*take()));
    for (size_t i = 1; i < ipts.size(); i++) thick_line(target, ipts[i - 1], ipts[i], line_width, pen);
}

void Run::cmd_box() {
    Value zero = val_pair(0, 0);
    const Value a = next_is(T_PAIR) ? *take() : zero;
    const Value b = next_is(T_PAIR) ? *take() : zero;
    // The four corners are built from the untransformed pairs and then each is transformed, so
    // under rotation the box is drawn as a turned quadrilateral. A missing corner defaults to 0x0.
    const IPt q[4] = {whole(a), whole(val_pair(b.pair.x, a.pair.y)), whole(b), whole(val_pair(a.pair.x, b.pair.y))};
    if (fill) box_fill(target, q, fill_colour);
    // The outline is drawn after the fill, in the pen colour, through thick_line in both
    // anti-alias modes.
    for (int k = 0; k < 4; k++) thick_line(target, q[k], q[(k + 1) % 4], line_width, pen);
}

void Run::cmd_ellipse() {
    const Value centre = next_is(T_PAIR) ? *take() : val_pair(0, 0);
    int64_t rx = 0, ry = 0;
    // The value after the centre is always consumed. A pair gives separate x and y radii, a number
    // gives both, and any other type leaves both radii at 0.
    if (const Value* r = take()) {
        if (r->type == T_PAIR) rx = r->pair.x, ry = r->pair.y;
        else if (r->type == T_INTEGER) rx = ry = r->i;
        else if (r->type == T_DECIMAL) rx = ry = trunc_int(r->d);
    }
    if (!anti_alias) {
        // The aliased path transforms only the centre. The radii are scaled by the magnitude of
        // the scale, truncated, and not rotated.
        ellipse_aliased(target, whole_real(centre), std::trunc(std::fabs(st.sx) * (double)rx), std::trunc(std::fabs(st.sy) * (double)ry),
                        fill ? &fill_colour : nullptr, pen);
        return;
    }
    const Pt c = real(centre);
    const double rxa = std::fabs((double)rx * st.sx), rya = std::fabs((double)ry * st.sy);
    // The number of points is twice the larger radius, kept between 32 and 720. A radius of 30
    // gives 60 points, a radius of 5 gives 32, and a radius of 1000 gives 720.
    const double n = std::clamp(std::trunc(2 * std::max(rxa, rya)), 32.0, 720.0);
    pts.clear();
    for (int i = 0; i < (int)n; i++) {
        const double a = 2 * M_PI * i / n;
        pts.push_back({c.x + rxa * std::cos(a), c.y + rya * std::sin(a)});
    }
    // A filled ellipse has its outline stroked in the fill colour, not the pen, so no pen-coloured
    // edge shows.
    if (fill) {
        fill_polygon(cov, target, pts.data(), pts.size(), fill_colour);
        stroke(pts.data(), pts.size(), true, fill_colour);
    } else {
        stroke(pts.data(), pts.size(), true, pen);
    }
}

void Run::cmd_curve(bool spline) {
    bool closed = false;
    if (more() && word_is(*p, "closed")) closed = true, take();
    // A segment count is consumed and ignored.
    if (next_is(T_INTEGER)) take();
    real_pairs();
    // With fewer than two points nothing is drawn, but the points have already been consumed.
    if (pts.size() < 2) return;
    if (spline) sample_spline(pts.data(), pts.size(), closed, samples);
    else sample_curve(pts.data(), pts.size(), closed, samples);
    if (fill && closed) fill_polygon(cov, target, samples.data(), samples.size(), fill_colour);
    // closed reaches only the sampler and the fill test; the stroke itself is always passed as
    // open.
    stroke(samples.data(), samples.size(), false, pen);
}

void Run::cmd_image() {
    // When the value is not an image, nothing is consumed and the value is left for the next step.
    if (!next_is(T_IMAGE)) return;
    const ImageRec* src = take()->img;
    const IPt pos = next_is(T_PAIR) ? whole(*take()) : IPt{0, 0};
    int64_t tw = 0, th = 0;
    if (next_is(T_PAIR)) {
        const Value& size = *take();
        tw = size.pair.x, th = size.pair.y;
    }
    // The position and size are consumed even when the image has no pixels.
    if (!src || !src->pixels) return;
    auto scaled = [](int64_t side, double s) { return round_coord(std::trunc((double)side * std::fabs(s))); };
    // A missing or zero side becomes the image's side times the magnitude of the scale, truncated.
    // Any side still below 1 falls back to the natural size. For an 8x8 image: scale 2 gives
    // 16x16, scale 0 gives 0 and then 8, and a given side of −5 gives 8. The size is never
    // rotated.
    if (tw == 0) tw = scaled(src->width, st.sx);
    if (th == 0) th = scaled(src->height, st.sy);
    if (tw < 1) tw = src->width;
    if (th < 1) th = src->height;
    blit_scaled(target, src, pos, tw, th);
}

void Run::cmd_gradient() {
    // An offset pair is consumed and ignored.
    if (next_is(T_PAIR)) take();
    Rgb c1 = pen, c2 = fill_colour;
    // The colour values are taken whatever their type, so a following command word is consumed and
    // paints black.
    if (more()) {
        c1 = colour_of(*take());
        if (more()) c2 = colour_of(*take());
    }
    gradient_rows(target, c1, c2);
}

void Run::cmd_text() {
    static const char* const kPlacements[] = {"center", "right", "middle", "top", "bottom", "left"};
    // Placement words are consumed and have no effect on where the text goes.
    while (more() && is_word_type(p->type) &&
           std::any_of(std::begin(kPlacements), std::end(kPlacements), [&](const char* w) { return sym_is(p->word.sym, w); }))
        take();
    const IPt pos = next_is(T_PAIR) ? whole(*take()) : IPt{0, 0};
    // Without a string nothing is drawn, but the placement words and position have already been
    // consumed.
    if (!next_is(T_STRING)) return;
    const Value& text = *take();
    // A trailing block after the string is consumed and ignored.
    if (next_is(T_BLOCK)) take();
    // Font sizes of 4 or less draw at scale 1, larger ones at (size + 4) / 9 per bit.
    double s = font_size <= 4 ? 1.0 : (double)(font_size / 9 + (font_size % 9 + 4) / 9);
    // Worked example: font 14 gives 1 + (5 + 4) / 9 = 2, and a scale of 3 then gives 6. Font 12
    // gives 1. A font of 60 at scale 2 gives 14, which the next line clamps to 8.
    s = std::round(s * std::fabs(st.sx));
    const int64_t scale = s != s ? 1 : (int64_t)std::clamp(s, 1.0, 8.0);
    // The text takes the fill colour once a fill-pen has been set, else the pen.
    draw_glyphs(target, val_text(text), (size_t)val_len(text), pos, scale, fill ? fill_colour : pen);
}

void Run::cmd_font(const Value& v) {
    // The font value has already been taken by step. Types not handled below leave the size
    // unchanged.
    if (v.type == T_INTEGER) {
        font_size = v.i;
    } else if (v.type == T_BLOCK || v.type == T_PAREN) {
        const Value* e = val_head(v);
        // Only the first size: set-word that is followed by an integer counts.
        for (int64_t i = 0, n = val_len(v); i + 1 < n; i++)
            if (e[i].type == T_SET_WORD && sym_is(e[i].word.sym, "size") && e[i + 1].type == T_INTEGER) {
                font_size = e[i + 1].i;
                break;
            }
    } else if (v.type == T_WORD) {
        // The word is looked up from the current frame outward. Only an object whose size field is
        // an integer changes the font size.
        const Value* obj = vm.current ? frm_find_chain(vm.current, v.word.sym) : nullptr;
        if (obj && obj->type == T_OBJECT)
            if (const Value* size = frm_find(obj->obj, sym_intern("size")); size && size->type == T_INTEGER)
                font_size = size->i;
    }
}

void Run::cmd_clip() {
    if (next_is(T_PAIR)) {
        const Value& a = *take();
        st.cx1 = to_i32(a.pair.x), st.cy1 = to_i32(a.pair.y);
        if (next_is(T_PAIR)) {
            const Value& b = *take();
            // Each size is clamped to twice the int32 range before it is added, so the int64 sum
            // cannot overflow; the sum is then clamped into int32. For example, origin 10x10 with
            // size 50x50 gives corners 10,10 to 60,60. Clip corners are not transformed.
            st.cx2 = to_i32((int64_t)st.cx1 + std::clamp(b.pair.x, (int64_t)INT32_MIN * 2, (int64_t)INT32_MAX * 2));
            st.cy2 = to_i32((int64_t)st.cy1 + std::clamp(b.pair.y, (int64_t)INT32_MIN * 2, (int64_t)INT32_MAX * 2));
        }
    }
    // With no size, the far corner keeps its previous value. With no pair at all, clipping is
    // switched on with the previous rectangle.
    st.clip = true;
}

void Run::step() {
    // draw_run calls this only while values remain, so take is not null here. A value that is not
    // a word is reported and skipped one at a time.
    const Value& w = *take();
    if (w.type != T_WORD) return skipped(w, " where a command belongs");
    const Cmd cmd = command_of(w);
    switch (cmd) {
    case C_NONE: return skipped(w, ": not a DRAW command; help draw lists them");
    case C_FLOOD: return fill_all(target, fill ? fill_colour : pen);
    case C_LINE: return cmd_line();
    case C_BOX: return cmd_box();
    case C_POLYGON:
    case C_TRIANGLE: {
        // triangle reads at most three pairs, polygon reads as many as follow. Fewer than three
        // pairs draws nothing.
        const size_t limit = cmd == C_TRIANGLE ? 3 : SIZE_MAX;
        real_pairs(limit);
        if (pts.size() < 3) return;
        if (fill) fill_polygon(cov, target, pts.data(), pts.size(), fill_colour);
        return stroke(pts.data(), pts.size(), true, pen);
    }
    case C_CIRCLE:
    case C_ELLIPSE: return cmd_ellipse();
    case C_CURVE: return cmd_curve(false);
    case C_SPLINE: return cmd_curve(true);
    case C_IMAGE: return cmd_image();
    case C_GRADIENT: return cmd_gradient();
    case C_TEXT: return cmd_text();
    case C_CLIP: cmd_clip(); return state_changed();
    case C_PUSH:
        // State is copied by value, so a later pop restores exactly this transform and clip.
        if (depth < kStackSize) stack[depth++] = st;
        return;
    case C_POP:
        if (depth > 0) st = stack[--depth], state_changed();
        return;
    case C_RESET:
        // Reset clears the transform, clip, stack, anti-alias and cap. Pen, fill, line width and
        // font size remain as they were.
        st = DrawState{}, depth = 0, anti_alias = true, cap = CAP_BUTT;
        return state_changed();
    case C_ARC:
        // Consumes up to six pairs, numbers or words and stops early at any other type. Because
        // words count, a command word after fewer than six arguments is swallowed.
        for (int k = 0; k < 6 && more(); k++) {
            const uint8_t t = p->type;
            if (t != T_PAIR && t != T_INTEGER && t != T_DECIMAL && !is_word_type(t)) break;
            take();
        }
        return;
    case C_TRANSLATE:
        if (next_is(T_PAIR)) {
            const Value& v = *take();
            // Translate replaces the earlier offset rather than adding to it.
            st.tx = (double)v.pair.x, st.ty = (double)v.pair.y;
        }
        return;
    case C_ANTI_ALIAS:
        // A logic value or any word is accepted. Only off, false and none turn anti-aliasing off;
        // any other word turns it on. A value of any other type is left unconsumed.
        if (next_is(T_LOGIC)) anti_alias = take()->i != 0;
        else if (more() && is_word_type(p->type))
            anti_alias = !(word_is(*p, "off") || word_is(*p, "false") || word_is(*p, "none")), take();
        return;
    case C_LINE_CAP:
        if (more() && is_word_type(p->type)) {
            const Value& v = *take();
            // An unknown word gives CAP_BUTT.
            cap = word_is(v, "round") ? CAP_ROUND : word_is(v, "square") || word_is(v, "projecting") ? CAP_SQUARE : CAP_BUTT;
        }
        return;
    default: break;
    }
    // The commands of exactly one value; at the end of the block the run ends.
    const Value* v = take();
    // The value here is consumed whatever its type.
    if (!v) return;
    switch (cmd) {
    case C_PEN: pen = colour_arg(*v, "pen"); break;
    case C_FILL_PEN: fill_colour = colour_arg(*v, "fill-pen"), fill = true; break;
    case C_LINE_WIDTH:
        // A negative width is kept as it is. Any type other than a number resets the width to 1.
        line_width = v->type == T_INTEGER ? v->i : v->type == T_DECIMAL ? trunc_int(v->d) : 1;
        break;
    case C_COLOR: fill_all(target, colour_arg(*v, "color")); break;
    case C_FONT: cmd_font(*v); break;
    case C_SCALE: {
        double sx = 1, sy = 1;
        // A pair gives separate factors, an integer gives both, and a finite decimal is truncated,
        // so 2.7 gives 2. Anything else resets both factors to 1. The new scale replaces the old
        // one.
        if (v->type == T_PAIR) sx = (double)v->pair.x, sy = (double)v->pair.y;
        else if (v->type == T_INTEGER) sx = sy = (double)v->i;
        else if (v->type == T_DECIMAL && std::isfinite(v->d)) sx = sy = std::trunc(v->d);
        st.sx = sx, st.sy = sy;
        break;
    }
    case C_ROTATE:
        // Whole degrees; the angle's cosine and sine only depend on it modulo a full turn.
        st.rotation = v->type == T_INTEGER ? (double)(v->i % 360)
                    : v->type == T_DECIMAL && std::isfinite(v->d) ? std::fmod(std::trunc(v->d), 360.0) : 0;
        state_changed();
        break;
    default: break;  // skew, line-join, line-pattern: consumed
    }
}

}  // namespace

Value draw_command_table() {
    // Builds a flat block of four values per command: the name as a word, then the arguments,
    // description and example as strings.
    Value table = val_block((int)std::size(kCommands) * 4);
    for (const Command& c : kCommands)
        for (const char* field : {c.name, c.args, c.what, c.example})
            ser_append_value(table.ser, field == c.name ? val_word(T_WORD, field) : val_string(field));
    return table;
}

void draw_run(ImageRec* img, const Value& block) {
    // Only blocks and parens run; any other value, or an image without pixels, does nothing.
    if (!img || !img->pixels || (block.type != T_BLOCK && block.type != T_PAREN)) return;
    try {
        // The run lives inside the try, so its vectors are released during unwinding, before the
        // no-memory error is raised.
        Run run(img, block);
        while (run.more()) run.step();
    } catch (const std::bad_alloc&) {
        raise_no_memory();
    }
}
