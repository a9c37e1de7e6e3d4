// The modal dialogs of the GTK window system: a file chooser and a message box.
#pragma once
#include <gtk/gtk.h>
#include "view/platform/platform.h"

// Both run their own loop until the user closes them; `parent` may be null.
int gtk_file_dialog_run(GtkWindow* parent, const PfFileRequest* req, PfPathFn take, void* ctx);
void gtk_alert_run(GtkWindow* parent, const char* caption, const char* message);
