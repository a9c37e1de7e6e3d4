/*
 * Connects faces to native windows and controls. vm.windows is a list of ViewWindow records, each
 * with its face, its platform handle and a list of ChildControl records. view_show routes blocks,
 * the screen face, top-level faces (create or resize, lay out children, set the timer) and child
 * faces (text and focus updates). Platform notices enter through view_notice, which catches every
 * exception into a pending slot, and view_pump_events rethrows it once the pump has returned.
 * Layouts requested while a paint is in progress are deferred and run before that rethrow. A
 * collector tracer marks the faces held in window records.
 */
#include "windows.h"
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>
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
#include "events.h"
#include "window_render.h"

namespace {

// An error raised inside a toolkit callback waits here until the toolkit has returned.
std::exception_ptr& pending_error() {
    // Allocated on first use and kept for the rest of the run.
    if (!vm.view_pending_error) vm.view_pending_error = new std::exception_ptr;
    return *vm.view_pending_error;
}

// Size of the single buffer that field and area text is read back into.
constexpr int kMaxEditText = 4096;
// Beyond any display; keeps a window's pixel buffers within reach.
constexpr int64_t kMaxClient = 8192;
// Depth limits for the rate search through panes and for parent-face marking.
constexpr int kMaxRateDepth = 13;
constexpr int kMaxParentDepth = 9;



}  // namespace

// Prints only when tracing is on, adding a newline and flushing at once.
void view_trace(const char* fmt, ...) {
    if (!view_trace_on()) return;
    va_list ap;
    va_start(ap, fmt);
    vprintf(fmt, ap);
    va_end(ap);
    fputc('\n', stdout);
    fflush(stdout);
}

// Identity of the frame, not equal contents: two distinct objects with the same fields differ.
bool same_face(const Value& a, const Value& b) { return a.type == T_OBJECT && b.type == T_OBJECT && a.obj == b.obj; }

// Non-objects and objects without a frame are ignored.
void set_field(const Value& obj, const char* name, const Value& v) {
    if (obj.type == T_OBJECT && obj.obj) frm_set(obj.obj, sym_intern(name), v);
}

// A word that is not set gives none.
Value get_global(const char* name) {
    Value* v = frm_find(view_root(), sym_intern(name));
    return v ? *v : val_none();
}

// Only a word style can match; any other type is false.
bool style_is(const Value& style, std::initializer_list<const char*> names) {
    if (style.type != T_WORD) return false;
    for (const char* n : names)
        if (sym_is(style.word.sym, n)) return true;
    return false;
}

// Example: a face text of Main gives "QUARN - Main", and empty text gives "QUARN".
std::string window_title(const Value& face) {
    std::string t = face_text(face);
    return t.empty() ? std::string("QUARN") : "QUARN - " + t;
}

// A missing or non-pair size gives 400x300. Each side is clamped to 20..8192, so 10x10000 becomes
// 20x8192.
Value client_size_of(const Value& face) {
    Value size = face_field(face, "size");
    if (size.type != T_PAIR) return val_pair(400, 300);
    return val_pair(std::clamp<int64_t>(size.pair.x, 20, kMaxClient), std::clamp<int64_t>(size.pair.y, 20, kMaxClient));
}

// Runs once. A reported width under 320 or height under 240 is replaced by 1024 or 768
// respectively, each independently. The result is stored in the vm, the screen face size, and
// system/view/screen-size when that object exists.
void screen_known() {
    if (vm.screen_known) return;
    vm.screen_known = true;
    int w = 0, h = 0;
    platform()->screen_size(&w, &h);
    vm.screen_w = w < 320 ? 1024 : w;
    vm.screen_h = h < 240 ? 768 : h;
    Value sf = view_screen_face();
    set_field(sf, "size", val_pair(vm.screen_w, vm.screen_h));
    Value* sys = frm_find(view_root(), sym_intern("system"));
    Value view = sys ? face_field(*sys, "view") : val_none();
    if (view.type == T_OBJECT) set_field(view, "screen-size", val_pair(vm.screen_w, vm.screen_h));
}

// The first call installs the notice callback, the interpreter's event hooks and the screen size.
// Every platform use in this file goes through it, so nothing runs before the hooks are in place.
const PlatformOps* pf() {
    const PlatformOps* p = platform();
    static bool hooked = false;
    if (!hooked) {
        hooked = true;
        p->set_notice(view_notice, nullptr);
        vm.window_events_hook = view_pump_events;
        vm.windows_wait_hook = [] { view_wait_windows(true); };
        screen_known();
    }
    return p;
}

// Records are never removed, so a closed window's record is still found here.
ViewWindow* window_of_face(const Value& face) {
    for (ViewWindow* w = vm.windows; w; w = w->next)
        if (same_face(w->face, face)) return w;
    return nullptr;
}

// Only a record that still has a native handle counts as open.
bool any_window_open() {
    for (ViewWindow* w = vm.windows; w; w = w->next)
        if (w->handle) return true;
    return false;
}

// The list is detached first, then each live handle is destroyed and each record freed.
void free_children(ViewWindow* w) {
    ChildControl* c = w->children;
    w->children = nullptr;
    while (c) {
        ChildControl* next = c->next;
        if (c->handle) pf()->destroy(c->handle);
        delete c;
        c = next;
    }
}

// The timer is stopped before the window is destroyed. The record and its child records stay in
// the list, so showing the face again reuses them.
void close_window(ViewWindow* w) {
    if (!w->handle) return;
    PfHandle* h = w->handle;
    pf()->set_timer(h, 0);
    pf()->destroy(h);
    w->handle = nullptr;
    for (ChildControl* c = w->children; c; c = c->next) c->handle = nullptr;  // they went with it
}

// A face is top-level exactly when it is listed directly in the screen face's pane block.
bool in_screen_pane(const Value& face) {
    Value pane = face_field(view_screen_face(), "pane");
    if (pane.type != T_BLOCK) return false;
    for (int64_t i = 0; i < val_len(pane); i++)
        if (same_face(val_head(pane)[i], face)) return true;
    return false;
}

// Follows block panes only, up to depth kMaxParentDepth.
void set_parents(const Value& face, int depth) {
    if (depth >= kMaxParentDepth) return;
    Value pane = face_field(face, "pane");
    if (pane.type != T_BLOCK) return;
    for (int64_t i = 0; i < val_len(pane); i++) {
        Value c = val_head(pane)[i];
        if (c.type != T_OBJECT) continue;
        set_field(c, "parent-face", face);
        set_parents(c, depth + 1);
    }
}

// Defaults to 100x24 and never goes below 2 on either side. Callers apply the upper caps.
Value child_size(const Value& face) {
    Value size = face_field(face, "size");
    if (size.type != T_PAIR) return val_pair(100, 24);
    return val_pair(std::max<int64_t>(size.pair.x, 2), std::max<int64_t>(size.pair.y, 2));
}

// Keeps positions within ±2^24 before they go to the platform.
int clamp_int(int64_t v) { return (int)std::clamp<int64_t>(v, -(1 << 24), 1 << 24); }

// Returns the window alone for a window handle, or the window and the child for a control handle.
Found find_handle(PfHandle* h) {
    for (ViewWindow* w = vm.windows; w; w = w->next) {
        if (w->handle == h) return {w, nullptr};
        for (ChildControl* c = w->children; c; c = c->next)
            if (c->handle == h) return {w, c};
    }
    return {nullptr, nullptr};
}

Found find_child_face(const Value& face) {
    for (ViewWindow* w = vm.windows; w; w = w->next)
        for (ChildControl* c = w->children; c; c = c->next)
            if (same_face(c->face, face)) return {w, c};
    return {nullptr, nullptr};
}

// Unknown handles and sizes outside 1..8192 are ignored. view_painting stays raised for the whole
// paint, even through an exception, so a layout asked for meanwhile is deferred and child records
// are not freed mid-paint.
void paint(const PfNotice* n) {
    Found f = find_handle(n->target);
    if (!f.window || n->w <= 0 || n->h <= 0 || n->w > kMaxClient || n->h > kMaxClient) return;
    int W = n->w, H = n->h;
    vm.view_painting++;
    struct Done { ~Done() { vm.view_painting--; } } done;
    std::vector<uint8_t> px((size_t)W * H * 4, 0);
    Surface s = surface_of(px.data(), W, H);
    // Copies kept from the collector: handlers called while painting may close the window.
    Value faces[2] = {f.window->face, f.child ? f.child->face : val_none()};
    GcRootCells kept(faces, 2);
    Value wface = faces[0];
    if (!f.child) {
        paint_window_background(wface, s, 0, W, H, H);
    } else {
        Value face = faces[1];
        if (f.child->kind == CK_BUTTON) {
            paint_button(face, s, W, H, n->flag);
        } else {
            int cw = 0, ch = 0;
            pf()->client_size(f.window->handle, &cw, &ch);
            Value off = face_pair(face, "offset", 0, 0);
            // The canvas's offset.y and the client height place its background slice, so a window
            // gradient runs on unbroken behind it.
            paint_canvas(face, s, W, H, wface, clamp_int(off.pair.y), ch);
        }
    }
    pf()->present(n->target, px.data(), W, H);
}

// Callbacks come through the window system's C frames: nothing may unwind through them.
int view_notice(const PfNotice* n, void*) {
    try {
        return view_dispatch(n);
    } catch (ThrowSignal& t) {
        // Until it is rethrown the thrown value lies in the exception's own memory, which no
        // collection looks at, while later notices and layouts allocate.
        if (pending_error()) return 0;
        pending_error() = std::current_exception();
        // The thrown value is copied where trace_windows marks it.
        vm.view_pending_thrown = t.value;
    } catch (...) {
        if (!pending_error()) pending_error() = std::current_exception();
    }
    return 0;
}

namespace {

// Runs layouts that were postponed because a paint was in progress.
void run_deferred_layouts() {
    for (ViewWindow* w = vm.windows; w; w = w->next)
        if (w->relayout) view_layout_children(w);
}


// Returns the smallest positive period in milliseconds from the face and its pane faces, down to
// kMaxRateDepth, or 0 when none has a rate.
int64_t rate_below(const Value& face, int depth) {
    if (face.type != T_OBJECT || depth > kMaxRateDepth) return 0;
    int64_t best = face_rate_ms(face);
    Value pane = face_field(face, "pane");
    auto take = [&](const Value& c) {
        int64_t r = rate_below(c, depth + 1);
        if (r > 0 && (best == 0 || r < best)) best = r;
    };
    if (pane.type == T_OBJECT) take(pane);
    else if (pane.type == T_BLOCK)
        for (int64_t i = 0; i < val_len(pane); i++) take(val_head(pane)[i]);
    return best;
}

}  // namespace

void view_rethrow_pending() {
    run_deferred_layouts();
    // Layouts run first, so windows are consistent even when an error follows.
    if (!pending_error()) return;
    std::exception_ptr e = pending_error();
    // The slot is emptied before the rethrow, so the next pump does not raise the same error
    // again.
    pending_error() = nullptr;
    val_clear(&vm.view_pending_thrown);  // the exception is on its way to its catch now
    std::rethrow_exception(e);
}

// The interpreter's global words and its Ctrl-C flag: the only two places this file
// touches interpreter state directly.
Frame* view_root() { return vm.root; }

void leave_on_interrupt() {
    if (!vm.interrupt_pending) return;  // Ctrl-C leaves the loop as it leaves any evaluation
    // The flag is cleared before the throw, so one Ctrl-C is taken only once.
    vm.interrupt_pending = 0;
    throw Interrupted{};
}

bool view_trace_on() {
    static int on = -1;
    // Tracing depends on the variable being present; it is read once and cached for the run.
    if (on < 0) on = getenv("Q2_VIEW_DEBUG") != nullptr;
    return on;
}

ViewWindow* view_windows() { return vm.windows; }
bool view_running() { return vm.view_running; }
void view_set_running(bool on) { vm.view_running = on; }

Value view_screen_face() {
    Value* sys = frm_find(view_root(), sym_intern("system"));
    Value view = sys ? face_field(*sys, "view") : val_none();
    return face_field_of(view, "screen-face", T_OBJECT);
}

void view_screen_size(int* w, int* h) {
    *w = vm.screen_w;
    *h = vm.screen_h;
}

int64_t face_rate_ms(const Value& face) {
    Value r = face_field(face, "rate");
    switch (r.type) {
    // A rate above 1000 per second would come out as 0 ms, which means no timer at all:
    // it counts as 1 ms (and the window clamp makes that 10).
    case T_INTEGER: return r.i > 0 ? std::max<int64_t>(1000 / r.i, 1) : 50;
    case T_DECIMAL: return r.d > 0 ? std::max<int64_t>((int64_t)std::min(1000.0 / r.d, 1e12), 1) : 50;
    case T_TIME: {
        int64_t ms = r.time.secs * 1000 + r.time.nanos / 1000000;
        return ms > 0 ? ms : 50;
    }
    default: return 0;
    }
}

// Example: a rate of 200 per second gives 5 ms, clamped up to 10. A period is capped at 60000 ms,
// and 0 stays 0, which set_timer receives as no timer.
int64_t window_rate_ms(const Value& face) {
    int64_t ms = rate_below(face, 0);
    return ms > 0 ? std::clamp<int64_t>(ms, 10, 60000) : 0;
}

// An area or field becomes a drawn canvas when its effect is neither none nor unset, or when its
// feel is an object other than ctx-text/edit. Otherwise styles map to native kinds in the order
// tested, and any other style is a canvas.
int control_kind_of(const Value& face) {
    Value style = face_field(face, "style");
    if (style_is(style, {"area", "field"})) {
        Value effect = face_field(face, "effect");
        bool drawn = effect.type != T_NONE && effect.type != T_UNSET;
        Value feel = face_field(face, "feel");
        if (!drawn && feel.type == T_OBJECT) {
            Value edit = face_field_of(get_global("ctx-text"), "edit", T_OBJECT);
            drawn = edit.type == T_OBJECT && edit.obj != feel.obj;
        }
        if (drawn) return CK_CANVAS;
    }
    if (style_is(style, {"button", "btn", "btn-enter", "btn-cancel", "btn-help"})) return CK_BUTTON;
    if (style_is(style, {"field"})) return CK_FIELD;
    if (style_is(style, {"area"})) return CK_AREA;
    if (style_is(style, {"check", "check-line", "check-mark", "toggle", "tog"})) return CK_CHECK;
    if (style_is(style, {"radio", "radio-line", "rotary"})) return CK_RADIO;
    if (style_is(style, {"slider", "scroller"})) return CK_SLIDER;
    if (style_is(style, {"progress"})) return CK_PROGRESS;
    return CK_CANVAS;
}

// The screen face's focal-face comes first, then the global focal-face. A non-object gives none.
Value view_focal_face() {
    Value f = face_field_of(view_screen_face(), "focal-face", T_OBJECT);
    if (f.type != T_OBJECT) f = get_global("focal-face");
    if (view_trace_on()) {
        Value style = face_field(f, "style");
        view_trace("[focusdbg] focal type=%d style=%s", (int)f.type,
              f.type != T_OBJECT ? "(nonobj)" : style.type == T_WORD ? style.word.sym->text : "(noword)");
    }
    return f.type == T_OBJECT ? f : val_none();
}

// Every child control is destroyed and built again from the pane. A call made while painting only
// sets relayout. A client size of 10 or less falls back to the face size, or to 400x300.
void view_layout_children(ViewWindow* w) {
    if (!w->handle) return;
    if (vm.view_painting) { w->relayout = true; return; }
    w->relayout = false;
    const PlatformOps* p = pf();
    p->set_title(w->handle, window_title(w->face).c_str());
    free_children(w);
    int aw = 0, ah = 0;
    p->client_size(w->handle, &aw, &ah);
    Value fsize = face_field(w->face, "size");
    if (aw <= 10) aw = fsize.type == T_PAIR ? (int)std::clamp<int64_t>(fsize.pair.x, 0, kMaxClient) : 400;
    if (ah <= 10) ah = fsize.type == T_PAIR ? (int)std::clamp<int64_t>(fsize.pair.y, 0, kMaxClient) : 300;
    Value pane = face_field(w->face, "pane");
    if (pane.type == T_BLOCK) {
        ChildControl** tail = &w->children;
        // The pane's items are copied and rooted, so a handler that changes the pane does not
        // upset this loop.
        std::vector<Value> kids(val_head(pane), val_head(pane) + val_len(pane));
        GcRootCells kept_kids(kids.data(), kids.size());  // handlers may change the pane
        for (const Value& c : kids) {
            if (c.type != T_OBJECT) continue;
            set_field(c, "parent-face", w->face);
            set_parents(c, 1);
            ChildControl* rec = new ChildControl{control_kind_of(c), c, nullptr, nullptr};
            *tail = rec;
            tail = &rec->next;
            Value off = face_pair(c, "offset", 0, 0);
            Value size = child_size(c);
            int cw = (int)std::min<int64_t>(size.pair.x, aw), chh = (int)std::min<int64_t>(size.pair.y, ah);
            // Kinds from CK_BUTTON to CK_RADIO go to the platform as they are. Every other kind
            // becomes a PF_CANVAS that paint() draws.
            int pk = rec->kind >= CK_BUTTON && rec->kind <= CK_RADIO ? rec->kind : PF_CANVAS;
            std::string text = pk == PF_CANVAS ? std::string() : face_text(c);
            rec->handle = p->child_new(w->handle, pk, text.c_str(), clamp_int(off.pair.x), clamp_int(off.pair.y), cw, chh);
            if (!rec->handle) continue;
            FaceFont font = face_font(c);
            PfFont pfnt = pf_font(font);
            p->set_font(rec->handle, &pfnt);
            if (rec->kind == CK_CHECK || rec->kind == CK_RADIO) {
                // A check or radio starts on when either its data or its state field is truthy.
                bool on = truthy(face_field(c, "data")) || truthy(face_field(c, "state"));
                p->set_checked(rec->handle, on);
            }
        }
    }
    p->invalidate(w->handle);
}

// Moves existing controls without rebuilding them. Sizes are capped at kMaxClient here, not at the
// client area.
void view_reposition_children(ViewWindow* w) {
    for (ChildControl* c = w->children; c; c = c->next) {
        if (!c->handle) continue;
        Value off = face_pair(c->face, "offset", 0, 0);
        Value size = child_size(c->face);
        int cw = (int)std::min<int64_t>(size.pair.x, kMaxClient), ch = (int)std::min<int64_t>(size.pair.y, kMaxClient);
        pf()->move_child(c->handle, clamp_int(off.pair.x), clamp_int(off.pair.y), cw, ch);
        pf()->invalidate(c->handle);
        if (view_trace_on()) {
            Value t = face_field(c->face, "text");
            std::string txt = t.type == T_STRING ? host_text(t) : "?";
            view_trace("[repos] %s %d,%d %dx%d", txt.c_str(), clamp_int(off.pair.x), clamp_int(off.pair.y),
                  cw, ch);
        }
    }
    if (w->handle) pf()->invalidate(w->handle);
}

// Copies native state back into faces: field and area text into text, and check and radio state
// into data as a logic value. All controls share the one static buffer.
void view_sync_controls(ViewWindow* w) {
    static char buf[kMaxEditText];
    for (ChildControl* c = w->children; c; c = c->next) {
        if (!c->handle) continue;
        if (c->kind == CK_FIELD || c->kind == CK_AREA) {
            int n = pf()->get_text(c->handle, buf, sizeof buf);
            // n, the count get_text returns, is used as the string length.
            set_field(c->face, "text", val_string_n(T_STRING, buf, (size_t)n));
        } else if (c->kind == CK_CHECK || c->kind == CK_RADIO) {
            set_field(c->face, "data", val_logic(pf()->get_checked(c->handle) != 0));
        }
    }
}

// Window records live outside cells: their faces, and their controls' faces, are roots.
static void trace_windows() {
    gc_mark_value(vm.view_pending_thrown);
    for (ViewWindow* w = vm.windows; w; w = w->next) {
        gc_mark_value(w->face);
        for (ChildControl* c = w->children; c; c = c->next) gc_mark_value(c->face);
    }
}

// A face gets one record, pushed at the head of the list, and the tracer is registered before the
// record holds the face. A new window opens at the face offset, or 60x60, and is raised. An
// existing one is resized only when its client size differs.
void view_show_one_window(const Value& face) {
    ViewWindow* w = window_of_face(face);
    if (!w) {
        gc_add_tracer(trace_windows);
        w = new ViewWindow{face, nullptr, nullptr, false, false, vm.windows};
        vm.windows = w;
    }
    const PlatformOps* p = pf();
    Value client = client_size_of(face);
    if (view_trace_on()) {
        Value t = face_field(face, "text");
        std::string txt = t.type == T_STRING ? host_text(t) : "(none)";
        view_trace("[view] Show_One_Window text=%s size=%dx%d hwnd=%p", txt.c_str(), (int)client.pair.x,
              (int)client.pair.y, (void*)w->handle);
    }
    if (!w->handle) {
        Value off = face_field(face, "offset");
        if (off.type != T_PAIR) off = val_pair(60, 60);
        w->handle = p->window_new(window_title(face).c_str(), clamp_int(off.pair.x), clamp_int(off.pair.y),
                                  (int)client.pair.x, (int)client.pair.y);
        // On a failed creation the record stays, with no handle, and no layout or timer is set.
        if (!w->handle) return;
        vm.view_running = true;
        p->raise(w->handle);
        view_trace("[activate] hwnd=%p fg=%p act=%p", (void*)w->handle, (void*)w->handle, (void*)w->handle);
    } else {
        int cw = 0, ch = 0;
        p->client_size(w->handle, &cw, &ch);
        if (cw != client.pair.x || ch != client.pair.y) p->set_client_size(w->handle, (int)client.pair.x, (int)client.pair.y);
    }
    view_layout_children(w);
    if (!w->handle) return;
    int64_t ms = window_rate_ms(face);
    // A period of 0 turns the timer off.
    p->set_timer(w->handle, (int)ms);
    view_trace("[rate] ms=%d", (int)ms);
}

namespace {
// A block shows each face in it, and each block in it; a block that holds itself (at any
// depth) is shown once.
void show_block(const Value& v, std::vector<Series*>& path) {
    if (std::find(path.begin(), path.end(), v.ser) != path.end()) return;
    if ((int)path.size() >= kMaxNesting) raise_stack_overflow();
    stack_check();
    path.push_back(v.ser);
    std::vector<Value> items(val_head(v), val_head(v) + val_len(v));
    GcRootCells kept_items(items.data(), items.size());  // handlers may change the pane
    for (const Value& e : items) {
        if (e.type == T_BLOCK) show_block(e, path);
        else view_show(e);
    }
    path.pop_back();
}
}  // namespace

void view_show(const Value& v) {
    if (v.type == T_BLOCK) {
        std::vector<Series*> path;
        show_block(v, path);
        return;
    }
    if (v.type != T_OBJECT) return;
    Value screen = view_screen_face();
    // The screen face syncs the windows with its pane. Windows whose face has left the pane are
    // closed, and each object in the pane is then shown. The running flag is cleared only when no
    // window remains open.
    if (same_face(v, screen)) {
        for (ViewWindow* w = vm.windows; w; w = w->next) {
            if (!w->handle || in_screen_pane(w->face)) continue;
            if (view_trace_on()) { fputs("[view] destroy stale window\n", stderr); fflush(stderr); }
            close_window(w);
        }
        if (!any_window_open()) vm.view_running = false;
        Value pane = face_field(screen, "pane");
        if (pane.type == T_BLOCK) {
            std::vector<Value> items(val_head(pane), val_head(pane) + val_len(pane));
            GcRootCells kept_items(items.data(), items.size());  // handlers may change the pane
            for (const Value& e : items)
                if (e.type == T_OBJECT) view_show_one_window(e);
        }
        return;
    }
    if (in_screen_pane(v)) { view_show_one_window(v); return; }
    view_trace("[show] child face");
    // A face that is neither top-level nor a known child control is ignored.
    Found f = find_child_face(v);
    if (view_trace_on()) {
        Value focal = view_focal_face();
        Value style = face_field(focal, "style");
        view_trace("[show] entry=%p owner=%p hwnd=%p kind=%d focal-style=%s match=%d", (void*)f.child, (void*)f.window,
              f.child ? (void*)f.child->handle : nullptr, f.child ? f.child->kind : -1,
              style.type == T_WORD ? style.word.sym->text : "?", same_face(focal, v) ? 1 : 0);
    }
    if (!f.child) return;
    // A child without a handle is created by rebuilding its whole window. When the window itself
    // is closed, the layout returns without doing anything.
    if (!f.child->handle) { view_layout_children(f.window); return; }
    const PlatformOps* p = pf();
    if (f.child->kind >= CK_BUTTON && f.child->kind <= CK_RADIO) p->set_text(f.child->handle, face_text(v).c_str());
    p->invalidate(f.child->handle);
    // Only a field or area that is the focal face takes focus, and its window is raised first.
    if ((f.child->kind == CK_FIELD || f.child->kind == CK_AREA) && same_face(view_focal_face(), v) && f.window->handle) {
        p->raise(f.window->handle);
        p->focus(f.child->handle);
        view_trace("[focus] hwnd=%p top=%p focus=%p active=%p", (void*)f.child->handle, (void*)f.window->handle,
              (void*)f.child->handle, (void*)f.window->handle);
    }
}

void view_unview_all() {
    for (ViewWindow* w = vm.windows; w; w = w->next) close_window(w);
    vm.view_running = false;
}

bool view_pump_events(double max_seconds) {
    // Returns false when the platform is not open or no window record exists. Otherwise it pumps,
    // then raises any error caught in a callback.
    if (!platform_opened() || !vm.windows) return false;
    pf()->pump(max_seconds);
    view_rethrow_pending();
    return true;
}

