// The in-memory window system: windows are pixel buffers, controls are records, and notices
// come only from the pump (repaints, timers) and from tests injecting them.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <thread>
#include <vector>
#include "platform.h"
#include "view/glyphs.h"
#include "view/image_codec.h"

// One record per window or child control, made with new and deleted in hl_destroy or
// destroy_child. is_live finds a handle by searching g_windows and the children lists, and a
// handle is removed from them before it is deleted.
struct PfHandle {
    PfHandle* window = nullptr;  // null for a top-level window
    int kind = -1;               // child kind; -1 for a window
    std::string text;
    // Windows: screen position and client size. Children: position and size within the window.
    // Sizes are kept at 1 or more.
    int x = 0, y = 0, w = 0, h = 0;
    int checked = 0;
    int timer_ms = 0;
    // The steady-clock second when the next PF_TIMER is due; run_pending moves it on by timer_ms
    // after each firing.
    double timer_due = 0;
    // Only a window's flag makes the pump repaint. A child's change marks its window instead.
    bool dirty = true;
    bool alive = true;
    // Four bytes per pixel, RGB and then a zero byte, row after row: w * h * 4 bytes in all.
    std::vector<uint8_t> pixels;     // windows: the client area
    std::vector<PfHandle*> children;  // windows: in creation order
};

namespace {

PfNoticeFn g_notice = nullptr;
void* g_ctx = nullptr;
std::vector<PfHandle*> g_windows;  // newest first, live only
PfHandle* g_focus = nullptr;
PfHandle* g_painting = nullptr;    // the handle whose PF_PAINT is being answered
PfHandle* g_paint_window = nullptr;
PfHandle* g_pointer_window = nullptr;  // where the pointer last was, in client coordinates
int g_pointer_x = 0, g_pointer_y = 0;
constexpr int kScreenW = 1024, kScreenH = 768;

double now_seconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

int deliver(PfNotice n) {
    return g_notice ? g_notice(&n, g_ctx) : 0;
}

// A linear search over every window and its children. A handle is taken out of these lists before
// it is deleted, so a freed one is never found.
bool is_live(PfHandle* h) {
    if (!h) return false;
    for (PfHandle* w : g_windows) {
        if (w == h) return true;
        for (PfHandle* c : w->children) if (c == h) return true;
    }
    return false;
}

// Clipped to the client area, with the fourth byte always 0. Empty or negative sizes fill nothing.
void fill(PfHandle* win, int x, int y, int w, int h, uint8_t r, uint8_t g, uint8_t b) {
    for (int j = std::max(y, 0); j < std::min(y + h, win->h); j++)
        for (int i = std::max(x, 0); i < std::min(x + w, win->w); i++) {
            uint8_t* p = &win->pixels[((size_t)j * win->w + i) * 4];
            p[0] = r; p[1] = g; p[2] = b; p[3] = 0;
        }
}

// Edit, check and radio controls draw themselves plainly: a white box, a check box.
void paint_native(PfHandle* win, PfHandle* c) {
    if (c->kind == PF_FIELD || c->kind == PF_AREA) {
        fill(win, c->x, c->y, c->w, c->h, 128, 128, 128);
        fill(win, c->x + 1, c->y + 1, c->w - 2, c->h - 2, 255, 255, 255);
    } else {
        // Example: a 20x10 check gets a 10-pixel box with its top at y, and a mark 4 pixels
        // square, 3 pixels in from the box's corner.
        int box = std::min(13, std::min(c->w, c->h));
        int top = c->y + (c->h - box) / 2;
        fill(win, c->x, top, box, box, 128, 128, 128);
        fill(win, c->x + 1, top + 1, box - 2, box - 2, 255, 255, 255);
        if (c->checked) fill(win, c->x + 3, top + 3, box - 6, box - 6, 0, 0, 0);
    }
}

// Handlers run while painting may destroy the window or any child: every handle is checked
// again after each notice, and a destroyed one stops being painted into (hl_destroy).
void paint_window(PfHandle* win) {
    if (g_paint_window) return;  // no paint inside a paint: the outer one finishes it
    // Cleared to zero before every paint, so any part that no handler draws is black.
    win->pixels.assign((size_t)win->w * win->h * 4, 0);
    g_paint_window = win;
    PfNotice n{};
    n.type = PF_PAINT;
    n.target = win;
    n.w = win->w;
    n.h = win->h;
    g_painting = win;
    // The window paints first, then its children paint over it in creation order, so later
    // children lie on top.
    deliver(n);
    // The size is read again on every pass, because a handler may add or remove children.
    for (size_t i = 0; is_live(win) && i < win->children.size(); i++) {
        PfHandle* c = win->children[i];
        if (c->kind == PF_CANVAS || c->kind == PF_BUTTON) {
            n.target = c;
            n.w = c->w;
            n.h = c->h;
            g_painting = c;
            deliver(n);
        } else {
            paint_native(win, c);
        }
        if (is_live(c)) c->dirty = false;
    }
    g_painting = g_paint_window = nullptr;
    if (is_live(win)) win->dirty = false;
}

void hl_set_notice(PfNoticeFn fn, void* ctx) { g_notice = fn; g_ctx = ctx; }
void hl_screen_size(int* w, int* h) { *w = kScreenW; *h = kScreenH; }

// The newest window goes to the front, which also makes it what hl_active_window reports. A new
// window starts dirty, so the next pump paints it.
PfHandle* hl_window_new(const char* title, int x, int y, int w, int h) {
    PfHandle* win = new PfHandle;
    win->text = title ? title : "";
    win->x = x; win->y = y; win->w = std::max(w, 1); win->h = std::max(h, 1);
    g_windows.insert(g_windows.begin(), win);
    return win;
}

// The kind is stored as given. Canvases and buttons are painted through PF_PAINT, and every other
// kind is drawn by paint_native.
PfHandle* hl_child_new(PfHandle* window, int kind, const char* text, int x, int y, int w, int h) {
    if (!is_live(window) || window->window) return nullptr;
    PfHandle* c = new PfHandle;
    c->window = window;
    c->kind = kind;
    c->text = text ? text : "";
    c->x = x; c->y = y; c->w = std::max(w, 1); c->h = std::max(h, 1);
    window->children.push_back(c);
    window->dirty = true;
    return c;
}

// Clears the shared pointers that could still name c before PF_DESTROY goes out. Callers have
// already taken c out of its window's list, so is_live(c) is false inside the handler.
void destroy_child(PfHandle* c) {
    if (g_focus == c) g_focus = nullptr;
    if (g_painting == c) g_painting = nullptr;
    c->alive = false;
    PfNotice n{};
    n.type = PF_DESTROY;
    n.target = c;
    deliver(n);
    delete c;
}

// With Q2_HEADLESS_SNAPSHOT set, a window's last pixels are kept as a PNG file when it
// closes (PREFIX1.png, PREFIX2.png, ...): what a real window would have shown.
void snapshot(PfHandle* win) {
    static int count = 0;
    const char* prefix = getenv("Q2_HEADLESS_SNAPSHOT");
    if (!prefix || !*prefix) return;
    // A pending repaint is done first, unless a paint is already running, so the file shows the
    // window's current contents.
    if (win->dirty && !g_paint_window) paint_window(win);
    ImageRec im{win->w, win->h, win->pixels.data()};
    // Example: with prefix out/shot, the files are out/shot1.png, out/shot2.png and so on,
    // numbered across all windows in the order they close.
    png_write((std::string(prefix) + std::to_string(++count) + ".png").c_str(), &im);
}

// A child is taken out of its window, the window is marked dirty, and then the child is destroyed.
// A window is snapshotted and taken out of g_windows; its children get PF_DESTROY first and the
// window last.
void hl_destroy(PfHandle* h) {
    if (!is_live(h)) return;
    if (h->window) {
        auto& v = h->window->children;
        v.erase(std::remove(v.begin(), v.end(), h), v.end());
        h->window->dirty = true;
        destroy_child(h);
        return;
    }
    snapshot(h);
    // If the window is mid-paint, paint_window's loop stops at its is_live check, and later paints
    // can start again.
    if (g_paint_window == h) g_painting = g_paint_window = nullptr;
    g_windows.erase(std::remove(g_windows.begin(), g_windows.end(), h), g_windows.end());
    std::vector<PfHandle*> kids;
    // Swapped out first, so handlers run during destruction see an empty list and is_live fails
    // for every child.
    kids.swap(h->children);
    for (PfHandle* c : kids) destroy_child(c);
    PfNotice n{};
    n.type = PF_DESTROY;
    n.target = h;
    deliver(n);
    delete h;
}

void hl_set_title(PfHandle* w, const char* t) { if (is_live(w)) w->text = t ? t : ""; }
void hl_set_client_size(PfHandle* w, int cw, int ch) {
    if (!is_live(w)) return;
    w->w = std::max(cw, 1);
    w->h = std::max(ch, 1);
    w->dirty = true;
}
void hl_client_size(PfHandle* w, int* cw, int* ch) {
    *cw = is_live(w) ? w->w : 0;
    *ch = is_live(w) ? w->h : 0;
}
void hl_move_child(PfHandle* c, int x, int y, int w, int h) {
    if (!is_live(c) || !c->window) return;
    c->x = x; c->y = y; c->w = std::max(w, 1); c->h = std::max(h, 1);
    c->window->dirty = true;
}
// Moving the window to the front also makes it the active window.
void hl_raise(PfHandle* w) {
    if (!is_live(w)) return;
    g_windows.erase(std::remove(g_windows.begin(), g_windows.end(), w), g_windows.end());
    g_windows.insert(g_windows.begin(), w);
}
void hl_set_text(PfHandle* c, const char* t) { if (is_live(c)) { c->text = t ? t : ""; if (c->window) c->window->dirty = true; } }
int hl_get_text(PfHandle* c, char* buf, int cap) {
    if (!is_live(c) || cap <= 0) return 0;
    // Example: a 10-byte text with cap 8 copies 7 bytes, ends buf with a 0, and returns 7.
    int n = (int)std::min<size_t>(c->text.size(), (size_t)cap - 1);
    memcpy(buf, c->text.data(), n);
    buf[n] = 0;
    return n;
}
void hl_set_checked(PfHandle* c, int on) {
    if (!is_live(c) || !c->window) return;
    // Checking a radio first clears every radio in its window. Clearing one leaves the others
    // alone, and any nonzero on stores 1.
    if (c->kind == PF_RADIO && on)  // the radio buttons of a window are one group
        for (PfHandle* r : c->window->children) if (r->kind == PF_RADIO) r->checked = 0;
    c->checked = on != 0;
    c->window->dirty = true;
}
int hl_get_checked(PfHandle* c) { return is_live(c) ? c->checked : 0; }
// Fonts are not kept; only a repaint of the window follows.
void hl_set_font(PfHandle* c, const PfFont*) { if (is_live(c) && c->window) c->window->dirty = true; }
void hl_focus(PfHandle* c) { if (is_live(c)) g_focus = c; }
// The first tick comes ms from now. 0 or less stops the timer, since run_pending skips intervals
// that are not positive.
void hl_set_timer(PfHandle* w, int ms) {
    if (!is_live(w)) return;
    w->timer_ms = ms;
    w->timer_due = now_seconds() + ms / 1000.0;
}
// A child's change repaints its whole window.
void hl_invalidate(PfHandle* h) {
    if (!is_live(h)) return;
    (h->window ? h->window : h)->dirty = true;
}

// Copies RGB from rgba, whose rows are w * 4 bytes, into the window buffer at the target's offset,
// cut to the target's size and to the window. Outside the paint of h it does nothing. Example: a
// 100x20 button at (10,5) given a 120x20 image gets 100 columns, landing at x 10 to 109.
void hl_present(PfHandle* h, const uint8_t* rgba, int w, int hgt) {
    if (h != g_painting || !g_paint_window) return;
    PfHandle* win = g_paint_window;
    int ox = h == win ? 0 : h->x, oy = h == win ? 0 : h->y;
    int cw = std::min(w, h == win ? win->w : h->w), ch = std::min(hgt, h == win ? win->h : h->h);
    for (int j = 0; j < ch; j++) {
        int y = oy + j;
        if (y < 0 || y >= win->h) continue;
        for (int i = 0; i < cw; i++) {
            int x = ox + i;
            if (x < 0 || x >= win->w) continue;
            uint8_t* d = &win->pixels[((size_t)y * win->w + x) * 4];
            memcpy(d, rgba + ((size_t)j * w + i) * 4, 3);
            d[3] = 0;
        }
    }
}

// The built-in glyphs, each dot an s x s block, s growing with the height.
int glyph_scale(const PfFont* f) { return std::max(1, std::min(8, (f->height + 4) / 9)); }
// Height 14 gives a scale of 2 and a line of 19 pixels.
int hl_line_height(const PfFont* f) { return 9 * glyph_scale(f) + 1; }
// With positions a glyph's six columns are spread over its cell, so a line of the built-in
// glyphs spans what the layout measured.
void hl_text_mask(const PfFont* f, const char* text, int n, const int* pos, uint8_t* mask, int mw, int mh, int x0,
                  int y) {
    int s = glyph_scale(f);
    for (int k = 0; k < n; k++) {
        // Without pos, each byte takes 6 * s pixels: with s at 2, the third byte starts at x0 +
        // 24.
        int64_t x = x0 + (pos ? pos[k] : 6 * s * k);
        // With pos, dot column b covers cell * b / 6 to cell * (b + 1) / 6, so a 9-pixel cell puts
        // the six columns at 0, 1, 3, 4, 6 and 7.
        int64_t cell = pos ? std::max(pos[k + 1] - pos[k], 1) : 6 * s;
        unsigned char c = (unsigned char)text[k];
        // Bytes outside printable ASCII, including every byte of a multibyte character, draw
        // nothing but still take up their cell.
        if (c < 32 || c > 126) continue;
        const unsigned char* rows = kGlyphTable[c - 32];
        for (int r = 0; r < 8; r++)
            for (int b = 0; b < 8; b++) {
                bool on = (rows[r] & (0x80 >> b)) || (f->underline && r == 7 && b < 6);
                if (!on) continue;
                int64_t px0 = std::max<int64_t>(x + b * cell / 6, 0), px1 = std::min<int64_t>(x + (b + 1) * cell / 6, mw);
                for (int py = std::max(y + r * s, 0); py < std::min(y + (r + 1) * s, mh); py++)
                    for (int64_t px = px0; px < px1; px++) mask[(size_t)py * mw + px] = 255;
            }
    }
}

// Paints each dirty window, then fires each timer that is due, and returns 1 if anything was
// delivered. The window list is copied because handlers may open or close windows.
int run_pending() {
    int delivered = 0;
    std::vector<PfHandle*> wins = g_windows;
    for (PfHandle* w : wins)
        if (is_live(w) && w->dirty) { paint_window(w); delivered = 1; }
    double t = now_seconds();
    wins = g_windows;
    for (PfHandle* w : wins) {
        if (!is_live(w) || w->timer_ms <= 0 || t < w->timer_due) continue;
        // The next due time counts from now, not from the time that was missed, so a late pump
        // fires each timer at most once.
        w->timer_due = t + w->timer_ms / 1000.0;
        PfNotice n{};
        n.type = PF_TIMER;
        n.target = w;
        deliver(n);
        delivered = 1;
    }
    return delivered;
}

// Runs whatever is due at once. Until max_seconds have passed, it then sleeps toward the next
// timer, 50 ms at most per step, and runs again. With 0 it only runs what is already pending.
int hl_pump(double max_seconds) {
    double end = now_seconds() + std::max(0.0, max_seconds);
    int delivered = run_pending();
    while (now_seconds() < end) {
        double next = end;
        for (PfHandle* w : g_windows) if (w->timer_ms > 0) next = std::min(next, w->timer_due);
        double wait = next - now_seconds();
        if (wait > 0) std::this_thread::sleep_for(std::chrono::duration<double>(std::min(wait, 0.05)));
        delivered |= run_pending();
    }
    return delivered;
}

void hl_pointer_position(PfHandle* w, int* x, int* y) {
    // Only the window last hit by an injected mouse notice reports a position; every other window
    // reports 0, 0.
    bool here = is_live(w) && w == g_pointer_window;
    *x = here ? g_pointer_x : 0;
    *y = here ? g_pointer_y : 0;
}
void hl_window_position(PfHandle* w, int* x, int* y) {
    *x = is_live(w) ? w->x : 0;
    *y = is_live(w) ? w->y : 0;
}
void hl_move_window(PfHandle* w, int x, int y) {
    if (is_live(w) && !w->window) { w->x = x; w->y = y; }
}
PfHandle* hl_active_window() { return g_windows.empty() ? nullptr : g_windows.front(); }

// Dialogs answer from the queue at once: a script under test has set what the user does.
struct DialogAnswer {
    bool chosen;
    std::vector<std::string> paths;
};
// Answers queued by add_dialog_answer and used in order. An empty queue answers as a cancelled
// dialog.
std::deque<DialogAnswer> g_answers;

DialogAnswer next_answer() {
    if (g_answers.empty()) return {false, {}};
    DialogAnswer a = std::move(g_answers.front());
    g_answers.pop_front();
    return a;
}

// While a real dialog is up the other windows still repaint and tick: what is due now is
// delivered before the answer.
int hl_request_file(PfHandle*, const PfFileRequest*, PfPathFn take, void* ctx) {
    run_pending();
    DialogAnswer a = next_answer();
    if (!a.chosen) return 0;
    // Each queued path goes to take in turn; the request's settings play no part in the answer.
    for (const std::string& p : a.paths) take(p.c_str(), ctx);
    return 1;
}

void hl_alert(PfHandle*, const char*, const char*) {
    run_pending();
    // An alert uses up one queued answer and ignores what it says.
    next_answer();
}

const PlatformOps kHeadless = {
    "headless", hl_set_notice, hl_screen_size, hl_window_new, hl_child_new, hl_destroy,
    hl_set_title, hl_set_client_size, hl_client_size, hl_move_child, hl_raise,
    hl_set_text, hl_get_text, hl_set_checked, hl_get_checked, hl_set_font, hl_focus,
    hl_set_timer, hl_invalidate, hl_present, hl_line_height, hl_text_mask, hl_pump,
    hl_pointer_position, hl_window_position, hl_move_window, hl_active_window,
    hl_request_file, hl_alert};

}  // namespace

namespace headless {
const PlatformOps* ops() { return &kHeadless; }

// Paints a dirty window first and returns null if the window is gone afterwards, since a paint
// handler may destroy it. The pointer points into the window's own buffer.
const uint8_t* window_pixels(PfHandle* window, int* w, int* h) {
    if (!is_live(window) || window->window) return nullptr;
    if (window->dirty) paint_window(window);
    if (!is_live(window)) return nullptr;
    *w = window->w;
    *h = window->h;
    return window->pixels.data();
}
// Copies at most cap handles, newest first, and returns how many it copied.
int windows(PfHandle** out, int cap) {
    int n = 0;
    for (PfHandle* w : g_windows) if (n < cap) out[n++] = w;
    return n;
}
// text points into the child's own string and stays valid only while the child lives and its text
// is unchanged.
bool child_state(PfHandle* c, ChildState* out) {
    if (!is_live(c) || !c->window) return false;
    *out = {c->kind, c->text.c_str(), c->checked, c->x, c->y, c->w, c->h, g_focus == c};
    return true;
}
int children(PfHandle* window, PfHandle** out, int cap) {
    if (!is_live(window) || window->window) return 0;
    int n = 0;
    for (PfHandle* c : window->children) if (n < cap) out[n++] = c;
    return n;
}
int timer_ms(PfHandle* w) { return is_live(w) ? w->timer_ms : 0; }
const char* title(PfHandle* w) { return is_live(w) ? w->text.c_str() : nullptr; }
void window_rect(PfHandle* w, int* x, int* y, int* cw, int* ch) {
    if (!is_live(w)) { *x = *y = *cw = *ch = 0; return; }
    *x = w->x; *y = w->y; *cw = w->w; *ch = w->h;
}
// A character typed into an edit control: UTF-8 appended, Backspace takes the last one.
void type_key(PfHandle* c, uint32_t key) {
    if (key == 8) {
        while (!c->text.empty() && ((unsigned char)c->text.back() & 0xC0) == 0x80) c->text.pop_back();
        if (!c->text.empty()) c->text.pop_back();
    } else if (pf_key_is_char(key)) {
        char buf[4];
        c->text.append(buf, (size_t)pf_utf8(key, buf));
    } else if (key == 13 && c->kind == PF_AREA) {
        c->text += '\n';
    }
    if (c->window) c->window->dirty = true;
}

// Acts as a user would before Dada sees the notice: it records the pointer, flips a check, checks
// a radio, applies a resize and moves focus. Example: a PF_DOWN at (5,5) on a canvas placed at
// (40,10) puts the pointer at (45,15) in its window.
int inject(const PfNotice& n) {
    PfHandle* h = n.target;
    if (!is_live(h)) return 0;
    if (n.type == PF_DOWN || n.type == PF_UP || n.type == PF_MOVE) {
        g_pointer_window = h->window ? h->window : h;
        g_pointer_x = n.x + (h->window ? h->x : 0);
        g_pointer_y = n.y + (h->window ? h->y : 0);
    }
    if (n.type == PF_CLICK && (h->kind == PF_CHECK)) h->checked = !h->checked;
    if (n.type == PF_CLICK && h->kind == PF_RADIO) hl_set_checked(h, 1);
    if (n.type == PF_RESIZE && !h->window) { h->w = std::max(n.w, 1); h->h = std::max(n.h, 1); h->dirty = true; }
    if (n.type == PF_FOCUS && n.flag) g_focus = h;
    int handled = deliver(n);
    // Read after delivery, because the handler may have moved the focus. A key Dada did not take,
    // pressed without Ctrl or Alt, is typed into the focused edit control if it is in the same
    // window.
    PfHandle* focus = g_focus;
    if (n.type == PF_KEY && !handled && is_live(focus) && (focus->kind == PF_FIELD || focus->kind == PF_AREA) &&
        focus->window == (h->window ? h->window : h) && !(n.mods & (PF_MOD_CTRL | PF_MOD_ALT)))
        type_key(focus, n.key);
    return handled;
}
void type_text(PfHandle* c, const char* text) {
    // Unlike type_key, this sends nothing and does not mark the window dirty.
    if (is_live(c)) c->text += text;
}
void clear_dialog_answers() { g_answers.clear(); }
void add_dialog_answer(int chosen, const char* const* paths, int n) {
    DialogAnswer a{chosen != 0, {}};
    for (int i = 0; i < n; i++) a.paths.emplace_back(paths[i]);
    g_answers.push_back(std::move(a));
}
}  // namespace headless
