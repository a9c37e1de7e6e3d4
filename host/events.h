// The interpreter's one place for letting time pass while events are handled.
#pragma once

// Handles the pending window events, then keeps handling them, sleeping 10 ms between
// rounds, until max_seconds have passed; 0 or less handles what is pending once. Ctrl-C
// ends the wait (the interrupt unwinds to the top level).
void host_process_events(double max_seconds);
