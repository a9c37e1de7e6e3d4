// Event dispatch and event waits: notices from the window system become event objects for
// the faces' feels, or run their actions.
#pragma once
#include "core/value.h"
#include "platform/platform.h"

// Handles one notice; answers 1 when Dada consumed it (keys only).
int view_dispatch(const PfNotice* n);

// `wait []` and `do-events`: runs the windows until none is open, or, when a pop-up is
// shown and `popups` is set, until that pop-up leaves the screen face's pane.
void view_wait_windows(bool popups);

// Calls a face's action (a function with the face and none, or a block) under the action
// trap; answers whether it ran to its end.
bool view_run_action(const Value& face);

// The event object: fields type time offset key face window value shift control alt
// double-click, in that order.
Value view_make_event(const char* type, const Value& offset, const Value& key, const Value& face,
                      const Value& window, int mods);
