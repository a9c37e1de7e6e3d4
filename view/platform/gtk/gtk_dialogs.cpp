// File chooser and message box on GTK, each run modally with gtk_dialog_run: the other
// windows keep painting and ticking while it is up.
#include "gtk_dialogs.h"
#include <cstring>

// The chooser aborts the process when its settings schema is not installed; without it
// the request behaves as cancelled.
static bool chooser_available() {
    GSettingsSchemaSource* src = g_settings_schema_source_get_default();
    GSettingsSchema* s = src ? g_settings_schema_source_lookup(src, "org.gtk.Settings.FileChooser", TRUE) : nullptr;
    if (s) g_settings_schema_unref(s);
    return s != nullptr;
}

// Labels shown by GTK must be UTF-8; a script's text may hold any bytes.
static gchar* shown_text(const char* text) { return g_utf8_make_valid(text ? text : "", -1); }

// "*.c;*.h" is one entry matching either; "*.*" means every file, as users expect of it,
// not only names holding a dot.
static void add_filter(GtkFileChooser* fc, const char* label, const char* patterns) {
    GtkFileFilter* f = gtk_file_filter_new();
    gchar* name = shown_text(label);
    gtk_file_filter_set_name(f, name);
    g_free(name);
    gchar** parts = g_strsplit(patterns ? patterns : "", ";", -1);
    int added = 0;
    for (gchar** p = parts; *p; p++) {
        g_strstrip(*p);
        if (!**p) continue;
        gtk_file_filter_add_pattern(f, strcmp(*p, "*.*") == 0 ? "*" : *p);
        added++;
    }
    g_strfreev(parts);
    if (!added) gtk_file_filter_add_pattern(f, "*");
    gtk_file_chooser_add_filter(fc, f);
}

// The proposed name may carry a directory of its own, which then wins over `directory`.
static void propose(GtkFileChooser* fc, const PfFileRequest* r) {
    const char* dir = r->directory && *r->directory ? r->directory : nullptr;
    gchar* own_dir = nullptr;
    gchar* base = nullptr;
    if (r->name && *r->name) {
        base = g_path_get_basename(r->name);
        if (strchr(r->name, '/')) {
            gchar* d = g_path_get_dirname(r->name);
            own_dir = g_path_is_absolute(d) || !dir ? d : g_build_filename(dir, d, nullptr);
            if (own_dir != d) g_free(d);
            dir = own_dir;
        }
    }
    if (dir) gtk_file_chooser_set_current_folder(fc, dir);
    if (base && strcmp(base, "/") != 0 && strcmp(base, ".") != 0) {
        if (r->save) {
            gchar* shown = shown_text(base);
            gtk_file_chooser_set_current_name(fc, shown);
            g_free(shown);
        } else {
            gchar* full = dir ? g_build_filename(dir, base, nullptr) : g_strdup(base);
            gtk_file_chooser_select_filename(fc, full);
            g_free(full);
        }
    }
    g_free(base);
    g_free(own_dir);
}

// Runs to the end even when a handler of another window destroys the dialog meanwhile:
// our own reference keeps the object until we are done with it.
static int run_and_destroy(GtkWidget* d, int (*take_result)(GtkWidget*, int, void*), void* ctx) {
    g_object_ref(d);
    int response = gtk_dialog_run(GTK_DIALOG(d));
    int result = take_result ? take_result(d, response, ctx) : 0;
    gtk_widget_destroy(d);
    g_object_unref(d);
    return result;
}

struct Taker {
    PfPathFn take;
    void* ctx;
};

static int take_files(GtkWidget* d, int response, void* data) {
    if (response != GTK_RESPONSE_ACCEPT) return 0;
    Taker* t = (Taker*)data;
    GSList* names = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(d));
    for (GSList* l = names; l; l = l->next) t->take((const char*)l->data, t->ctx);
    g_slist_free_full(names, g_free);
    return 1;
}

int gtk_file_dialog_run(GtkWindow* parent, const PfFileRequest* r, PfPathFn take, void* ctx) {
    if (!chooser_available()) return 0;
    gchar* title = shown_text(r->title);
    GtkWidget* d = gtk_file_chooser_dialog_new(
        title, parent, r->save ? GTK_FILE_CHOOSER_ACTION_SAVE : GTK_FILE_CHOOSER_ACTION_OPEN, "_Cancel",
        GTK_RESPONSE_CANCEL, r->save ? "_Save" : "_Open", GTK_RESPONSE_ACCEPT, nullptr);
    g_free(title);
    GtkFileChooser* fc = GTK_FILE_CHOOSER(d);
    gtk_file_chooser_set_local_only(fc, TRUE);
    gtk_file_chooser_set_do_overwrite_confirmation(fc, r->save ? TRUE : FALSE);
    // A save dialog names one file.
    gtk_file_chooser_set_select_multiple(fc, r->multiple && !r->save ? TRUE : FALSE);
    for (int i = 0; i < r->filter_count; i++) add_filter(fc, r->filter_labels[i], r->filter_patterns[i]);
    propose(fc, r);
    gtk_dialog_set_default_response(GTK_DIALOG(d), GTK_RESPONSE_ACCEPT);
    Taker t{take, ctx};
    return run_and_destroy(d, take_files, &t);
}

void gtk_alert_run(GtkWindow* parent, const char* caption, const char* message) {
    gchar* text = shown_text(message);
    GtkWidget* d = gtk_message_dialog_new(parent, GTK_DIALOG_MODAL, GTK_MESSAGE_INFO, GTK_BUTTONS_OK, "%s", text);
    g_free(text);
    gchar* title = shown_text(caption);
    gtk_window_set_title(GTK_WINDOW(d), title);
    g_free(title);
    // GTK 3 message boxes no longer show their sign by themselves.
    GtkWidget* sign = gtk_image_new_from_icon_name("dialog-information", GTK_ICON_SIZE_DIALOG);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    gtk_message_dialog_set_image(GTK_MESSAGE_DIALOG(d), sign);
#pragma GCC diagnostic pop
    gtk_widget_show(sign);
    run_and_destroy(d, nullptr, nullptr);
}
