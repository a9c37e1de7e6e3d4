// Boot images: loaded values written as bytes at build time and read back at start-up,
// which is quicker than scanning their text again.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include "core/value.h"

// Appends the bytes of a loaded value; false for a value the loader never makes.
bool image_write(const Value& v, std::string& out);
// The value written by image_write; the bytes come from the program itself.
Value image_read(const uint8_t* data, size_t len);
