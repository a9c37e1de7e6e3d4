// Connects the host to the layers below: its native families, and the hooks through which
// they reach its files, sound and external-library code.
#pragma once

void host_install();
