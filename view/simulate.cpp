// Testing windows from scripts: `simulate` acts on a window of the in-memory window system
// as a user would (pointer, keys, timer ticks, resizing, closing), and `window-image`
// answers what the window shows. A script tests its own GUI with them, no display needed.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include "core/frame.h"
#include "core/image.h"
#include "core/series.h"
#include "core/raise.h"
#include "core/symbol.h"
#include "eval/eval.h"
#include "face_fields.h"
#include "natives/registry.h"
#include "windows.h"

namespace {

// Both natives check the active platform's name first, so simulate and window-image raise under
// any other window system.
void need_headless() {
    if (strcmp(pf()->name, "headless") != 0)
        raise_error("invalid-arg", "simulate", "needs the in-memory window system (Q2_HEADLESS=1)");
}

// Raises unless the face has a window with a live handle, so a window that has already closed is
// reported as not open.
ViewWindow* open_window(const Value& face) {
    ViewWindow* w = window_of_face(face);
    if (!w || !w->handle) raise_error("invalid-arg", "simulate", "the window is not open");
    return w;
}

// A notice target, and a point in that target's own coordinates.
struct Point { PfHandle* target; int x, y; };

// Where a face's centre is: the child control that holds it and the point in that child.
Point face_point(ViewWindow* w, const Value& face) {
    // Starts at the face's centre and climbs parent-face links, adding each offset, until a face
    // matching a child control is found. A 40x20 button at offset 10x5 inside a panel that is a
    // child control becomes 30x15 in the panel.
    Value size = face_pair(face, "size", 0, 0);
    int64_t x = size.pair.x / 2, y = size.pair.y / 2;
    Value f = face;
    // At most 16 levels are walked; a face that is not reached by then, or whose parent chain
    // leaves objects, raises.
    for (int depth = 0; depth < 16 && f.type == T_OBJECT; depth++) {
        for (ChildControl* c = w->children; c; c = c->next)
            if (same_face(c->face, f) && c->handle) return {c->handle, (int)x, (int)y};
        Value off = face_pair(f, "offset", 0, 0);
        x += off.pair.x;
        y += off.pair.y;
        f = face_field(f, "parent-face");
    }
    raise_error("invalid-arg", "simulate", "the face is not in the window");
}

// The child under a point of the client area (the last one placed wins), or the window.
Point client_point(ViewWindow* w, const Value& at) {
    // Starts on the window itself. Every child containing the point replaces it, so the last
    // matching child in the list wins, and the point is made relative to that child.
    Point p{w->handle, (int)at.pair.x, (int)at.pair.y};
    for (ChildControl* c = w->children; c; c = c->next) {
        headless::ChildState st;
        if (!c->handle || !headless::child_state(c->handle, &st)) continue;
        if (at.pair.x >= st.x && at.pair.x < st.x + st.w && at.pair.y >= st.y && at.pair.y < st.y + st.h)
            p = {c->handle, (int)(at.pair.x - st.x), (int)(at.pair.y - st.y)};
    }
    return p;
}

// Named keys map to platform codes or ASCII control codes. Any other word is tried as F1 to F12,
// and anything else raises with the word's text.
uint32_t word_key(Symbol* s) {
    static const struct { const char* name; uint32_t key; } kKeys[] = {
        {"up", PF_KEY_UP}, {"down", PF_KEY_DOWN}, {"left", PF_KEY_LEFT}, {"right", PF_KEY_RIGHT},
        {"home", PF_KEY_HOME}, {"end", PF_KEY_END}, {"page-up", PF_KEY_PAGE_UP}, {"page-down", PF_KEY_PAGE_DOWN},
        {"insert", PF_KEY_INSERT}, {"delete", PF_KEY_DELETE}, {"enter", 13}, {"tab", 9}, {"escape", 27},
        {"backspace", 8}};
    for (const auto& k : kKeys)
        if (sym_is(s, k.name)) return k.key;
    const char* t = s->text;
    // A word like f13 passes this check, but atoi gives 13, so it falls through and raises.
    if ((t[0] == 'f' || t[0] == 'F') && t[1] >= '1' && t[1] <= '9') {
        int n = atoi(t + 1);
        if (n >= 1 && n <= 12) return PF_KEY_F1 + (uint32_t)(n - 1);
    }
    raise_error("invalid-arg", "simulate", t);
}

// The next code point of UTF-8 text; malformed bytes stand for themselves.
uint32_t next_code(const unsigned char*& p, const unsigned char* end) {
    uint32_t c = *p++;
    // The lead byte sets how many continuation bytes follow. A byte below 0xC0, or a sequence cut
    // short by the end, is returned as it is.
    int more = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    if (more == 0 || end - p < more) return c;
    // The mask keeps the lead byte's payload bits: 0xE2 with two more bytes keeps 0xE2 & 0x0F = 2.
    c &= 0x3F >> more;
    for (int i = 0; i < more; i++) c = (c << 6) | (*p++ & 0x3F);
    return c;
}

// Holds the window face and the modifier bits for the next command. The window is fetched again
// for each use, because a handler may have closed it.
struct Simulator {
    Value face;  // the window face
    int mods = 0;

    ViewWindow* window() { return open_window(face); }

    // Every notice carries the pending modifiers, and view_rethrow_pending is called right after
    // injection, before control returns to the script.
    void deliver(PfNotice n) {
        n.mods = mods;
        headless::inject(n);
        view_rethrow_pending();
    }

    // Pointer notices are always button 1; count is the press number, which is 2 for the second
    // press of a double-click.
    void pointer(int type, const Point& p, int count = 1) {
        PfNotice n{};
        n.type = type;
        n.target = p.target;
        n.x = p.x;
        n.y = p.y;
        n.button = 1;
        n.count = count;
        deliver(n);
    }

    Point target_of(const Value& v) {
        // A pair is a point in the client area and an object is a face; anything else raises.
        if (v.type == T_PAIR) return client_point(window(), v);
        if (v.type == T_OBJECT) return face_point(window(), v);
        raise_error("invalid-arg", "simulate", "a pointer goes to a face or a pair");
    }

    void key(uint32_t code) {
        PfNotice n{};
        n.type = PF_KEY;
        n.target = window()->handle;
        n.key = code;
        deliver(n);
    }

    // A string is decoded as UTF-8 and sent as one key notice per code point, while a char or a
    // word sends one notice.
    void keys(const Value& v) {
        if (v.type == T_CHAR) return key((uint32_t)v.i);
        if (v.type == T_WORD) return key(word_key(v.word.sym));
        if (v.type != T_STRING) raise_error("invalid-arg", "simulate", "a key is a char, a word or a string");
        std::string text = val_text(v);
        const unsigned char* p = (const unsigned char*)text.data();
        const unsigned char* end = p + text.size();
        while (p < end) key(next_code(p, end));
    }

    void notice_to_window(int type, int w = 0, int h = 0) {
        PfNotice n{};
        n.type = type;
        n.target = window()->handle;
        n.w = w;
        n.h = h;
        deliver(n);
    }

    // A native control's click; a drawn face's press and release.
    void click(const Value& v) {
        // A face with a native child control other than a canvas gets one notice: focus for fields
        // and areas, click otherwise. Any other face, or a pair, gets a press and, if the window
        // survived it, a release.
        if (v.type == T_OBJECT) {
            Found f = find_child_face(v);
            if (f.child && f.child->handle && f.child->kind != CK_CANVAS) {
                PfNotice n{};
                n.type = f.child->kind == CK_FIELD || f.child->kind == CK_AREA ? PF_FOCUS : PF_CLICK;
                n.target = f.child->handle;
                n.flag = 1;
                return deliver(n);
            }
        }
        pointer(PF_DOWN, target_of(v));
        // The target is found again after the press, since the press's handlers may have moved or
        // removed the face.
        if (is_open()) pointer(PF_UP, target_of(v));
    }

    bool is_open() {
        ViewWindow* w = window_of_face(face);
        return w && w->handle;
    }

    void run(const Value& block) {
        const Value* at = val_head(block);
        int64_t len = val_len(block);
        // An argument is written as it is, or as a word or a paren that gives it.
        auto arg = [&](int64_t& i, bool literal = false) -> Value {
            // Moves i onto the argument and raises when the block ends first. A word is looked up
            // unless literal is set, so `key enter` passes the word itself; a paren is evaluated
            // here.
            if (++i >= len) raise_error("invalid-arg", "simulate", "a command lacks its argument");
            Value v = at[i];
            if (v.type == T_WORD && !literal) {
                Value* found = word_resolve(v);
                if (!found) raise_error("not-defined", v.word.sym->text);
                return *found;
            }
            return v.type == T_PAREN ? ev_block_here(v.ser) : v;
        };
        for (int64_t i = 0; i < len; i++) {
            Value cmd = at[i];
            if (cmd.type != T_WORD) raise_error("invalid-arg", "simulate", "a command is a word");
            Symbol* s = cmd.word.sym;
            // Modifier words accumulate across consecutive words: `shift control click b` sends
            // the click with both, and mods is cleared once that command is done.
            int mod = sym_is(s, "shift") ? PF_MOD_SHIFT : sym_is(s, "control") ? PF_MOD_CTRL : sym_is(s, "alt") ? PF_MOD_ALT : 0;
            if (mod) { mods |= mod; continue; }  // for the next command only
            if (sym_is(s, "click")) click(arg(i));
            else if (sym_is(s, "down")) pointer(PF_DOWN, target_of(arg(i)));
            else if (sym_is(s, "up")) pointer(PF_UP, target_of(arg(i)));
            else if (sym_is(s, "move")) pointer(PF_MOVE, target_of(arg(i)));
            else if (sym_is(s, "double-click")) {
                Value v = arg(i);
                // Each press is sent only while the window is still open, and the second press
                // carries count 2.
                for (int press = 1; press <= 2 && is_open(); press++) {
                    pointer(PF_DOWN, target_of(v), press);
                    if (is_open()) pointer(PF_UP, target_of(v));
                }
            } else if (sym_is(s, "leave")) {  // out of the canvas the pointer is in, to a point
                Value to = arg(i);
                headless::ChildState st;
                // The canvas the pointer is in is read from vm state, and the destination is made
                // relative to it. With no such canvas, the command sends nothing.
                PfHandle* canvas = (PfHandle*)vm.view_pointer_canvas;
                if (to.type != T_PAIR) raise_error("invalid-arg", "simulate", "leave takes a pair");
                if (canvas && headless::child_state(canvas, &st))
                    pointer(PF_LEAVE, {canvas, (int)to.pair.x - st.x, (int)to.pair.y - st.y});
            } else if (sym_is(s, "key") || sym_is(s, "type")) keys(arg(i, true));
            else if (sym_is(s, "tick")) {
                int64_t n = 1;
                // tick takes an optional literal integer only, not a word or a paren. The count is
                // capped at 100000 notices, and zero or a negative count sends none.
                if (i + 1 < len && at[i + 1].type == T_INTEGER) n = at[++i].i;
                for (int64_t k = 0; k < n && k < 100000; k++) notice_to_window(PF_TIMER);
            } else if (sym_is(s, "resize")) {
                Value size = arg(i);
                if (size.type != T_PAIR) raise_error("invalid-arg", "simulate", "resize takes a pair");
                // Each side is held to 1..8192 before it is narrowed to int.
                notice_to_window(PF_RESIZE, (int)std::clamp<int64_t>(size.pair.x, 1, 8192),
                                 (int)std::clamp<int64_t>(size.pair.y, 1, 8192));
            } else if (sym_is(s, "close")) notice_to_window(PF_CLOSE);
            else raise_error("invalid-arg", "simulate", s->text);
            // Cleared after every command, so a modifier applies only to the command that follows
            // it.
            mods = 0;
            if (!is_open()) return;  // the window was closed: nothing more reaches it
            view_sync_controls(window());  // as the user's next action would
        }
    }
};

// Acts on the window as its user would, command by command.
NATIVE(n_simulate) {
    // simulate requires an open window before the first command, and answers the face it was
    // given.
    need_headless();
    if (a[0].type != T_OBJECT || a[1].type != T_BLOCK) raise_error("invalid-arg", "simulate");
    open_window(a[0]);
    Simulator sim{a[0]};
    sim.run(a[1]);
    *out = a[0];
}

// What the window shows now, as an image.
NATIVE(n_window_image) {
    need_headless();
    // A non-object, or a face without an open window, gives none. Otherwise the pixels are copied
    // into a new image of the reported size, 4 bytes per pixel.
    ViewWindow* w = a[0].type == T_OBJECT ? window_of_face(a[0]) : nullptr;
    int pw = 0, ph = 0;
    const uint8_t* px = w && w->handle ? headless::window_pixels(w->handle, &pw, &ph) : nullptr;
    // Called even when there are no pixels, before the answer is set.
    view_rethrow_pending();
    *out = val_none();
    if (!px) return;
    Value img = val_image(pw, ph);
    memcpy(img.img->pixels, px, (size_t)pw * ph * 4);
    *out = img;
}

}  // namespace

// The table ends with a null pair.
extern const NativeImpl lib_simulate[] = {
    {"simulate", n_simulate}, {"window-image", n_window_image}, {nullptr, nullptr}};
