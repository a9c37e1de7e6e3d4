// Files and directories as the natives see them.
#pragma once
#include <string>
#include "core/value.h"

// The host path of a file! or string!: relative names resolve against system/script/path.
std::string host_path_of(const Value& file);
// When path names a directory: its listing if the name ends in a separator or is "." or
// "..", else the error cannot-open with the full path. Answers false for anything else.
bool host_dir_source(const std::string& path, Value* out);
