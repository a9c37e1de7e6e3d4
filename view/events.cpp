// Event dispatch: pointer, key, timer, resize, close and control notices become event
// objects handed to the faces' feels, or run the faces' actions; and the event waits.
//
// Every script handler (detect, engage, an iterator pane, an action) runs under a trap: an
// error prints one line and the loop goes on. A handler may change or close anything, so
// no window or control record is kept across a call: each step finds its record again by
// the platform handle, and every value held across a call is a collector root.
#include "events.h"
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <new>
#include <string>
#include <thread>
#include <vector>
#include "codec/mold.h"
#include "core/compare.h"
#include "core/frame.h"
#include "core/gc.h"
#include "core/raise.h"
#include "core/series.h"
#include "core/symbol.h"
#include "eval/error.h"
#include "eval/eval.h"
#include "eval/func.h"
#include "face_fields.h"
#include "face_text.h"
#include "windows.h"

namespace {

// Faces deeper than this are never visited when searching for keycodes or timer rates.
constexpr int kMaxTreeDepth = 12;  // levels below the window face searched for keys and rates
// hit_test stops at this depth, so pointer events never reach faces nested more deeply.
constexpr int kMaxHitDepth = 9;

// A face must be an object with a frame; an object value with a null frame is treated as no face.
bool is_object(const Value& v) { return v.type == T_OBJECT && v.obj; }
Value word(const char* name) { return val_word(T_WORD, name); }

// Used only for trace lines: the face's text, else its style word, else "?".
std::string label_of(const Value& face) {
    Value t = face_field(face, "text");
    if (t.type == T_STRING) return host_text(t);
    Value style = face_field(face, "style");
    return style.type == T_WORD ? style.word.sym->text : "?";
}

// ---- calling script handlers -------------------------------------------------------

enum class Trap { Event, Action };

// The trap's line: the error's name and its message ("?" and "" when missing).
void report(Trap kind) {
    // Reads the error that the handler raised into vm.raised. The two message arguments are joined
    // by a space.
    const RaisedError& r = vm.raised;
    std::string msg = r.has1 ? r.arg1 : "";
    if (r.has2) msg += (msg.empty() ? "" : " ") + r.arg2;
    const char* name = r.has_id && !r.id.empty() ? r.id.c_str() : "?";
    if (kind == Trap::Action) {
        // Action errors go to standard output. Event errors flush standard output first and then
        // go to standard error, so the lines keep their order on a shared terminal.
        printf("** Dada action error: %s %s\n", name, msg.c_str());
        fflush(stdout);
    } else {
        fflush(stdout);
        fprintf(stderr, "** Dada event error: %s %s\n", name, msg.c_str());
    }
}

// Runs a handler; an error is reported and answers false. A break or return that escaped
// the handler ends there, as it would at the top level.
template <class F>
bool trapped(Trap kind, F&& call) {
    // vm.unwind is restored on both paths, so a break or return signalled inside the handler stops
    // here and never reaches the event loop. Exceptions other than script errors and bad_alloc
    // pass through.
    int unwind = vm.unwind;
    try {
        call();
        vm.unwind = unwind;
        return true;
    } catch (ScriptError&) {
    } catch (std::bad_alloc&) {
        err_note_no_memory();
    }
    vm.unwind = unwind;
    report(kind);
    return false;
}

// The feel's function of that name, or none.
Value feel_fn(const Value& face, const char* name) {
    Value f = face_field(face_field(face, "feel"), name);
    return is_func_type(f.type) ? f : val_none();
}

struct Called { bool called; Value result; };

// called is false both when the feel has no such function and when it failed. The caller's
// arguments are rooted for the duration of the call.
Called call_feel(const Value& face, const char* name, Value* args, int n) {
    Value fn = feel_fn(face, name);
    if (fn.type == T_NONE) return {false, val_none()};
    GcRootCells kept(args, n);
    Value result = val_none();
    bool ok = trapped(Trap::Event, [&] { result = fn_call(fn.fn, args, n); });
    return {ok, ok ? result : val_none()};
}

// The window face's detect: true when it consumed the event (a failed detect consumes).
bool window_detect(const Value& wface, const Value& event) {
    Value args[2] = {wface, event};
    Value fn = feel_fn(wface, "detect");
    if (fn.type == T_NONE) return false;
    GcRootCells kept(args, 2);
    Value result = val_none();
    // A failed detect counts as consumed. Otherwise only an object result, the event passed on,
    // lets dispatch go further; none or false consumes the event.
    if (!trapped(Trap::Event, [&] { result = fn_call(fn.fn, args, 2); })) return true;
    return result.type != T_OBJECT;
}

bool engage(const Value& face, const char* act, const Value& event) {
    // The engage function receives the face, the action word and the event.
    Value args[3] = {face, word(act), event};
    return call_feel(face, "engage", args, 3).called;
}

// ---- the face tree --------------------------------------------------------------------

bool contains(const Value& face, int64_t x, int64_t y) {
    Value size = face_field(face, "size");
    if (size.type != T_PAIR) return false;
    Value off = face_pair(face, "offset", 0, 0);
    // The range is half-open. An offset of 10x10 with a size of 20x20 contains 10 through 29 on
    // each axis. A face without a pair size contains no point.
    return off.pair.x <= x && x < off.pair.x + size.pair.x && off.pair.y <= y && y < off.pair.y + size.pair.y;
}

struct Hit { Value face; int64_t x, y; };

// The innermost face under (x, y), a point in `face`'s own coordinates; none when the
// point is on no child.
Hit hit_test(const Value& face, int64_t x, int64_t y, int depth) {
    Hit none{val_none(), x, y};
    if (depth >= kMaxHitDepth) return none;
    Value pane = face_field(face, "pane");
    auto inside = [&](const Value& child) -> Hit {
        Value off = face_pair(child, "offset", 0, 0);
        // The child's offset is subtracted from the point, so each level tests in its own
        // coordinates. The child itself is the hit when none of its own children contain the
        // point.
        Hit h = hit_test(child, x - off.pair.x, y - off.pair.y, depth + 1);
        return h.face.type == T_OBJECT ? h : Hit{child, x - off.pair.x, y - off.pair.y};
    };
    if (pane.type == T_BLOCK) {
        // Searches from the last child backward, so a later face, which lies on top, wins where
        // faces overlap.
        for (int64_t i = val_len(pane) - 1; i >= 0; i--) {
            if (i >= val_len(pane)) continue;  // an iterator below may have shortened it
            Value c = val_head(pane)[i];
            if (is_object(c) && contains(c, x, y)) return inside(c);
        }
        return none;
    }
    if (is_object(pane)) {
        // A single-face pane counts only when it has a pair offset.
        if (face_field(pane, "offset").type == T_PAIR && contains(pane, x, y)) return inside(pane);
        return none;
    }
    if (!is_func_type(pane.type)) return none;
    // An iterator pane: asked first for the index at the point, then for the face there.
    Value args[2] = {face, val_pair(x, y)};
    GcRootCells kept(args, 2);
    Value id = val_none();
    bool ok = trapped(Trap::Event, [&] { id = fn_call(pane.fn, args, 2); });
    if (view_trace_on()) {
        std::string idt = ok ? mold_text(id, true) : "ERR";
        view_trace("[pane-hit] face=%s xy=%d,%d id=%s", label_of(face).c_str(), (int)x, (int)y, idt.c_str());
    }
    if (!ok || id.type != T_INTEGER || id.i <= 0) return none;
    args[1] = id;
    Value found = val_none();
    if (!trapped(Trap::Event, [&] { found = fn_call(pane.fn, args, 2); }) || !is_object(found)) return none;
    // The found face is rooted because the recursive hit test may run more pane handlers.
    GcRootCells kept_found(&found, 1);
    Value off = face_field(found, "offset");
    if (off.type == T_PAIR) { x -= off.pair.x; y -= off.pair.y; }
    Hit h = hit_test(found, x, y, depth + 1);
    return h.face.type == T_OBJECT ? h : Hit{found, x, y};
}

// Faces below `face` in pane order, a face before its children, to kMaxTreeDepth levels.
template <class F>
void walk_tree(const Value& face, int depth, F&& visit) {
    // A visit returning false prunes only that face's subtree; siblings are still walked.
    if (!is_object(face) || depth > kMaxTreeDepth) return;
    if (!visit(face, depth)) return;
    Value pane = face_field(face, "pane");
    if (is_object(pane)) walk_tree(pane, depth + 1, visit);
    else if (pane.type == T_BLOCK)
        for (int64_t i = 0; i < val_len(pane); i++) walk_tree(val_head(pane)[i], depth + 1, visit);
}

// ---- keys -------------------------------------------------------------------------

// The key value of a key notice: a char for control-letters and the editing keys, a word
// for the others; none for plain characters, which go to the focused control as typed.
Value key_value(uint32_t key, int mods) {
    // F1 through F12 become the words f1 through f12.
    if (key >= PF_KEY_F1 && key < PF_KEY_F1 + 12) {
        char name[8];
        snprintf(name, sizeof name, "f%d", (int)(key - PF_KEY_F1 + 1));
        return word(name);
    }
    // Ctrl with a letter gives its control character. For example, a or A gives 65 − 64 = 1 and z
    // gives 26.
    if ((mods & PF_MOD_CTRL) && key < 128 && isalpha((int)key)) return val_char((uint8_t)(toupper((int)key) - 64));
    switch (key) {
    // Backspace, tab, return and escape become chars. A newline becomes 13, so it matches the same
    // keycode as return.
    case 8: case 9: case 13: case 27: return val_char((uint8_t)key);
    case '\n': return val_char(13);
    case PF_KEY_PAGE_UP: return word("page-up");
    case PF_KEY_PAGE_DOWN: return word("page-down");
    case PF_KEY_END: return word("end");
    case PF_KEY_HOME: return word("home");
    case PF_KEY_LEFT: return word("left");
    case PF_KEY_UP: return word("up");
    case PF_KEY_RIGHT: return word("right");
    case PF_KEY_DOWN: return word("down");
    case PF_KEY_INSERT: return word("insert");
    case PF_KEY_DELETE: return word("delete");
    default: return val_none();
    }
}

// A typed character as a key value: a char for ASCII, the UTF-8 text for the rest.
Value typed_char(uint32_t key) {
    if (!pf_key_is_char(key)) return val_none();
    if (key < 128) return val_char((uint8_t)key);
    char buf[4];
    // Four bytes hold any UTF-8 sequence; the string takes the length that pf_utf8 reports.
    return val_string_n(T_STRING, buf, (size_t)pf_utf8(key, buf));
}

bool keycode_matches(const Value& code, const Value& key) {
    // A keycode may be a char, a word or a block of them, and nested blocks are searched too.
    // Values of other types never match.
    if (code.type == T_CHAR || code.type == T_WORD) return equal_values(code, key, false);
    if (code.type != T_BLOCK) return false;
    for (int64_t i = 0; i < val_len(code); i++)
        if (keycode_matches(val_head(code)[i], key)) return true;
    return false;
}

Value keycode_face(const Value& wface, const Value& key) {
    Value found = val_none();
    walk_tree(wface, 0, [&](const Value& f, int) {
        // Once a face is found, every later visit returns false at once, so the first face in pane
        // order, parent before children, wins.
        if (found.type == T_OBJECT) return false;
        if (keycode_matches(face_field(f, "keycode"), key)) { found = f; return false; }
        return true;
    });
    return found;
}

// The focal face when it is drawn by Dada in this window (a native edit control takes its
// own typing).
Value drawn_focal_face(ViewWindow* w) {
    Value focal = view_focal_face();
    if (!is_object(focal)) return val_none();
    ChildControl* own = find_child_face(focal).child;
    // A focal face with a native control that is not a canvas handles its own typing and is not
    // returned.
    if (own && own->kind != CK_CANVAS) return val_none();
    for (Value f = focal; is_object(f);) {  // it must lie in this window
        if (same_face(f, w->face)) return focal;
        Value p = face_field(f, "parent-face");
        // The walk up the parent-face chain stops at a non-object parent or one that is its own
        // parent. It succeeds only when it reaches this window's face.
        if (!is_object(p) || same_face(p, f)) break;
        f = p;
    }
    return val_none();
}

void repositioned(PfHandle* window) {
    // The window is looked up again by handle because the action just run may have closed it.
    Found f = find_handle(window);
    if (f.window && f.window->handle) view_reposition_children(f.window);
}

// Returns 1 when the key was used and 0 to leave it to the platform. The order is the window's
// detect, then a face with a matching keycode, then the drawn focal face's engage.
int on_key(const PfNotice* n) {
    Found f = find_handle(n->target);
    if (!f.window) return 0;
    PfHandle* wh = f.window->handle;
    Value key = key_value(n->key, n->mods);
    if (view_trace_on()) {
        std::string k = key.type == T_NONE ? "none" : mold_text(key, false);
        view_trace("[key] vk=%u ctrl=%d key=%s", (unsigned)n->key, (n->mods & PF_MOD_CTRL) ? 1 : 0, k.c_str());
    }
    Value focal = drawn_focal_face(f.window);
    if (key.type == T_NONE) {
        // A typed character goes to a drawn field that has the focus; to a native one as typed.
        if (focal.type == T_NONE || (n->mods & (PF_MOD_CTRL | PF_MOD_ALT))) return 0;
        key = typed_char(n->key);
        if (key.type == T_NONE) return 0;
    }
    view_sync_controls(f.window);
    Value wface = f.window->face;
    int px = 0, py = 0;
    // The key event's offset is the pointer position at the time of the key.
    pf()->pointer_position(wh, &px, &py);
    Value event = view_make_event("key", val_pair(px, py), key, wface, wface, n->mods);
    // These values are rooted across handler calls. held[0] is later reused for the keycode face
    // once the key is no longer needed.
    Value held[4] = {key, wface, event, focal};
    GcRootCells kept(held, 4);
    if (window_detect(wface, event)) {
        view_trace("[key] handled by window detect");
        return 1;
    }
    view_trace("[key] not handled");
    // Non-ASCII typed text arrives as a string and skips keycode matching.
    if (key.type != T_STRING) {
        Value target = keycode_face(wface, key);
        if (target.type == T_OBJECT) {
            held[0] = target;
            view_run_action(target);
            repositioned(wh);
            return 1;
        }
    }
    // The window's detect may have closed the window, so it is looked up again before the focal
    // face is engaged.
    if (focal.type == T_NONE || !find_handle(wh).window) return 0;
    set_field(event, "face", focal);
    return engage(focal, "key", event) ? 1 : 0;
}

// ---- pointer ---------------------------------------------------------------------------

void on_pointer(const PfNotice* n) {
    // Press and release of buttons other than button 1 are dropped; moves and leaves always pass.
    if ((n->type == PF_DOWN || n->type == PF_UP) && n->button != 1) return;
    // The release of the second click is still dispatched.
    if (n->type == PF_DOWN && n->count >= 2) return;  // the second press of a double click
    Found f = find_handle(n->target);
    if (!f.child || f.child->kind != CK_CANVAS) return;
    const char* act = n->type == PF_DOWN ? "down" : n->type == PF_UP ? "up" : n->type == PF_MOVE ? "over" : "away";
    // Tracks the canvas under the pointer, so a leave from a canvas the pointer has already moved
    // off is ignored.
    if (n->type == PF_MOVE) vm.view_pointer_canvas = n->target;
    if (n->type == PF_LEAVE) {
        if (vm.view_pointer_canvas != (void*)n->target) return;
        vm.view_pointer_canvas = nullptr;
    }
    PfHandle* wh = f.window->handle;
    PfHandle* canvas_h = n->target;
    view_sync_controls(f.window);
    Value canvas = f.child->face, wface = f.window->face;
    Value held[4] = {canvas, wface, val_none(), val_none()};
    GcRootCells kept(held, 4);
    // A point on no child targets the canvas itself, with the notice's own coordinates.
    Hit hit = hit_test(canvas, n->x, n->y, 0);
    Value face = hit.face.type == T_OBJECT ? hit.face : canvas;
    int64_t x = hit.face.type == T_OBJECT ? hit.x : n->x, y = hit.face.type == T_OBJECT ? hit.y : n->y;
    held[2] = face;
    Value event = view_make_event(act, val_pair(x, y), val_none(), face, wface, n->mods);
    held[3] = event;
    view_trace("[mouse] act=%s target=%s local=%d,%d", act, label_of(face).c_str(), n->x, n->y);
    // On release, the face's action runs when the face has no engage or its engage failed.
    if (!engage(face, act, event) && n->type == PF_UP) view_run_action(face);
    if (n->type == PF_UP || n->type == PF_DOWN) repositioned(wh);
    // The canvas is repainted after every pointer notice, provided it still exists.
    if (find_handle(canvas_h).child) pf()->invalidate(canvas_h);
}

// ---- time, resize, close, controls -------------------------------------------------------

void on_timer(const PfNotice* n) {
    view_trace("[timer] wp=%u", 1u);
    Found f = find_handle(n->target);
    // Timers of child controls are ignored, and so is any timer while a modal dialog runs.
    if (!f.window || f.child || vm.view_modal) return;
    std::vector<Value> ticking;
    GcRootCells kept(&ticking);
    // Ticking faces are collected before any handler runs, since handlers may rebuild the tree.
    // The loop stops if a modal dialog begins or the window closes.
    walk_tree(f.window->face, 0, [&](const Value& face, int depth) {
        if (face_rate_ms(face) > 0) {
            ticking.push_back(face);
            if (view_trace_on()) {
                Value feel = face_field(face, "feel");
                view_trace("[time] depth=%d rate=%d feel=%s", depth, (int)face_rate_ms(face),
                           feel.type == T_OBJECT ? "object" : "none");
            }
        }
        return true;
    });
    for (size_t i = 0; i < ticking.size(); i++) {
        if (vm.view_modal || !find_handle(n->target).window) return;
        Value face = ticking[i];
        Value event = view_make_event("time", val_pair(0, 0), val_none(), face, face, 0);
        engage(face, "time", event);
    }
}

bool wants_resize(const Value& wface) {
    Value opts = face_field(wface, "options");
    auto is_resize = [](const Value& v) {
        return (v.type == T_WORD || v.type == T_LIT_WORD) && sym_is(v.word.sym, "resize");
    };
    // options may be the single word resize, as a word or lit-word, or a block that contains it.
    if (is_resize(opts)) return true;
    if (opts.type != T_BLOCK) return false;
    for (int64_t i = 0; i < val_len(opts); i++)
        if (is_resize(val_head(opts)[i])) return true;
    return false;
}

void on_resize(const PfNotice* n) {
    Found f = find_handle(n->target);
    if (!f.window || f.child) return;
    PfHandle* wh = n->target;
    // The resizing flag blocks a nested resize notice for this window while its detect and layout
    // run. Sizes below 2 are ignored.
    if (!f.window->resizing && n->w >= 2 && n->h >= 2 && wants_resize(f.window->face)) {
        ViewWindow* w = f.window;
        w->resizing = true;
        // The flag is cleared by looking the handle up again on exit, even when an error escapes,
        // so a closed window is never touched.
        struct Clear { PfHandle* h; ~Clear() { if (Found g = find_handle(h); g.window) g.window->resizing = false; } } clear{wh};
        Value wface = w->face;
        set_field(wface, "size", val_pair(n->w, n->h));
        Value event = view_make_event("resize", val_pair(n->w, n->h), val_none(), wface, wface, 0);
        Value held[2] = {wface, event};
        GcRootCells kept(held, 2);
        window_detect(wface, event);
        if (Found g = find_handle(wh); g.window) view_layout_children(g.window);
    }
    // The window is invalidated after every resize notice while it still exists, whether or not
    // the script was told.
    if (find_handle(wh).window) pf()->invalidate(wh);
}

void remove_from_screen_pane(const Value& face) {
    Value pane = face_field(view_screen_face(), "pane");
    if (pane.type != T_BLOCK) return;
    for (int64_t i = 0; i < val_len(pane); i++) {
        if (!same_face(val_head(pane)[i], face)) continue;
        Series* s = pane.ser;
        int64_t at = val_pos(pane) + i;
        ser_touch(s);
        // Only the first matching face is removed. Later faces shift down one place in the same
        // series.
        for (int64_t k = at; k + 1 < s->len; k++) *ser_at(s, k) = *ser_at(s, k + 1);
        ser_set_len(s, s->len - 1);
        return;
    }
}

void on_close(const PfNotice* n) {
    Found f = find_handle(n->target);
    if (!f.window || f.child) return;
    view_sync_controls(f.window);
    Value wface = f.window->face;
    Value event = view_make_event("close", val_pair(0, 0), val_none(), wface, wface, 0);
    Value held[2] = {wface, event};
    GcRootCells kept(held, 2);
    // A detect that consumes the close keeps the window open.
    if (window_detect(wface, event)) return;
    f = find_handle(n->target);
    if (!f.window) return;  // the detect closed it itself
    if (in_screen_pane(wface)) {
        remove_from_screen_pane(wface);
        view_show(view_screen_face());
    }
    if ((f = find_handle(n->target)).window) close_window(f.window);
    // Closing the last window clears running, which ends view_wait_windows' loop.
    if (!any_window_open()) view_set_running(false);
}

void on_click(const PfNotice* n) {
    Found f = find_handle(n->target);
    // The range test relies on the enum order of the control kinds. Fields and areas inside the
    // range are excluded.
    if (!f.child || f.child->kind < CK_BUTTON || f.child->kind > CK_RADIO || f.child->kind == CK_FIELD ||
        f.child->kind == CK_AREA)
        return;
    PfHandle* wh = f.window->handle;
    Value face = f.child->face;
    GcRootCells kept(&face, 1);
    view_run_action(face);
    view_trace("[action] reposition");
    repositioned(wh);
}

void on_focus(const PfNotice* n) {
    Found f = find_handle(n->target);
    // Only gaining focus, by a field or area, counts. The focal face is set both on the screen
    // face and in the root frame.
    if (!f.child || !n->flag || (f.child->kind != CK_FIELD && f.child->kind != CK_AREA)) return;
    set_field(view_screen_face(), "focal-face", f.child->face);
    frm_set(view_root(), sym_intern("focal-face"), f.child->face);
}

void on_destroy(const PfNotice* n) {
    if (vm.view_pointer_canvas == n->target) vm.view_pointer_canvas = nullptr;
    Found f = find_handle(n->target);
    if (f.child) {
        // Clearing handles stops later lookups from reaching a destroyed platform handle.
        // Destroying a window also clears every child's handle.
        f.child->handle = nullptr;
    } else if (f.window) {
        f.window->handle = nullptr;
        for (ChildControl* c = f.window->children; c; c = c->next) c->handle = nullptr;
        if (!any_window_open()) view_set_running(false);
    }
}

// ---- waits ---------------------------------------------------------------------------------

// The pop-up `wait []` waits for: the last face of the screen pane whose feel has a
// pop-detect, else the last face when the pane holds at least two.
Value popup_face() {
    Value pane = face_field(view_screen_face(), "pane");
    if (pane.type != T_BLOCK) return val_none();
    int64_t n = val_len(pane);
    for (int64_t i = n - 1; i >= 0; i--) {
        Value f = val_head(pane)[i];
        Value feel = face_field(f, "feel");
        // The pane is searched from the end, so the most recently opened pop-up wins.
        if (is_object(f) && is_object(feel) && frm_find(feel.obj, sym_intern("pop-detect"))) return f;
    }
    if (n >= 2 && is_object(val_head(pane)[n - 1])) return val_head(pane)[n - 1];
    return val_none();
}

void pump_round(double seconds) {
    // An error stored during dispatch is rethrown after the pump, then an interrupt is checked.
    pf()->pump(seconds);
    view_rethrow_pending();
    leave_on_interrupt();
}

}  // namespace

Value view_make_event(const char* type, const Value& offset, const Value& key, const Value& face,
                      const Value& window, int mods) {
    static const char* const kFields[] = {"type", "time", "offset", "key", "face", "window", "value",
                                          "shift", "control", "alt", "double-click"};
    // The frame holds self plus the eleven fields. time and value are none and double-click is
    // always false.
    Frame* f = frm_new(vm.root, 12);
    frm_add(f, sym_intern("self"), val_object(f));
    Value vals[] = {word(type), val_none(), offset, key, face, window, val_none(),
                    val_logic(mods & PF_MOD_SHIFT), val_logic(mods & PF_MOD_CTRL), val_logic(mods & PF_MOD_ALT),
                    val_logic(false)};
    for (size_t i = 0; i < sizeof kFields / sizeof *kFields; i++) frm_add(f, sym_intern(kFields[i]), vals[i]);
    return val_object(f);
}

bool view_run_action(const Value& face) {
    Value action = face_field(face, "action");
    // Controls are synced first so the action sees their current values.
    if (Found f = find_child_face(face); f.window) view_sync_controls(f.window);
    Value held[2] = {face, action};
    GcRootCells kept(held, 2);
    if (is_func_type(action.type)) {
        // A function action is called with the face and none. A block action is evaluated in
        // place. With neither, or on failure, the answer is false.
        Value args[2] = {face, val_none()};
        GcRootCells kept_args(args, 2);
        return trapped(Trap::Action, [&] { fn_call(action.fn, args, 2); });
    }
    if (action.type == T_BLOCK) return trapped(Trap::Action, [&] { ev_block_here(action.ser); });
    return false;
}

// Only key notices can answer nonzero, and only when the key was used.
int view_dispatch(const PfNotice* n) {
    switch (n->type) {
    case PF_PAINT: paint(n); return 0;
    case PF_DOWN: case PF_UP: case PF_MOVE: case PF_LEAVE: on_pointer(n); return 0;
    case PF_KEY: return on_key(n);
    case PF_TIMER: on_timer(n); return 0;
    case PF_RESIZE: on_resize(n); return 0;
    case PF_CLOSE: on_close(n); return 0;
    case PF_CLICK: on_click(n); return 0;
    case PF_FOCUS: on_focus(n); return 0;
    case PF_DESTROY: on_destroy(n); return 0;
    case PF_ACTIVATE: return 0;
    default: return 0;
    }
}

void view_wait_windows(bool popups) {
    if (!platform_opened() || !any_window_open()) return;
    Value popup = popups ? popup_face() : val_none();
    GcRootCells kept(&popup, 1);
    // A pop-up wait polls every 10 ms until the face leaves the screen pane or every window has
    // closed.
    if (popup.type == T_OBJECT) {
        while (any_window_open() && in_screen_pane(popup)) pump_round(0.01);
        return;
    }
    view_set_running(true);
    // Running is cleared on exit even when a rethrown error leaves the loop. Otherwise the loop
    // polls every 50 ms until running is cleared or no window is open.
    struct Done { ~Done() { view_set_running(false); } } done;
    while (view_running() && any_window_open()) pump_round(0.05);
}
