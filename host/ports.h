// Ports: objects marked by a field __port holding true. A sound port (open sound://) has
// the fields self scheme host port-id user pass target path url data state size status
// __port locals, all none! except scheme (the word sound), url (the url! opened) and
// __port (true). Playing a sound sets data to the sound's samples and state to its length
// in milliseconds (an integer!), which wait on the port waits; close sets state to none!.
// A network port (net_port.h) has the same fields and __conn after them.
#pragma once
#include "core/state.h"
#include "core/value.h"

bool host_is_port(const Value& v);
// A port object of the scheme (a word) for the url, its other fields none!.
Value host_port_object(const char* scheme, const Value& url, bool network);
// insert, copy and first on a port object (vm.port_hook).
bool host_port_action(PortAction act, const Value& port, const Value& arg, Value* out);
