// Built-in text metrics: character widths from fixed tables scaled by the font size, so
// measuring text gives the same answers with or without a window.
#pragma once
#include <cstdint>
#include "core/value.h"

constexpr int64_t kMaxFontSize = int64_t(1) << 32;

struct TextFont {
    int64_t size;  // character height in pixels
    bool mono;     // every character the same width
};

// The font of a face: font/size when a positive integer (else 12); monospaced when
// font/name mentions courier, fixed or mono in any letter case.
TextFont face_text_font(const Value& face);
int64_t char_width(uint8_t c, const TextFont& f);
int64_t line_height(const TextFont& f);
// Width of a run as the renderer lays it out: each character after the first overlaps
// its neighbour by two pixels.
int64_t run_width(const uint8_t* s, int64_t n, const TextFont& f);
// para/origin (0x0 when not a pair) plus font/offset when that is a pair.
Value text_origin(const Value& face);
