// Loading values from text, binaries and files.
#pragma once
#include <string>
#include "core/value.h"

// The host path of a script or data file (vm.file_path_hook); without a host no file is
// reachable and access-denied is raised.
std::string load_path_of(const Value& file);
