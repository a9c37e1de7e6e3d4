// The window system on GTK 3, built as a plugin the interpreter loads on its first window
// operation. Windows are GtkWindows holding a GtkFixed; canvases are GtkDrawingAreas; the
// native controls are GTK's own, except that buttons are painted by Dada. Written without
// the C++ library so the plugin carries no runtime of its own.
#include <gtk/gtk.h>
#include <cstdlib>
#include <cstring>
#include "gtk_dialogs.h"
#include "view/platform/platform.h"

#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

// One record per window or control, allocated in new_handle and freed by on_destroy when its
// widget is destroyed. g_live holds every record not yet freed, so each entry point checks live()
// before it touches one.
struct PfHandle {
    PfHandle* window;     // null for a top-level window
    int kind;             // -1 for a top-level window
    GtkWidget* widget;    // the window, or the widget placed in the window's GtkFixed
    GtkWidget* inner;     // the control itself (a text view inside its scrolled window)
    GtkWidget* fixed;     // windows: where children go
    // The GLib source id of the handle's repeating timer, or 0 when none runs; gk_set_timer
    // replaces it and on_destroy removes it.
    guint timer;
    // Windows: the client size last set by Dada or reported by configure-event. on_draw clips the
    // window's paint to it, and on_configure compares against it so that PF_RESIZE goes out only
    // on a real change.
    int client_w, client_h;
    // Windows: an unshown radio button heading the group of the window's radio buttons; it
    // holds the check when none of them is checked.
    GtkRadioButton* radio_group;
};

// The callback and context given by gk_set_notice. deliver passes every notice through them and
// returns 0 while none is set.
static PfNoticeFn g_notice;
static void* g_ctx;
static GHashTable* g_live;    // handles not yet destroyed
static cairo_t* g_cr;         // the context of the paint being answered
// The handle whose PF_PAINT is being answered. gk_present draws only for this handle, so pixels
// sent outside its paint are dropped.
static PfHandle* g_painting;
// Set by each deliver call and cleared when gk_pump starts, so the pump can report whether any
// notice went out while it ran.
static int g_delivered;

// g_live is created only by quarn_platform_open, so before that call every handle counts as dead.
static bool live(PfHandle* h) { return h && g_live && g_hash_table_contains(g_live, h); }

// The callback's return value says whether Dada took the notice; on_key uses it to decide whether
// the key goes on to the control.
static int deliver(PfNotice n) {
    g_delivered = 1;
    return g_notice ? g_notice(&n, g_ctx) : 0;
}

// Zeroes every field, so a handler that fills in only some of the coordinates, flags, key or count
// sends 0 for the rest.
static PfNotice notice(int type, PfHandle* h) {
    PfNotice n;
    memset(&n, 0, sizeof n);
    n.type = type;
    n.target = h;
    return n;
}

// Maps GDK modifier bits to Dada's, taking MOD1 as Alt. Other bits, such as Super or the mouse
// buttons, are dropped.
static int mods_of(guint state) {
    return (state & GDK_SHIFT_MASK ? PF_MOD_SHIFT : 0) | (state & GDK_CONTROL_MASK ? PF_MOD_CTRL : 0) |
           (state & GDK_MOD1_MASK ? PF_MOD_ALT : 0);
}

// Answers a GTK draw by sending PF_PAINT with the widget's size. While the notice runs, g_cr and
// g_painting name this context and handle so gk_present can draw into it. The previous pair is
// restored afterwards, so a paint started inside another paint leaves the outer one intact.
static gboolean on_draw(GtkWidget* w, cairo_t* cr, gpointer data) {
    PfHandle* h = (PfHandle*)data;
    if (!live(h)) return FALSE;
    PfNotice n = notice(PF_PAINT, h);
    n.w = gtk_widget_get_allocated_width(w);
    n.h = gtk_widget_get_allocated_height(w);
    if (h->kind < 0) {  // the client area, not what a child sticking out made the GtkFixed
        // Example: a 400x300 window with a child at x 350, 100 wide, can make the GtkFixed 450
        // wide; the notice still says 400.
        n.w = h->client_w < n.w ? h->client_w : n.w;
        n.h = h->client_h < n.h ? h->client_h : n.h;
    }
    // Dada paints buttons itself, so the notice carries the pressed and disabled states that GTK
    // keeps for them.
    if (h->kind == PF_BUTTON) {
        GtkStateFlags s = gtk_widget_get_state_flags(w);
        n.flag = (s & GTK_STATE_FLAG_ACTIVE ? PF_PAINT_PRESSED : 0) | (s & GTK_STATE_FLAG_INSENSITIVE ? PF_PAINT_DISABLED : 0);
    }
    // The window's own background lies under its children: let them draw after it. Read
    // now: a handler run by the paint may destroy the window, and h with it.
    gboolean done = h->kind < 0 ? FALSE : TRUE;
    cairo_t* saved_cr = g_cr;
    PfHandle* saved = g_painting;
    g_cr = cr;
    g_painting = h;
    deliver(n);
    g_cr = saved_cr;
    // The outer handle may have been destroyed by the handler; in that case nothing is left to
    // present to.
    g_painting = live(saved) ? saved : nullptr;
    // TRUE stops the emission before GTK's own draw handler runs, so a canvas or button shows only
    // Dada's pixels.
    return done;
}

// Runs when GTK destroys the widget, whether through gk_destroy or because its window is being
// destroyed; the live() check makes a repeat call do nothing. The handle leaves g_live before
// PF_DESTROY goes out, so any calls the handler makes on it are ignored. The handle is freed last.
static void on_destroy(GtkWidget*, gpointer data) {
    PfHandle* h = (PfHandle*)data;
    if (!live(h)) return;
    if (h->timer) g_source_remove(h->timer);
    h->timer = 0;
    g_hash_table_remove(g_live, h);
    if (g_painting == h) g_painting = nullptr;  // nothing more is presented for it
    // The hidden group head was never put into a container and holds the reference taken by
    // g_object_ref_sink. It is destroyed here together with its window, and that reference is
    // dropped.
    if (h->radio_group) {
        gtk_widget_destroy(GTK_WIDGET(h->radio_group));
        g_object_unref(h->radio_group);
        h->radio_group = nullptr;
    }
    deliver(notice(PF_DESTROY, h));
    g_free(h);
}

// The close button only sends PF_CLOSE. Removing the window is left to a later gk_destroy call.
static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data) {
    deliver(notice(PF_CLOSE, (PfHandle*)data));
    return TRUE;  // Dada decides whether the window goes
}

// configure-event also fires when the window only moves. Comparing with the stored size keeps
// those events from sending PF_RESIZE, and FALSE leaves GTK's own handling in place.
static gboolean on_configure(GtkWidget* w, GdkEventConfigure*, gpointer data) {
    PfHandle* h = (PfHandle*)data;
    int cw, ch;
    gtk_window_get_size(GTK_WINDOW(w), &cw, &ch);
    if (live(h) && (cw != h->client_w || ch != h->client_h)) {
        h->client_w = cw;
        h->client_h = ch;
        PfNotice n = notice(PF_RESIZE, h);
        n.w = cw;
        n.h = ch;
        deliver(n);
    }
    return FALSE;
}

// Runs on every change of the window's is-active property, with flag 1 when the window gains
// activation and 0 when it loses it.
static void on_active(GObject* o, GParamSpec*, gpointer data) {
    PfNotice n = notice(PF_ACTIVATE, (PfHandle*)data);
    n.flag = gtk_window_is_active(GTK_WINDOW(o));
    deliver(n);
}

// Whether a press is the second of a double click: the toolkit reports that only after
// the press itself, so it is told here from the previous press, as the toolkit tells it.
static bool second_press(GtkWidget* w, GdkEventButton* e) {
    // Shared by every widget: each press is compared with the previous press anywhere, in screen
    // coordinates.
    static guint32 last_time;
    static double last_x, last_y;
    static guint last_button;
    static bool armed;
    // Fallbacks; g_object_get replaces them with the desktop's double-click settings.
    int max_ms = 400, max_dist = 5;
    g_object_get(gtk_widget_get_settings(w), "gtk-double-click-time", &max_ms, "gtk-double-click-distance",
                 &max_dist, NULL);
    // Example with 400 ms and 5 pixels: after a press at time 1000 at (100,100), the same button
    // at 1300 at (103,98) is second. At time 1500, or at (106,100), it is not.
    bool second = armed && e->button == last_button && e->time - last_time <= (guint32)max_ms &&
                  std::abs(e->x_root - last_x) <= max_dist && std::abs(e->y_root - last_y) <= max_dist;
    armed = !second;  // a third press starts a new pair
    last_time = e->time;
    last_x = e->x_root;
    last_y = e->y_root;
    last_button = e->button;
    return second;
}

static gboolean on_button(GtkWidget* w, GdkEventButton* e, gpointer data) {
    // GTK follows the second press of a double click with a GDK_2BUTTON_PRESS event, and a third
    // with GDK_3BUTTON_PRESS. These are swallowed, because second_press has already marked the
    // plain press with count 2.
    if (e->type == GDK_2BUTTON_PRESS || e->type == GDK_3BUTTON_PRESS) return TRUE;
    PfNotice n = notice(e->type == GDK_BUTTON_RELEASE ? PF_UP : PF_DOWN, (PfHandle*)data);
    n.x = (int)e->x;
    n.y = (int)e->y;
    n.button = (int)e->button;
    // Releases always carry count 1. second_press is asked only about presses, so releases do not
    // upset its pairing.
    n.count = e->type == GDK_BUTTON_PRESS && second_press(w, e) ? 2 : 1;
    n.mods = mods_of(e->state);
    deliver(n);
    return TRUE;
}

// Coordinates are relative to the canvas and cut to whole pixels. gk_child_new asks for these
// events through GDK_POINTER_MOTION_MASK.
static gboolean on_motion(GtkWidget*, GdkEventMotion* e, gpointer data) {
    PfNotice n = notice(PF_MOVE, (PfHandle*)data);
    n.x = (int)e->x;
    n.y = (int)e->y;
    n.mods = mods_of(e->state);
    deliver(n);
    return TRUE;
}

// FALSE lets other handlers see the leave event as well.
static gboolean on_leave(GtkWidget*, GdkEventCrossing*, gpointer data) {
    deliver(notice(PF_LEAVE, (PfHandle*)data));
    return FALSE;
}

// Navigation and function keys become PF_KEY_* codes, and Return and keypad Enter become carriage
// return. Backspace, Tab and Escape become their ASCII control codes, and any other key becomes
// its Unicode character. Keys with no character, such as Shift on its own, give 0.
static uint32_t key_code(guint keyval) {
    switch (keyval) {
    case GDK_KEY_Up: return PF_KEY_UP;
    case GDK_KEY_Down: return PF_KEY_DOWN;
    case GDK_KEY_Left: return PF_KEY_LEFT;
    case GDK_KEY_Right: return PF_KEY_RIGHT;
    case GDK_KEY_Home: return PF_KEY_HOME;
    case GDK_KEY_End: return PF_KEY_END;
    case GDK_KEY_Page_Up: return PF_KEY_PAGE_UP;
    case GDK_KEY_Page_Down: return PF_KEY_PAGE_DOWN;
    case GDK_KEY_Insert: return PF_KEY_INSERT;
    case GDK_KEY_Delete: return PF_KEY_DELETE;
    case GDK_KEY_Return: case GDK_KEY_KP_Enter: return '\r';
    case GDK_KEY_BackSpace: return 8;
    case GDK_KEY_Tab: return 9;
    case GDK_KEY_Escape: return 27;
    default: break;
    }
    // F1 to F12 are consecutive keyvals, so F5 gives PF_KEY_F1 + 4.
    if (keyval >= GDK_KEY_F1 && keyval <= GDK_KEY_F12) return PF_KEY_F1 + (keyval - GDK_KEY_F1);
    return gdk_keyval_to_unicode(keyval);
}

// Connected to the window's key-press-event, so it sees keys for every control in the window
// before the focused control does. A key with code 0 passes to GTK without any notice.
static gboolean on_key(GtkWidget*, GdkEventKey* e, gpointer data) {
    uint32_t k = key_code(e->keyval);
    if (!k) return FALSE;
    PfNotice n = notice(PF_KEY, (PfHandle*)data);
    n.key = k;
    n.mods = mods_of(e->state);
    return deliver(n) ? TRUE : FALSE;  // a key Dada did not take goes on to the control
}

// Connected only for text fields and areas, on the inner widget, with flag 1 when focus comes in.
// FALSE lets GTK draw the focus change as usual.
static gboolean on_focus(GtkWidget*, GdkEventFocus* e, gpointer data) {
    PfNotice n = notice(PF_FOCUS, (PfHandle*)data);
    n.flag = e->in != 0;
    deliver(n);
    return FALSE;
}

// A counter rather than a flag, so that nested quiet sections undo correctly.
static int g_quiet;  // check states set by Dada itself are not the user's clicks

// Serves both the clicked signal of buttons and the toggled signal of check and radio buttons.
static void on_click(GtkWidget* w, gpointer data) {
    PfHandle* h = (PfHandle*)data;
    // A radio that was turned off by its neighbour's click was not clicked itself.
    if (g_quiet || (live(h) && h->kind == PF_RADIO && !gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(w)))) return;
    deliver(notice(PF_CLICK, h));
}

// Repeats until gk_set_timer replaces or stops the timer. A handle found dead ends the source.
static gboolean on_timer(gpointer data) {
    PfHandle* h = (PfHandle*)data;
    if (!live(h)) return G_SOURCE_REMOVE;
    deliver(notice(PF_TIMER, h));
    return G_SOURCE_CONTINUE;
}

static void gk_set_notice(PfNoticeFn fn, void* ctx) { g_notice = fn; g_ctx = ctx; }

// Reports the size of the primary monitor, or of the first monitor when none is marked primary.
// Gives 0 x 0 when there is no display or no monitor.
static void gk_screen_size(int* w, int* h) {
    *w = *h = 0;
    GdkDisplay* d = gdk_display_get_default();
    GdkMonitor* m = d ? gdk_display_get_primary_monitor(d) : nullptr;
    if (!m && d && gdk_display_get_n_monitors(d) > 0) m = gdk_display_get_monitor(d, 0);
    if (!m) return;
    GdkRectangle r;
    gdk_monitor_get_geometry(m, &r);
    *w = r.width;
    *h = r.height;
}

// inner starts out as the widget itself; gk_child_new changes it for text areas, whose text view
// sits inside a scrolled window. Hooking destroy ties the record's lifetime to the widget's.
static PfHandle* new_handle(PfHandle* window, int kind, GtkWidget* widget) {
    PfHandle* h = g_new0(PfHandle, 1);
    h->window = window;
    h->kind = kind;
    h->widget = widget;
    h->inner = widget;
    g_hash_table_add(g_live, h);
    g_signal_connect(widget, "destroy", G_CALLBACK(on_destroy), h);
    return h;
}

// The clipping scrolled window of a top-level window never scrolls its client area.
static gboolean on_scroll_swallowed(GtkWidget*, GdkEvent*, gpointer) { return TRUE; }

// Controls are exactly the size their face asks for: the theme's minimum heights and
// vertical padding (an entry is 34 pixels tall by default) would make them overlap the
// faces below them.
static void size_exactly(GtkWidget* w) {
    // One provider is made on first use and shared by every control it is added to.
    static GtkCssProvider* css = nullptr;
    if (!css) {
        css = gtk_css_provider_new();
        gtk_css_provider_load_from_data(css, "* { min-height: 0; padding-top: 0; padding-bottom: 0; }", -1, nullptr);
    }
    gtk_style_context_add_provider(gtk_widget_get_style_context(w), GTK_STYLE_PROVIDER(css),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

// The window is shown at once. x and y are only a request the window manager may override. w and h
// become the default size and also the recorded client size, so on_configure sends PF_RESIZE only
// if the real size turns out different.
static PfHandle* gk_window_new(const char* title, int x, int y, int w, int h) {
    GtkWidget* win = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    PfHandle* hd = new_handle(nullptr, -1, win);
    gtk_window_set_title(GTK_WINDOW(win), title ? title : "");
    gtk_window_move(GTK_WINDOW(win), x, y);
    gtk_window_set_default_size(GTK_WINDOW(win), w, h);
    hd->client_w = w;
    hd->client_h = h;
    // A GtkFixed asks for room for all its children, so the window would grow to hold one
    // placed partly outside it. Held in a scrolled window that shows no scroll bars and asks
    // for nothing, the client area keeps its size and clips such a child, as it should.
    GtkWidget* clip = gtk_scrolled_window_new(nullptr, nullptr);
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(clip), GTK_POLICY_EXTERNAL, GTK_POLICY_EXTERNAL);
    g_signal_connect(clip, "scroll-event", G_CALLBACK(on_scroll_swallowed), nullptr);
    hd->fixed = gtk_fixed_new();
    gtk_container_add(GTK_CONTAINER(clip), hd->fixed);
    GtkWidget* viewport = gtk_bin_get_child(GTK_BIN(clip));
    // Without a shadow, the viewport draws no frame around the client area.
    if (GTK_IS_VIEWPORT(viewport)) gtk_viewport_set_shadow_type(GTK_VIEWPORT(viewport), GTK_SHADOW_NONE);
    gtk_container_add(GTK_CONTAINER(win), clip);
    // The window's PF_PAINT comes from the GtkFixed's draw, which covers only the client area and
    // runs before the children are drawn.
    g_signal_connect(hd->fixed, "draw", G_CALLBACK(on_draw), hd);
    g_signal_connect(win, "delete-event", G_CALLBACK(on_delete), hd);
    g_signal_connect(win, "configure-event", G_CALLBACK(on_configure), hd);
    g_signal_connect(win, "notify::is-active", G_CALLBACK(on_active), hd);
    // Keys are caught on the window, before whichever control has focus gets them.
    g_signal_connect(win, "key-press-event", G_CALLBACK(on_key), hd);
    gtk_widget_show_all(win);
    return hd;
}

// Returns null unless window is a live top-level window. Kinds not listed become canvases, so the
// handle's kind can differ from the one asked for.
static PfHandle* gk_child_new(PfHandle* window, int kind, const char* text, int x, int y, int w, int h) {
    if (!live(window) || window->window) return nullptr;
    GtkWidget* widget = nullptr;
    GtkWidget* inner = nullptr;
    const char* t = text ? text : "";
    switch (kind) {
    case PF_BUTTON: widget = gtk_button_new_with_label(t); break;
    case PF_FIELD:
        widget = gtk_entry_new();
        // A width of one character lets the size request below, rather than the entry's default
        // character count, decide how wide it is.
        gtk_entry_set_width_chars(GTK_ENTRY(widget), 1);
        gtk_entry_set_text(GTK_ENTRY(widget), t);
        break;
    case PF_AREA:
        widget = gtk_scrolled_window_new(nullptr, nullptr);
        // A vertical scroll bar is always shown; a horizontal one appears only when needed.
        gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(widget), GTK_POLICY_AUTOMATIC, GTK_POLICY_ALWAYS);
        gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(widget), GTK_SHADOW_IN);
        gtk_scrolled_window_set_overlay_scrolling(GTK_SCROLLED_WINDOW(widget), FALSE);  // a bar always shown
        inner = gtk_text_view_new();
        gtk_text_view_set_wrap_mode(GTK_TEXT_VIEW(inner), GTK_WRAP_WORD_CHAR);
        gtk_text_buffer_set_text(gtk_text_view_get_buffer(GTK_TEXT_VIEW(inner)), t, -1);
        gtk_container_add(GTK_CONTAINER(widget), inner);
        break;
    case PF_CHECK: widget = gtk_check_button_new_with_label(t); break;
    case PF_RADIO: {
        // The radio buttons of one window are one group: checking one clears the others.
        if (!window->radio_group) {
            // The head is never added to a container. ref_sink keeps it alive until on_destroy of
            // the window releases it.
            window->radio_group = GTK_RADIO_BUTTON(gtk_radio_button_new(nullptr));
            g_object_ref_sink(window->radio_group);
        }
        widget = gtk_radio_button_new_with_label_from_widget(window->radio_group, t);
        break;
    }
    default:
        widget = gtk_drawing_area_new();
        gtk_widget_add_events(widget, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_POINTER_MOTION_MASK |
                                          GDK_LEAVE_NOTIFY_MASK);
        kind = PF_CANVAS;
        break;
    }
    PfHandle* hd = new_handle(window, kind, widget);
    if (inner) hd->inner = inner;
    if (kind == PF_FIELD || kind == PF_BUTTON || kind == PF_CHECK || kind == PF_RADIO) size_exactly(widget);
    // The size request, not the control's natural size, sets its size, and x and y are in the
    // window's client coordinates.
    gtk_widget_set_size_request(widget, w, h);
    gtk_fixed_put(GTK_FIXED(window->fixed), widget, x, y);
    switch (kind) {
    case PF_CANVAS:
        g_signal_connect(widget, "draw", G_CALLBACK(on_draw), hd);
        g_signal_connect(widget, "button-press-event", G_CALLBACK(on_button), hd);
        g_signal_connect(widget, "button-release-event", G_CALLBACK(on_button), hd);
        g_signal_connect(widget, "motion-notify-event", G_CALLBACK(on_motion), hd);
        g_signal_connect(widget, "leave-notify-event", G_CALLBACK(on_leave), hd);
        break;
    case PF_BUTTON:
        // Buttons get PF_PAINT like canvases, because Dada draws their faces.
        g_signal_connect(widget, "draw", G_CALLBACK(on_draw), hd);
        g_signal_connect(widget, "clicked", G_CALLBACK(on_click), hd);
        break;
    case PF_CHECK: case PF_RADIO:
        g_signal_connect(widget, "toggled", G_CALLBACK(on_click), hd);
        break;
    // Text fields and areas. For an area it is the text view, not the scrolled window, that takes
    // focus.
    default:
        g_signal_connect(hd->inner, "focus-in-event", G_CALLBACK(on_focus), hd);
        g_signal_connect(hd->inner, "focus-out-event", G_CALLBACK(on_focus), hd);
        break;
    }
    gtk_widget_show_all(widget);
    return hd;
}

// The cleanup and PF_DESTROY happen in on_destroy. GTK calls it for this widget and, when the
// widget is a window, for each child too.
static void gk_destroy(PfHandle* h) {
    if (live(h)) gtk_widget_destroy(h->widget);
}

static void gk_set_title(PfHandle* h, const char* t) {
    if (live(h) && !h->window) gtk_window_set_title(GTK_WINDOW(h->widget), t ? t : "");
}

// The stored size is set first, so the configure event the resize causes finds no change and sends
// no PF_RESIZE.
static void gk_set_client_size(PfHandle* h, int w, int hh) {
    if (!live(h) || h->window) return;
    h->client_w = w;
    h->client_h = hh;
    gtk_window_resize(GTK_WINDOW(h->widget), w, hh);
}

// Reports the stored size, not the widget's allocation. Gives zeros for dead handles and for
// children.
static void gk_client_size(PfHandle* h, int* w, int* hh) {
    *w = *hh = 0;
    if (!live(h) || h->window) return;
    *w = h->client_w;
    *hh = h->client_h;
}

static void gk_move_child(PfHandle* h, int x, int y, int w, int hh) {
    if (!live(h) || !h->window) return;
    gtk_widget_set_size_request(h->widget, w, hh);
    gtk_fixed_move(GTK_FIXED(h->window->fixed), h->widget, x, y);
}

static void gk_raise(PfHandle* h) {
    if (live(h) && !h->window) gtk_window_present(GTK_WINDOW(h->widget));
}

static void gk_set_text(PfHandle* h, const char* t) {
    if (!live(h) || !h->window) return;
    t = t ? t : "";
    switch (h->kind) {
    case PF_FIELD: gtk_entry_set_text(GTK_ENTRY(h->inner), t); break;
    case PF_AREA: gtk_text_buffer_set_text(gtk_text_view_get_buffer(GTK_TEXT_VIEW(h->inner)), t, -1); break;
    case PF_BUTTON: case PF_CHECK: case PF_RADIO: gtk_button_set_label(GTK_BUTTON(h->inner), t); break;
    default: break;
    }
}

// Copies at most cap - 1 bytes, always ends buf with a 0, and returns the byte count. Example: a
// 10-byte field text with cap 8 copies 7 bytes and returns 7. Canvases give an empty string.
static int gk_get_text(PfHandle* h, char* buf, int cap) {
    if (!live(h) || cap <= 0) return 0;
    buf[0] = 0;
    gchar* owned = nullptr;
    const char* t = nullptr;
    if (h->kind == PF_FIELD) t = gtk_entry_get_text(GTK_ENTRY(h->inner));
    else if (h->kind == PF_AREA) {
        GtkTextBuffer* b = gtk_text_view_get_buffer(GTK_TEXT_VIEW(h->inner));
        GtkTextIter s, e;
        gtk_text_buffer_get_bounds(b, &s, &e);
        // The area's text comes as a fresh copy that must be freed. owned tracks it so that entry
        // and label strings, which GTK keeps, are left alone.
        t = owned = gtk_text_buffer_get_text(b, &s, &e, FALSE);
    } else if (h->kind == PF_BUTTON || h->kind == PF_CHECK || h->kind == PF_RADIO)
        t = gtk_button_get_label(GTK_BUTTON(h->inner));
    int n = 0;
    if (t) {
        size_t len = strlen(t);
        n = (int)(len < (size_t)cap - 1 ? len : (size_t)cap - 1);
        memcpy(buf, t, (size_t)n);
        buf[n] = 0;
    }
    g_free(owned);
    return n;
}

// g_quiet stays raised for the whole call, so the toggled signals these changes set off send no
// PF_CLICK. The destructor of loud lowers it again on either return.
static void gk_set_checked(PfHandle* h, int on) {
    if (!live(h)) return;
    g_quiet++;
    struct Loud { ~Loud() { g_quiet--; } } loud;
    if (h->kind == PF_RADIO && !on && h->window->radio_group) {
        // A radio button is cleared by checking another one of its group.
        if (gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(h->inner)))
            gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(h->window->radio_group), TRUE);
        return;
    }
    if (h->kind == PF_CHECK || h->kind == PF_RADIO) gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(h->inner), on != 0);
}

// Gives 0 for every kind other than check and radio.
static int gk_get_checked(PfHandle* h) {
    if (live(h) && (h->kind == PF_CHECK || h->kind == PF_RADIO))
        return gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(h->inner)) ? 1 : 0;
    return 0;
}

// Sizes are absolute pixels: height 14 gives 14 * PANGO_SCALE Pango units. Heights below 1 become
// 1, and a missing or empty name becomes Sans.
static PangoFontDescription* font_desc(const PfFont* f) {
    PangoFontDescription* d = pango_font_description_new();
    pango_font_description_set_family(d, f->name && *f->name ? f->name : "Sans");
    pango_font_description_set_absolute_size(d, (double)(f->height > 1 ? f->height : 1) * PANGO_SCALE);
    pango_font_description_set_weight(d, f->bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_font_description_set_style(d, f->italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    return d;
}

static void gk_set_font(PfHandle* h, const PfFont* f) {
    // Canvases and buttons are skipped, because Dada draws their text itself.
    if (!live(h) || !h->window || h->kind == PF_CANVAS || h->kind == PF_BUTTON) return;
    PangoFontDescription* d = font_desc(f);
    gtk_widget_override_font(h->inner, d);
    pango_font_description_free(d);
}

static void gk_focus(PfHandle* h) {
    if (live(h)) gtk_widget_grab_focus(h->inner);
}

// Replaces any running timer, and 0 or less only stops it. The interval repeats, since on_timer
// returns G_SOURCE_CONTINUE.
static void gk_set_timer(PfHandle* h, int ms) {
    if (!live(h)) return;
    if (h->timer) g_source_remove(h->timer);
    h->timer = ms > 0 ? g_timeout_add((guint)ms, on_timer, h) : 0;
}

static void gk_invalidate(PfHandle* h) {
    // For a window the GtkFixed is queued, because its draw is where the window's PF_PAINT comes
    // from.
    if (live(h)) gtk_widget_queue_draw(h->kind < 0 ? h->fixed : h->widget);
}

// Acts only inside the PF_PAINT for h, while on_draw has set g_cr; at other times it does nothing.
// The RGBA bytes are packed into cairo RGB24 words as 0xFFRRGGBB with alpha ignored, so bytes 10,
// 20, 30 give 0xFF0A141E. SOURCE replaces what lies under them rather than blending.
static void gk_present(PfHandle* h, const uint8_t* rgba, int w, int hh) {
    if (h != g_painting || !g_cr || w <= 0 || hh <= 0) return;
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, hh);
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) { cairo_surface_destroy(s); return; }
    // cairo needs a flush before its memory is written directly, and mark_dirty once the writing
    // is done.
    cairo_surface_flush(s);
    unsigned char* d = cairo_image_surface_get_data(s);
    int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < hh; y++) {
        uint32_t* row = (uint32_t*)(d + (size_t)y * stride);
        // Input rows are packed tightly at w * 4 bytes each, while surface rows are stride bytes
        // apart, which can be more.
        const uint8_t* p = rgba + (size_t)y * w * 4;
        for (int x = 0; x < w; x++, p += 4) row[x] = 0xFF000000u | ((uint32_t)p[0] << 16) | ((uint32_t)p[1] << 8) | p[2];
    }
    cairo_surface_mark_dirty(s);
    cairo_save(g_cr);
    cairo_set_source_surface(g_cr, s, 0, 0);
    cairo_set_operator(g_cr, CAIRO_OPERATOR_SOURCE);
    cairo_rectangle(g_cr, 0, 0, w, hh);
    cairo_fill(g_cr);
    cairo_restore(g_cr);
    cairo_surface_destroy(s);
}

// n is the byte length of text, and a null text leaves the layout empty. The caller owns the
// layout and must unref it.
static PangoLayout* text_layout(cairo_t* cr, const PfFont* f, const char* text, int n) {
    PangoLayout* l = pango_cairo_create_layout(cr);
    PangoFontDescription* d = font_desc(f);
    pango_layout_set_font_description(l, d);
    pango_font_description_free(d);
    if (f->underline) {
        PangoAttrList* a = pango_attr_list_new();
        pango_attr_list_insert(a, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
        pango_layout_set_attributes(l, a);
        pango_attr_list_unref(a);
    }
    if (text) pango_layout_set_text(l, text, n);
    return l;
}

// Measures the pixel height of "Xg", which has both a capital and a descender, laid out on a 1x1
// scratch surface.
static int gk_line_height(const PfFont* f) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
    cairo_t* cr = cairo_create(s);
    PangoLayout* l = text_layout(cr, f, "Xg", 2);
    int w, h;
    pango_layout_get_pixel_size(l, &w, &h);
    g_object_unref(l);
    cairo_destroy(cr);
    cairo_surface_destroy(s);
    return h;
}

// Text Pango can shape byte for byte: invalid UTF-8 bytes become '?' and control characters
// spaces, so every byte offset still names the character it came from.
static char* shapeable_text(const char* text, int n) {
    // The copy is exactly n bytes. The loop overwrites each invalid byte in place, so the length
    // and every byte offset stay the same.
    char* t = g_strndup(text, (gsize)n);
    const gchar* end;
    // Example: for bytes 'a', 0xFF, 'b', validation stops at offset 1, that byte becomes '?', and
    // checking resumes at 'b'.
    for (gchar* p = t; !g_utf8_validate(p, t + n - p, &end); p = (gchar*)end + 1) *(gchar*)end = '?';
    // Control bytes become spaces too, so that a newline does not start a second Pango line.
    for (int i = 0; i < n; i++)
        if ((unsigned char)t[i] < 32 || t[i] == 127) t[i] = ' ';
    return t;
}

// The layout's glyphs drawn with each cluster at pos[first byte] instead of where the font
// would put it; x is narrowed by `sx` so glyphs wider than the measure keep to their cells.
static void show_placed(cairo_t* cr, PangoLayout* l, int n, const int* pos, int x, int y, double sx) {
    // Each run's glyphs are copied so their geometry can be changed without touching the layout.
    PangoLayoutIter* it = pango_layout_get_iter(l);
    do {
        PangoLayoutRun* run = pango_layout_iter_get_run_readonly(it);
        if (!run) continue;
        PangoGlyphString* g = pango_glyph_string_copy(run->glyphs);
        int in_cluster = 0;  // natural offset of a glyph within its cluster (marks)
        for (int i = 0; i < g->num_glyphs; i++) {
            // The byte offset, in the whole text, of the cluster this glyph belongs to.
            int b = run->item->offset + g->log_clusters[i];
            if (i == 0 || g->log_clusters[i] != g->log_clusters[i - 1]) in_cluster = 0;
            // Targets are relative to pos[0], because the translate below already starts drawing
            // at x + pos[0].
            int target = b >= 0 && b < n ? pos[b] - pos[0] : 0;
            PangoGlyphGeometry& geo = g->glyphs[i].geometry;
            // Dividing by sx undoes the horizontal scale applied below. With sx 0.75, a target of
            // 30 pixels is set as 40 pixels' worth of units, which the scale then draws at 30.
            geo.x_offset = (int)(target * PANGO_SCALE / sx) + in_cluster + geo.x_offset;
            in_cluster += geo.width;
            // With zero advance, a glyph's place comes only from its offset and never from the
            // glyphs before it.
            geo.width = 0;
        }
        cairo_save(cr);
        cairo_translate(cr, x + pos[0], y + pango_layout_iter_get_baseline(it) / (double)PANGO_SCALE);
        cairo_scale(cr, sx, 1);
        cairo_move_to(cr, 0, 0);
        pango_cairo_show_glyph_string(cr, run->item->analysis.font, g);
        cairo_restore(cr);
        pango_glyph_string_free(g);
    } while (pango_layout_iter_next_run(it));
    pango_layout_iter_free(it);
}

// Renders text as coverage on an A8 surface and merges it into mask by taking the larger value at
// each pixel, so several strings drawn into one mask never erase each other. Without pos, Pango
// spaces the text itself. With pos, pos[k] is the left edge of byte k and pos[n] is the end of the
// text.
static void gk_text_mask(const PfFont* f, const char* text, int n, const int* pos, uint8_t* mask, int mw, int mh,
                         int x, int y) {
    if (mw <= 0 || mh <= 0 || n <= 0) return;
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_A8, mw, mh);
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) { cairo_surface_destroy(s); return; }
    cairo_t* cr = cairo_create(s);
    char* t = shapeable_text(text, n);
    PangoLayout* l = text_layout(cr, f, t, n);
    if (!pos) {
        cairo_move_to(cr, x, y);
        pango_cairo_show_layout(cr, l);
    } else {
        int natural, h;
        pango_layout_get_pixel_size(l, &natural, &h);
        int placed = pos[n] - pos[0];
        // Example: a natural width of 120 with 90 placed gives sx 0.75, while 40 placed would give
        // 0.33, which is raised to 0.5. Text that fits keeps sx 1.
        double sx = natural > placed && placed > 0 ? (double)placed / natural : 1.0;
        if (sx < 0.5) sx = 0.5;
        show_placed(cr, l, n, pos, x, y, sx);
        if (f->underline) {
            // Drawn as one rectangle across the placed width, one pixel plus a twelfth of the
            // height below the baseline. Height 24 gives baseline + 3 and 1 pixel thick; height 36
            // gives baseline + 4 and 2 pixels thick.
            int below = pango_layout_get_baseline(l) / PANGO_SCALE + 1 + f->height / 12;
            cairo_rectangle(cr, x + pos[0], y + below, placed, f->height > 24 ? 2 : 1);
            cairo_fill(cr);
        }
    }
    cairo_surface_flush(s);
    const unsigned char* d = cairo_image_surface_get_data(s);
    int stride = cairo_image_surface_get_stride(s);
    for (int j = 0; j < mh; j++)
        for (int i = 0; i < mw; i++) {
            uint8_t c = d[(size_t)j * stride + i];
            if (c > mask[(size_t)j * mw + i]) mask[(size_t)j * mw + i] = c;
        }
    g_object_unref(l);
    g_free(t);
    cairo_destroy(cr);
    cairo_surface_destroy(s);
}

static gboolean on_deadline(gpointer data) {
    *(int*)data = 1;
    return G_SOURCE_REMOVE;
}

// Runs every event already pending without blocking. Then, if max_seconds is positive, it blocks
// on events until a timeout of that length fires; 0.25 seconds gives 250 ms. Returns 1 if any
// notice went out during the call.
static int gk_pump(double max_seconds) {
    g_delivered = 0;
    while (g_main_context_iteration(nullptr, FALSE)) {}
    if (max_seconds > 0) {
        int done = 0;
        guint id = g_timeout_add((guint)(max_seconds * 1000.0 + 0.5), on_deadline, &done);
        while (!done) g_main_context_iteration(nullptr, TRUE);
        (void)id;
    }
    return g_delivered;
}

// The position is relative to the GtkFixed's GdkWindow, which is the client area, not the frame.
// Gives zeros for children, dead handles, or when there is no pointer device.
static void gk_pointer_position(PfHandle* h, int* x, int* y) {
    *x = *y = 0;
    if (!live(h) || h->window) return;
    GdkWindow* gw = gtk_widget_get_window(h->fixed);
    GdkSeat* seat = gdk_display_get_default_seat(gdk_display_get_default());
    GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
    if (!gw || !pointer) return;
    gdk_window_get_device_position(gw, pointer, x, y, nullptr);
}

static void gk_window_position(PfHandle* h, int* x, int* y) {
    *x = *y = 0;
    if (live(h) && !h->window) gtk_window_get_position(GTK_WINDOW(h->widget), x, y);
}

static void gk_move_window(PfHandle* h, int x, int y) {
    if (live(h) && !h->window) gtk_window_move(GTK_WINDOW(h->widget), x, y);
}

// Searches every live handle for a top-level window that GTK reports as active. Returns null when
// none of these windows has focus.
static PfHandle* gk_active_window(void) {
    GHashTableIter it;
    gpointer key;
    g_hash_table_iter_init(&it, g_live);
    while (g_hash_table_iter_next(&it, &key, nullptr)) {
        PfHandle* h = (PfHandle*)key;
        if (!h->window && gtk_window_is_active(GTK_WINDOW(h->widget))) return h;
    }
    return nullptr;
}

// Dialogs are parented only to live top-level windows; anything else gives a null parent.
static GtkWindow* owner_window(PfHandle* h) { return live(h) && !h->window ? GTK_WINDOW(h->widget) : nullptr; }

static int gk_request_file(PfHandle* owner, const PfFileRequest* r, PfPathFn take, void* ctx) {
    return gtk_file_dialog_run(owner_window(owner), r, take, ctx);
}

static void gk_alert(PfHandle* owner, const char* caption, const char* message) {
    gtk_alert_run(owner_window(owner), caption, message);
}

// Filled by position, so the order must follow the members of PlatformOps.
static const PlatformOps kGtk = {
    "gtk", gk_set_notice, gk_screen_size, gk_window_new, gk_child_new, gk_destroy,
    gk_set_title, gk_set_client_size, gk_client_size, gk_move_child, gk_raise,
    gk_set_text, gk_get_text, gk_set_checked, gk_get_checked, gk_set_font, gk_focus,
    gk_set_timer, gk_invalidate, gk_present, gk_line_height, gk_text_mask, gk_pump,
    gk_pointer_position, gk_window_position, gk_move_window, gk_active_window,
    gk_request_file, gk_alert};

// The plugin's exported entry point. It returns null if GTK cannot start, for instance when there
// is no display. Otherwise it creates the live-handle set that live() needs before any handle can
// exist.
extern "C" __attribute__((visibility("default"))) const PlatformOps* quarn_platform_open(void) {
    if (!gtk_init_check(nullptr, nullptr)) return nullptr;
    g_live = g_hash_table_new(g_direct_hash, g_direct_equal);
    return &kGtk;
}
