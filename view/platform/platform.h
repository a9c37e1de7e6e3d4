// The window system as Dada sees it: top-level windows, child regions (canvases and native
// controls), timers, painting of pixel buffers, fonts and the notices coming back. Plain C
// types only, so the toolkit backend can live in a plugin loaded on first use.
#pragma once
#include <cstdint>

extern "C" {

typedef struct PfHandle PfHandle;  // a window or child control; opaque to Dada

enum PfChildKind { PF_CANVAS = 0, PF_BUTTON = 1, PF_FIELD = 2, PF_AREA = 3, PF_CHECK = 4, PF_RADIO = 5 };

enum PfNoticeType {
    PF_PAINT,     // repaint `target` now: answer with pf->present during the notice
    PF_DOWN,      // pointer button pressed (x, y local; button 1..3; count 2 for a double click)
    PF_UP,        // pointer button released
    PF_MOVE,      // pointer moved
    PF_KEY,       // key pressed: key (character code or PF_KEY_* code), mods
    PF_LEAVE,     // pointer left a canvas
    PF_FOCUS,     // keyboard focus entered (flag 1) or left (flag 0) a control
    PF_ACTIVATE,  // a top-level window became active (flag 1) or inactive (flag 0)
    PF_CLOSE,     // the user asks to close a top-level window; nothing is closed yet
    PF_DESTROY,   // the window or control is gone; its handle must not be used again
    PF_RESIZE,    // a top-level window's client area is now w x h
    PF_TIMER,     // the window's timer fired
    PF_CLICK,     // a native button was clicked, a check or radio toggled
};

enum { PF_MOD_SHIFT = 1, PF_MOD_CTRL = 2, PF_MOD_ALT = 4 };
// Keys without a character.
enum { PF_KEY_UP = 0x10001, PF_KEY_DOWN, PF_KEY_LEFT, PF_KEY_RIGHT, PF_KEY_HOME, PF_KEY_END,
       PF_KEY_PAGE_UP, PF_KEY_PAGE_DOWN, PF_KEY_INSERT, PF_KEY_DELETE, PF_KEY_F1 };

// Paint flags of PF_PAINT for buttons.
enum { PF_PAINT_PRESSED = 1, PF_PAINT_DISABLED = 2 };

struct PfNotice {
    int type;
    PfHandle* target;
    int x, y;      // pointer position, local to the target
    int w, h;      // PF_PAINT: the target's size; PF_RESIZE: the new client size
    int button;    // 1 left, 2 middle, 3 right
    int count;     // PF_DOWN: 2 for the second press of a double click
    uint32_t key;  // PF_KEY
    int mods;      // PF_MOD_* held
    int flag;      // PF_FOCUS / PF_ACTIVATE state; PF_PAINT_* for PF_PAINT
};

// Answers 1 when Dada consumed the notice: a consumed PF_KEY (and the character it would
// type) never reaches the focused control.
typedef int (*PfNoticeFn)(const PfNotice* n, void* ctx);

// What a file requester shows. A filter is a label and its patterns ("*.c;*.h").
struct PfFileRequest {
    const char* title;
    const char* directory;  // where it opens; "" leaves it to the window system
    const char* name;       // the proposed file name; "" for none
    const char* const* filter_labels;
    const char* const* filter_patterns;
    int filter_count;
    int multiple;  // open dialogs: several files may be chosen
    int save;      // a save dialog that asks before overwriting; else open, existing files only
};
typedef void (*PfPathFn)(const char* path, void* ctx);

struct PfFont {
    const char* name;  // typeface
    int height;        // character height in pixels
    int bold;
    int italic;
    int underline;
};

struct PlatformOps {
    const char* name;  // "headless" or "gtk"
    void (*set_notice)(PfNoticeFn fn, void* ctx);
    void (*screen_size)(int* w, int* h);

    // A top-level window whose client area is w x h, its outer corner at (x, y).
    PfHandle* (*window_new)(const char* title, int x, int y, int w, int h);
    // A child of a top-level window at client position (x, y).
    PfHandle* (*child_new)(PfHandle* window, int kind, const char* text, int x, int y, int w, int h);
    void (*destroy)(PfHandle* h);  // a window takes its children with it

    void (*set_title)(PfHandle* window, const char* title);
    void (*set_client_size)(PfHandle* window, int w, int h);
    void (*client_size)(PfHandle* window, int* w, int* h);
    void (*move_child)(PfHandle* child, int x, int y, int w, int h);
    void (*raise)(PfHandle* window);  // to the front, activated

    // Native controls: text (edit text up to cap - 1 bytes), check state, font, focus.
    void (*set_text)(PfHandle* child, const char* text);
    int (*get_text)(PfHandle* child, char* buf, int cap);  // bytes written
    void (*set_checked)(PfHandle* child, int on);
    int (*get_checked)(PfHandle* child);
    void (*set_font)(PfHandle* child, const PfFont* font);
    void (*focus)(PfHandle* child);

    void (*set_timer)(PfHandle* window, int ms);  // 0 stops it
    void (*invalidate)(PfHandle* h);             // a whole repaint soon
    // Inside PF_PAINT of `h`: its pixels, w x h opaque RGBA bytes (4th byte ignored).
    void (*present)(PfHandle* h, const uint8_t* rgba, int w, int hgt);

    // Fonts: the line height (cell height plus leading), and text drawn as coverage 0..255
    // into an 8-bit mask of mw x mh with the text's top-left corner at (x, y). With `pos`
    // (n + 1 entries) byte i's glyph starts pos[i] pixels right of x and the run ends at
    // pos[n]: glyphs sit where the layout measured them, narrowed when the font runs wider.
    int (*line_height)(const PfFont* font);
    void (*text_mask)(const PfFont* font, const char* text, int n, const int* pos, uint8_t* mask, int mw, int mh,
                      int x, int y);

    // Runs pending window-system work, waiting up to max_seconds for more; answers whether
    // any notice was delivered.
    int (*pump)(double max_seconds);

    // The pointer in a top-level window's client coordinates (0x0 when unknown).
    void (*pointer_position)(PfHandle* window, int* x, int* y);
    // The outer window's top-left corner on the screen, and moving it there.
    void (*window_position)(PfHandle* window, int* x, int* y);
    void (*move_window)(PfHandle* window, int x, int y);
    PfHandle* (*active_window)(void);  // the active top-level window, or null

    // Modal dialogs over `owner` (or none), run to their end; the other windows' notices
    // keep coming meanwhile. The file requester hands each chosen full path to `take` and
    // answers 1, or answers 0 when cancelled or when it cannot be shown.
    int (*request_file)(PfHandle* owner, const PfFileRequest* req, PfPathFn take, void* ctx);
    // A message box with an information sign and one button.
    void (*alert)(PfHandle* owner, const char* caption, const char* message);
};

// Entry point the toolkit plugin exports: its operations, or null when no display opens.
typedef const PlatformOps* (*PfPluginEntry)(void);
#define PF_PLUGIN_ENTRY "quarn_platform_open"
}

// A key code that stands for a character (not one of the PF_KEY_* codes).
inline bool pf_key_is_char(uint32_t key) {
    return key >= 32 && key != 127 && key < 0x110000 && !(key >= PF_KEY_UP && key < PF_KEY_F1 + 12);
}
// The UTF-8 bytes of a character code; answers their count.
inline int pf_utf8(uint32_t cp, char out[4]) {
    static const uint8_t lead[] = {0, 0, 0xC0, 0xE0, 0xF0};
    int n = cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4;
    for (int i = n - 1; i > 0; i--, cp >>= 6) out[i] = (char)(0x80 | (cp & 0x3F));
    out[0] = (char)(n == 1 ? cp : (lead[n] | cp));
    return n;
}

// The backend in use, chosen and opened on first call: the toolkit plugin when a display
// opens and Q2_HEADLESS is not set, else the in-memory one.
const PlatformOps* platform();
// Whether a backend was opened already (start-up must not open one).
bool platform_opened();

// The in-memory backend, for tests: its windows' pixels and its notices.
namespace headless {
const PlatformOps* ops();
// Client pixels of a top-level window as last painted (RGBA, w x h), after running pending
// repaints; null for an unknown or destroyed handle.
const uint8_t* window_pixels(PfHandle* window, int* w, int* h);
// Every live top-level window, newest first; count answered.
int windows(PfHandle** out, int cap);
// A child's kind, text, check state, rectangle; false for an unknown handle.
struct ChildState { int kind; const char* text; int checked; int x, y, w, h; int focused; };
bool child_state(PfHandle* child, ChildState* out);
int children(PfHandle* window, PfHandle** out, int cap);
int timer_ms(PfHandle* window);
const char* title(PfHandle* window);
void window_rect(PfHandle* window, int* x, int* y, int* w, int* h);
// Delivers a notice as if the user had acted (the state change is made first: a check
// toggles on PF_CLICK, a window's size changes on PF_RESIZE, a pointer notice moves the
// pointer). Answers what the callback answered; a key it did not consume types its
// character into the focused edit control, as a real one would.
int inject(const PfNotice& n);
// Types text into an edit control.
void type_text(PfHandle* child, const char* text);
// Dialogs never wait: each takes the next answer set here in advance, and an empty queue
// answers cancelled. An answer is a choice of n paths (n may be 0) or a cancel; an alert
// takes any answer.
void clear_dialog_answers();
void add_dialog_answer(int chosen, const char* const* paths, int n);
}
