// The scanner: source text to values.
#pragma once
#include <cstddef>
#include <string>
#include "core/value.h"

// Scan one value at *cursor (text ends at its first zero byte); advances the cursor.
// Answers unset! at the end of the text or at a closing "]" or ")".
Value scan_one(const char*& cursor);
// Load a whole text into a block, strip a script header into *header when given.
Value load_text(const char* text, size_t len, Value* header = nullptr);
// The same for a zero-terminated text.
Value load_cstring(const char* text, Value* header = nullptr);
// Where a script's source starts: past a first line beginning with "#!" (the line that
// lets Linux run the file as a program), else at 0. Its line break is kept.
size_t script_text_start(const char* data, size_t len);
// Load a script's whole text: its "#!" line skipped, the header stripped as load_text does.
Value load_script(const std::string& data, Value* header = nullptr);
// Read a file and load it as a script; raises cannot-open with the path.
Value load_file(const char* path, Value* header = nullptr);
// A file's whole contents; false when it cannot be opened or read (a directory).
bool read_file(const char* path, std::string* data);
#include "date.h"  // the calendar the date scanner and its users share
