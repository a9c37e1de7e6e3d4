// Network ports: TCP and TLS connections and listeners behind open tcp:// and ssl://.
// A network port is a port object whose __conn field holds the number of its connection
// in a table of this file; close forgets the number, so a stale copy of the object only
// meets a "port is not open" error.
#pragma once
#include "core/value.h"

// open of a url! tcp://host:port (connects), tcp://:port (listens; port 0 takes a free
// one, which port-id then tells) or ssl://host:port (TLS with verification). Answers false
// for any other spec.
bool net_open(const Value& spec, bool binary, Value* out);
bool net_is_port(const Value& v);
void net_close(const Value& port);
// Continues a connected TCP port over TLS, verified as ssl:// is (STARTTLS).
void net_start_tls(const Value& port);
// Sends a string!, binary! or char! as bytes (any other value formed); answers the port.
void net_send(const Value& port, const Value& data);
// What has arrived (waiting for something when nothing has, up to the stall time-out), at
// most `limit` bytes when limit >= 0; none! at the end of the stream.
void net_receive(const Value& port, int64_t limit, Value* out);
// The next connection of a listening port, as a new port (waiting for one).
void net_accept(const Value& port, Value* out);
// Waits for the first of the network ports in ports[0..n) to be ready (data or end of
// stream to read, a connection to accept), up to secs (negative: no limit), pumping window
// events meanwhile. Answers the ready port or none!.
Value net_wait(const Value* ports, int n, double secs);
