// Ports: objects marked by a field __port holding true. A sound port (open sound://) has
// the fields self scheme host port-id user pass target path url data state size status
// __port locals, all none! except scheme (the word sound), url (the url! opened) and
// __port (true). Playing a sound sets data to the sound's samples and state to its length
// in milliseconds (an integer!), which wait on the port waits; close sets state to none!.
#pragma once
#include "core/value.h"

bool host_is_port(const Value& v);
