// The window renderer: a canvas's face tree, window backgrounds and native buttons painted
// into an opaque pixel buffer that the window system then shows.
#pragma once
#include <string>
#include "core/image.h"
#include "core/value.h"
#include "platform/platform.h"

// Pixels of a paint: w x h RGBA (4th byte unused), an origin for nested faces and a clip,
// both in buffer coordinates.
struct Surface {
    uint8_t* px;
    int w, h;
    int ox = 0, oy = 0;
    int cx0 = 0, cy0 = 0, cx1 = 0, cy1 = 0;
};
Surface surface_of(uint8_t* px, int w, int h);

// A face's font as the window system takes it (the name is held here).
struct FaceFont {
    std::string name;
    PfFont pf;
    uint8_t color[3];
    int64_t shadow_x, shadow_y;
};
FaceFont face_font(const Value& face);
PfFont pf_font(const FaceFont& f);  // valid while f lives

// The face of a canvas, filling W x H; `window_face` (none! when the canvas has no Dada
// window) gives the background slice behind it, from client row `top` of a window whose
// client height is `window_h`.
void paint_canvas(const Value& face, Surface& s, int W, int H, const Value& window_face, int top, int window_h);
// Rows r0 .. r0 + rows - 1 of a top-level window's background into the surface's rows 0...
void paint_window_background(const Value& window_face, Surface& s, int r0, int width, int rows, int total_h);
// An owner-drawn button face in its state (PF_PAINT_* flags).
void paint_button(const Value& face, Surface& s, int W, int H, int flags);
