// The window layer's native families: colours, text metrics, DRAW, windows and dialogs.
#include "install.h"
#include "eval/native.h"

extern const NativeImpl lib_colour[], lib_text_metrics[], lib_draw[], lib_view[], lib_simulate[], lib_dialogs[];
static const NativeImpl* const kFamilies[] = {
    lib_colour, lib_text_metrics, lib_draw, lib_view, lib_simulate, lib_dialogs,
};

void view_install() {
    for (const NativeImpl* fam : kFamilies) reg_install_family(fam);
}
