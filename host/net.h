// Reads of URLs: dns:// asks the name resolver; a scheme whose handler in system/schemes
// has a read-url (write-url) function is served by it; every other URL is one HTTP(S)
// request, a GET unless read/custom asks for a POST.
#pragma once
#include "core/value.h"

// The body as a string!, a dns:// answer as a string!, a handler's answer, or none! on
// any failure of the HTTP request. custom: read/custom's block, or null.
void host_read_url(const Value& url, const Value* custom, Value* out);
// write to a URL whose scheme's handler writes; false when none does.
bool host_write_url(const Value& url, const Value& data, Value* out);
// Whether a read of the URL would find something: a server answering with a status below
// 400 (an empty page too), a dns:// name that resolves. Only the answer is waited for.
bool host_url_exists(const Value& url);
