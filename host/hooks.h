// Connects the host's sound and external-library code to the natives and the evaluator.
#pragma once

void host_install_hooks();
