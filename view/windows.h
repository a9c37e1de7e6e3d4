// Windows and the face tree: window records, their children and the show/unview logic.
#pragma once
#include "core/value.h"
#include "platform/platform.h"

struct ChildControl {
    int kind;  // ControlKind: 0 canvas, 1 button, 2 field, 3 area, 4 check, 5 radio, 6 slider, 7 progress
    Value face;
    PfHandle* handle;
    ChildControl* next;
};

struct ViewWindow {
    Value face;
    PfHandle* handle;  // null while the window is closed
    ChildControl* children;
    bool resizing;
    bool relayout;  // a layout asked for while a canvas was painting, run after it
    ViewWindow* next;
};

enum ControlKind { CK_CANVAS, CK_BUTTON, CK_FIELD, CK_AREA, CK_CHECK, CK_RADIO, CK_SLIDER, CK_PROGRESS };

ViewWindow* view_windows();  // newest first

// A window or control record found by its platform handle (both null when none has it).
struct Found { ViewWindow* window; ChildControl* child; };
Found find_handle(PfHandle* h);
Found find_child_face(const Value& face);
ViewWindow* window_of_face(const Value& face);
bool same_face(const Value& a, const Value& b);
void set_field(const Value& obj, const char* name, const Value& v);
bool any_window_open();
bool in_screen_pane(const Value& face);
void close_window(ViewWindow* w);
const PlatformOps* pf();  // the backend, with Dada's notice callback installed
void paint(const PfNotice* n);
int view_notice(const PfNotice* n, void*);  // the callback: never unwinds into the toolkit
// Raises, after the toolkit returned, what a callback raised; runs deferred layouts first.
void view_rethrow_pending();
bool view_running();
void view_set_running(bool on);

void view_show(const Value& v);
void view_show_one_window(const Value& face);
void view_layout_children(ViewWindow* w);
void view_reposition_children(ViewWindow* w);
void view_sync_controls(ViewWindow* w);
void view_unview_all();
Value view_focal_face();
int control_kind_of(const Value& face);
int64_t face_rate_ms(const Value& face);
// The smallest non-zero rate in a face and its descendants, clamped to 10..60000; 0 for none.
int64_t window_rate_ms(const Value& face);

// The screen face (system/view/screen-face), or none!.
Value view_screen_face();
// Size of the screen: 1024x768 until a window system is opened, then the display's.
void view_screen_size(int* w, int* h);

// Runs the window system's pending work, waiting up to max_seconds (repaints, timers,
// closing); answers false, having done nothing, when no window was ever opened, so the
// caller waits by itself. Errors raised by face code inside window-system
// callbacks are raised here, after the window system has returned.
bool view_pump_events(double max_seconds);

bool view_trace_on();
// A Q2_VIEW_DEBUG line on standard output.
void view_trace(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
Frame* view_root();        // the global words
void leave_on_interrupt();  // raises the interrupt when Ctrl-C was pressed
