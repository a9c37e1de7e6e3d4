// Event processing: a round handles the pending window events (when the window layer has
// opened one), and waiting is sleeping between rounds.
#include <time.h>
#include <cmath>
#include "core/raise.h"
#include "events.h"
#include "files.h"

static double now_seconds() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

static void handle_pending_events() {
    if (vm.interrupt_pending) {
        vm.interrupt_pending = 0;
        throw Interrupted{};
    }
    if (vm.window_events_hook) vm.window_events_hook(0);
}

void host_process_events(double max_seconds) {
    handle_pending_events();
    if (!(max_seconds > 0) || vm.host_sandbox) return;
    double end = now_seconds() + max_seconds;
    for (;;) {
        double left = end - now_seconds();
        if (left <= 0) return;
        double step = left < 0.01 ? left : 0.01;
        timespec d{(time_t)step, (long)((step - std::floor(step)) * 1e9)};
        nanosleep(&d, nullptr);  // a signal ends the sleep early; the round sees Ctrl-C
        handle_pending_events();
    }
}
