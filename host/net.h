// Reads of URLs: dns:// asks the name resolver, every other URL is one HTTP(S) GET.
#pragma once
#include "core/value.h"

// The body as a string!, a dns:// answer as a string!, or none! on any failure.
void host_read_url(const Value& url, Value* out);
