// Files and directories as the natives see them.
#pragma once
#include <string>
#include "core/value.h"

// Host paths longer than this are refused rather than cut (a cut path names another file).
constexpr size_t kMaxHostPath = 4095;

// Set by sandboxed runs (the fuzzer): no script may reach files, the network or processes.

// The host path a value designates: a file! or string! from its index, relative names
// against system/script/path; any other value names that base directory itself.
std::string host_path_of(const Value& file);
// As host_path_of, but false (and nothing else) when the path is longer than kMaxHostPath
// or holds a NUL byte (the system would take the name as ending there: another file).
bool host_resolve(const Value& file, std::string* path);
// When path names a directory: its listing if the name ends in a separator or is "." or
// "..", else the error cannot-open with the full path. Answers false for anything else.
bool host_dir_source(const std::string& path, Value* out);
// The bytes of the file at path, at most limit of them (negative: all), into a new
// string! or binary!; false when it cannot be opened or read. Files that report no size
// (pipes, /proc) are read to their end; Ctrl-C stops a long read.
bool host_read_bytes(const std::string& path, int64_t limit, uint8_t type, Value* out);
// Writes len bytes at once to a new or truncated file (append: to its end); false when
// it cannot be opened or any byte cannot be written.
bool host_write_bytes(const std::string& path, const void* data, size_t len, bool append);
// The value of system/file-facts: a native function, not a registry row, answering
// [size modified type] for a target resolved as read does, or none!.
Value host_file_facts_native();
// A native value (not a registry row) that removes an empty directory, for delete-dir.
Value host_remove_dir_native();
