// Reads of URLs: dns:// asks the name resolver, every other URL is one HTTP(S) GET.
#pragma once
#include "core/value.h"

// The body as a string!, a dns:// answer as a string!, or none! on any failure.
void host_read_url(const Value& url, Value* out);
// Whether a read of the URL would find something: a server answering with a status below
// 400 (an empty page too), a dns:// name that resolves. Only the answer is waited for.
bool host_url_exists(const Value& url);
