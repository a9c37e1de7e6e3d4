// Colour-space natives, and the imaging services the core natives reach through hooks:
// decoding for load, PNG for save, faces for `to image!`.
#include <cmath>
#include "image_codec.h"
#include "natives/convert.h"
#include "natives/registry.h"
#include "render.h"

// Missing components read as 0, so a two-component tuple has blue 0.
static uint8_t tuple_byte(const Value& t, int i) { return i < t.count ? t.bytes[i] : 0; }

// Clamps into 0..255 and truncates any fraction.
static uint8_t byte_of(double v) { return v <= 0 ? 0 : v >= 255 ? 255 : (uint8_t)v; }

// A non-tuple comes back unchanged. All three outputs are bytes, with hue 0..360 scaled to 0..255.
// Example: 255.0.0 gives max 1, delta 1 and hue 0, which is raised to 360, so the result is
// 255.255.255; 0.255.0 takes the last branch with hue 120, so the result is 85.255.255.
NATIVE(n_rgb_to_hsv) {
    const Value& t = a[0];
    if (t.type != T_TUPLE) { *out = t; return; }
    double r = tuple_byte(t, 0) / 255.0, g = tuple_byte(t, 1) / 255.0, b = tuple_byte(t, 2) / 255.0;
    double max = std::fmax(r, std::fmax(g, b)), delta = max - std::fmin(r, std::fmin(g, b));
    double s = max == 0 ? 0 : delta / max;
    double hue = 0;
    if (delta != 0) {
        if (r == max) hue = (g - b) / delta * 60;
        else if (g != max) hue = ((r - g) / delta + 4) * 60;
        else hue = ((b - r) / delta + 2) * 60;
        if (hue < 0) hue += 360;
        if (hue == 0) hue = 360;  // red keeps the top of the hue scale
    }
    // The 0.0001 keeps a product that should be whole from truncating to one below it.
    uint8_t hsv[3] = {byte_of(hue * 255 / 360), byte_of(s * 255 + 0.0001), byte_of(max * 255 + 0.0001)};
    *out = val_tuple_n(hsv, 3);
}

// Reverses rgb-to-hsv, rounding to the nearest byte. Example: 255.255.255 gives hue 360 and x 0
// and takes the last branch, so 255.0.0 comes back.
NATIVE(n_hsv_to_rgb) {
    const Value& t = a[0];
    if (t.type != T_TUPLE) { *out = t; return; }
    double v = tuple_byte(t, 2) / 255.0;
    double c = v * tuple_byte(t, 1) / 255.0;
    double hue = tuple_byte(t, 0) * 360.0 / 255.0;
    double x = c * (1 - std::fabs(std::fmod(hue / 60, 2) - 1));
    double m = v - c;
    double r, g, b;
    if (hue < 60) r = c, g = x, b = 0;
    else if (hue < 120) r = x, g = c, b = 0;
    else if (hue < 180) r = 0, g = c, b = x;
    else if (hue < 240) r = 0, g = x, b = c;
    else if (hue < 300) r = x, g = 0, b = c;
    else r = c, g = 0, b = x;
    uint8_t rgb[3] = {byte_of((r + m) * 255 + 0.5), byte_of((g + m) * 255 + 0.5), byte_of((b + m) * 255 + 0.5)};
    *out = val_tuple_n(rgb, 3);
}


static bool save_png(const char* path, const Value& image) { return png_write(path, image.img); }

// Always reports success; the image is whatever render_face answers.
static bool face_to_image(const Value& face, Value* out) {
    *out = render_face(face);
    return true;
}

// The hooks are set as soon as this family is linked in, before start-up runs.
[[maybe_unused]] static const bool kHooksSet = [] {
    vm.load_image_hook = image_decode;
    vm.save_png_hook = save_png;
    vm.face_to_image_hook = face_to_image;
    return true;
}();

// The null entry ends the table; view_install registers this family along with the others.
extern const NativeImpl lib_colour[] = {
    {"rgb-to-hsv", n_rgb_to_hsv}, {"hsv-to-rgb", n_hsv_to_rgb}, {nullptr, nullptr}};
