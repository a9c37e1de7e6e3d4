// Window natives: showing faces, closing windows, the event loop and face text.
#include "core/frame.h"
#include "core/symbol.h"
#include "eval/object.h"
#include "face_fields.h"
#include "natives/registry.h"
#include "events.h"
#include "windows.h"

// Hands the argument to view_show, which takes a single face or a block of faces, and returns that
// same argument unchanged.
NATIVE(n_show) {
    view_show(a[0]);
    *out = a[0];
}

// Closes the native window of every known window record and clears the running flag. The records
// themselves stay, so a later show of the same face reuses them.
NATIVE(n_unview) {
    view_unview_all();
    *out = val_none();
}

// The loop of the windows: until none is open (a pop-up does not end it early).
NATIVE(n_do_events) {
    view_wait_windows(false);
    *out = val_none();
}

// Only an object yields its text field as face_field reads it. Any other argument gives none.
NATIVE(n_get_face) {
    *out = a[0].type == T_OBJECT ? face_field(a[0], "text") : val_none();
}

// The text field is written only on an object that has a frame. The result is the new value in
// every case, even when nothing was stored.
NATIVE(n_set_face) {
    if (a[0].type == T_OBJECT && a[0].obj) frm_set(a[0].obj, sym_intern("text"), a[1]);
    *out = a[1];
}

// Any existing field is kept, even one that holds none, because only a failed lookup leads to a
// set.
static void add_missing(Frame* f, const char* name, const Value& v) {
    Symbol* s = sym_intern(name);
    if (!frm_find(f, s)) frm_set(f, s, v);
}

// Does nothing unless the global word system holds an object. A system/view that is absent or not
// an object is replaced by a new empty object. The three screen fields are then filled only where
// they are absent, so a second call changes nothing.
NATIVE(n_init_view_system) {
    *out = val_none();
    Value* sys = frm_find(view_root(), sym_intern("system"));
    if (!sys || sys->type != T_OBJECT) return;
    Value view = face_field(*sys, "view");
    if (view.type != T_OBJECT) {
        view = obj_make(val_block(0));
        frm_set(sys->obj, sym_intern("view"), view);
    }
    add_missing(view.obj, "screen-gob", val_none());
    add_missing(view.obj, "screen-size", val_pair(1024, 768));
    add_missing(view.obj, "screen-offset", val_pair(0, 0));
}

extern const NativeImpl lib_view[] = {
    {"show", n_show}, {"unview", n_unview}, {"do-events", n_do_events}, {"get-face", n_get_face},
    {"set-face", n_set_face}, {"init-view-system", n_init_view_system}, {nullptr, nullptr}};
