// A face's text as the window system takes it.
#pragma once
#include <string>
#include "core/value.h"

// none! and unset! give ""; strings and the other text types their characters from the
// index; anything else its formed text, cut to 511 characters.
std::string host_text(const Value& v);
std::string face_text(const Value& face);  // of the face's `text` field
