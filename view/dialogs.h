// The file requester and the alert box offered to scripts.
#pragma once
#include "core/value.h"

// The value of the global word dialog-answers: a native function, not a registry row,
// that sets the answers the in-memory window system's next dialogs give.
Value view_dialog_answers_native();
