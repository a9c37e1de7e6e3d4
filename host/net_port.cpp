// TCP and TLS ports. Every socket is non-blocking: a wait is a poll in short slices, with a
// round of window events and a look for Ctrl-C between slices, so no network wait freezes
// the windows or outlives the user's patience.
#include "net_port.h"
#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>
#include "codec/mold.h"
#include "core/frame.h"
#include "core/gc.h"
#include "core/raise.h"
#include "core/series.h"
#include "core/symbol.h"
#include "events.h"
#include "ports.h"

namespace {

// Both limits are read through timeout_or, so Q2_NET_TIMEOUT can shorten them but never lengthen
// them.
constexpr double kConnectTimeout = 10;  // seconds to establish a connection
constexpr double kStallTimeout = 30;    // seconds without progress before a transfer fails
// Because no single poll blocks longer than this, window events and Ctrl-C are looked at about
// every 10 ms during any network wait.
constexpr int kSliceMs = 10;            // longest poll between two rounds of window events
// Caps each SSL_write, and is the most net_receive takes in one call when it is given no positive
// limit.
constexpr int64_t kChunk = 1 << 16;     // bytes asked of the socket at a time

// One socket behind a port object. ssl is set once a TLS handshake has succeeded; eof is set by
// net_receive when the stream has ended, and from then on ready_to_read reports the connection as
// ready.
struct Conn {
    int fd = -1;
    SSL* ssl = nullptr;
    bool listening = false;
    bool binary = false;
    bool eof = false;
    std::string host;  // for messages: never the user or password of a URL
};

// Shared, so that a connection closed while one of its waits runs window events (a feel
// closing the port) stays valid memory: its fd is -1 and the next use fails cleanly.
std::unordered_map<int64_t, std::shared_ptr<Conn>> conns;
// Incremented before use, so the first id is 1 and 0 stays free as conn_id's answer for a value
// that is not a port.
int64_t last_id = 0;  // numbers are never reused, so a stale port cannot reach a new socket

// Q2_NET_TIMEOUT (seconds) lowers the limits, so that tests need not wait for them.
double timeout_or(double fallback) {
    const char* env = getenv("Q2_NET_TIMEOUT");
    if (!env || !*env) return fallback;
    char* end;
    // strtod accepts fractions, so "0.5" gives half a second. Text that is not wholly a positive
    // number, or a value not below the fallback, keeps the fallback: "40" against 10 gives 10.
    double n = strtod(env, &end);
    return (*end == 0 && n > 0 && n < fallback) ? n : fallback;
}

// A monotonic clock, so deadlines do not move when the wall-clock time is changed.
double now_seconds() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

// Never returns, which lets callers use it where a return value would otherwise be needed.
[[noreturn]] void fail(const char* id, const std::string& what) {
    raise_typed_error("access", id, what.c_str(), nullptr, nullptr);
}

// Closes the descriptor on any exit, an unwind included, unless release() has handed it on;
// release leaves -1 so the destructor then does nothing.
struct FdGuard {
    int fd;
    ~FdGuard() {
        if (fd >= 0) close(fd);
    }
    int release() {
        int f = fd;
        fd = -1;
        return f;
    }
};

// Polls the descriptors in slices; answers the number ready (0 at the time-out). A
// negative secs waits without limit. Window events are handled between slices.
int poll_slices(std::vector<pollfd>& fds, double secs) {
    // For a negative secs, end is never read: the loop ends only when a descriptor is ready, on a
    // poll error, or by an unwind out of host_process_events.
    double end = secs < 0 ? 0 : now_seconds() + secs;
    for (;;) {
        int left_ms = kSliceMs;
        if (secs >= 0) {
            double left = end - now_seconds();
            if (left <= 0) left = 0;
            // The last slice is shortened to what remains: with 4.5 ms left the poll waits 4 ms,
            // and with nothing left it polls once without blocking.
            if (left * 1000 < left_ms) left_ms = (int)(left * 1000);
        }
        int n = poll(fds.data(), fds.size(), left_ms);
        if (n > 0) return n;
        // A poll error other than an interrupted call is answered like a time-out; EINTR goes on
        // to the events and another slice.
        if (n < 0 && errno != EINTR) return 0;
        host_process_events(0);  // Ctrl-C unwinds from here
        // Checked after the events, since handling them takes time of its own.
        if (secs >= 0 && now_seconds() >= end) return 0;
    }
}

// poll always reports POLLERR and POLLHUP, so a broken socket also counts as ready, and the
// caller's next read or getsockopt sees the error.
bool wait_fd(int fd, short events, double secs) {
    std::vector<pollfd> one{{fd, events, 0}};
    return poll_slices(one, secs) > 0;
}

// ---- TLS ---------------------------------------------------------------------------------

// The system's trusted certificates (SSL_CERT_FILE and SSL_CERT_DIR replace them when set);
// peer and host-name verification are always on.
SSL_CTX* tls_context() {
    // Made once and kept for the process, so every handshake shares the same settings.
    static SSL_CTX* ctx = nullptr;
    if (ctx) return ctx;
    ctx = SSL_CTX_new(TLS_client_method());
    // fail raises before ctx is kept, so ctx stays null and the next call tries again.
    if (!ctx) fail("no-connect", "TLS is not available");
    SSL_CTX_set_default_verify_paths(ctx);
    SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, nullptr);
    SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
    // Partial writes let SSL_write report fewer bytes than were asked; send_bytes handles this by
    // advancing past what was sent.
    SSL_CTX_set_mode(ctx, SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER | SSL_MODE_ENABLE_PARTIAL_WRITE);
    return ctx;
}

// inet_pton answers 1 only when the whole text is an address of that family; buf is large enough
// for either.
bool is_numeric_host(const std::string& host) {
    unsigned char buf[sizeof(in6_addr)];
    return inet_pton(AF_INET, host.c_str(), buf) == 1 || inet_pton(AF_INET6, host.c_str(), buf) == 1;
}

// Waits for what the last TLS call asked for; false when it failed instead.
bool tls_retry(SSL* ssl, int fd, int rc, double stall) {
    // Any other error, or a wait that times out, gives false, and the caller then reports a
    // failure.
    int err = SSL_get_error(ssl, rc);
    if (err == SSL_ERROR_WANT_READ) return wait_fd(fd, POLLIN, stall);
    if (err == SSL_ERROR_WANT_WRITE) return wait_fd(fd, POLLOUT, stall);
    return false;
}

SSL* tls_handshake(int fd, const std::string& host) {
    SSL* ssl = SSL_new(tls_context());
    if (!ssl) fail("no-connect", host + " (TLS)");
    SSL_set_fd(ssl, fd);
    // A literal address is checked against the certificate's IP entries; the server-name extension
    // carries only names, so it and the name check are set only for a host name.
    if (is_numeric_host(host)) {
        X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl), host.c_str());
    } else {
        SSL_set_tlsext_host_name(ssl, host.c_str());
        SSL_set1_host(ssl, host.c_str());
    }
    double stall = timeout_or(kStallTimeout);
    for (;;) {
        // Clears the error queue so that SSL_get_error looks only at this call's errors.
        ERR_clear_error();
        int rc = SSL_connect(ssl);
        if (rc == 1) return ssl;
        if (tls_retry(ssl, fd, rc, stall)) continue;
        // A refused certificate is named by the verify result; anything else gets the generic
        // message. Only ssl is freed here: the descriptor stays with the caller.
        long verify = SSL_get_verify_result(ssl);
        std::string why = verify != X509_V_OK ? std::string("certificate refused: ") + X509_verify_cert_error_string(verify)
                                              : "TLS handshake failed";
        SSL_free(ssl);
        fail("no-connect", host + " (" + why + ")");
    }
}

// ---- Opening -----------------------------------------------------------------------------

int new_socket(int family) {
    int fd = socket(family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) fail("no-connect", "no socket available");
    return fd;
}

int connect_to(const std::string& host, int port) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    std::string service = std::to_string(port);
    // A name that does not resolve raises no-dns, not no-connect.
    if (getaddrinfo(host.c_str(), service.c_str(), &hints, &found) != 0 || !found) fail("no-dns", host);
    // One deadline covers every address: with 10 s in all, if the first address takes 7 s, the
    // next gets only 3 s.
    double deadline = now_seconds() + timeout_or(kConnectTimeout);
    int fd = -1;
    // Addresses are tried in the resolver's order, and the loop stops at the first one that
    // connects.
    for (addrinfo* ai = found; ai && fd < 0; ai = ai->ai_next) {
        FdGuard g{socket(ai->ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0)};
        if (g.fd < 0) continue;
        int rc = connect(g.fd, ai->ai_addr, ai->ai_addrlen);
        // A non-blocking connect either succeeds at once or reports EINPROGRESS; anything else
        // moves on to the next address, and the guard closes the socket.
        if (rc != 0 && errno != EINPROGRESS) continue;
        if (rc != 0) {
            double left = deadline - now_seconds();
            int err = 0;
            socklen_t len = sizeof err;
            // The wait can unwind through Ctrl-C, so the address list is freed before the
            // exception passes on; the guard closes the socket.
            try {
                if (left <= 0 || !wait_fd(g.fd, POLLOUT, left)) continue;
            } catch (...) {
                freeaddrinfo(found);
                throw;
            }
            // Once the socket is writable, SO_ERROR holds the outcome of the connect.
            if (getsockopt(g.fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0 || err != 0) continue;
        }
        fd = g.release();
    }
    freeaddrinfo(found);
    if (fd < 0) fail("no-connect", host + ":" + service);
    int on = 1;
    // Small writes go out at once instead of being held back to be joined.
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    return fd;
}

// Every address of the host, both families where it can; answers the port bound.
int listen_on(int port, int* bound) {
    // With IPV6_V6ONLY off, one IPv6 socket also takes IPv4 clients as mapped addresses, which
    // net_accept turns back into plain IPv4 text.
    FdGuard g{new_socket(AF_INET6)};
    int on = 1, off = 0;
    // Lets a port be bound again soon after an earlier listener on it has closed.
    setsockopt(g.fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    setsockopt(g.fd, IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof off);
    sockaddr_in6 a6{};
    a6.sin6_family = AF_INET6;
    a6.sin6_addr = in6addr_any;
    a6.sin6_port = htons((uint16_t)port);
    if (bind(g.fd, (sockaddr*)&a6, sizeof a6) != 0) {  // no IPv6 here: IPv4 alone
        close(g.release());
        g.fd = new_socket(AF_INET);
        setsockopt(g.fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in a4{};
        a4.sin_family = AF_INET;
        a4.sin_addr.s_addr = htonl(INADDR_ANY);
        a4.sin_port = htons((uint16_t)port);
        if (bind(g.fd, (sockaddr*)&a4, sizeof a4) != 0) fail("cannot-open", "port " + std::to_string(port));
    }
    if (listen(g.fd, SOMAXCONN) != 0) fail("cannot-open", "port " + std::to_string(port));
    sockaddr_storage ss{};
    socklen_t len = sizeof ss;
    getsockname(g.fd, (sockaddr*)&ss, &len);
    *bound = ntohs(ss.ss_family == AF_INET6 ? ((sockaddr_in6*)&ss)->sin6_port : ((sockaddr_in*)&ss)->sin_port);
    return g.release();
}

// The URL as an error may show it: without a user name or password.
std::string without_credentials(const std::string& url) {
    size_t from = url.find("://"), at = url.find('@');
    return from == std::string::npos || at == std::string::npos ? url : url.substr(0, from + 3) + url.substr(at + 1);
}

// Splits the host:port after the scheme; false when the text is not of that shape.
bool split_address(const std::string& url, size_t after, std::string* host, int* port) {
    // after is the length of the scheme prefix; everything from the first '/' onward is dropped.
    std::string rest = url.substr(after);
    rest = rest.substr(0, rest.find('/'));
    if (rest.find('@') != std::string::npos) return false;  // no credentials at this level
    // "host:8080" gives host "host" and port 8080; without a colon the port is -1.
    size_t colon = rest.rfind(':');
    // "[::1]:443" gives host "::1"; the port's colon is looked for after the bracket, since the
    // address itself holds colons.
    if (!rest.empty() && rest[0] == '[') {  // [v6 address]:port
        size_t close_bracket = rest.find(']');
        if (close_bracket == std::string::npos) return false;
        *host = rest.substr(1, close_bracket - 1);
        colon = rest.find(':', close_bracket);
    } else {
        *host = rest.substr(0, colon);
    }
    *port = -1;
    if (colon == std::string::npos) return true;
    std::string digits = rest.substr(colon + 1);
    // At most five digits, so "99999" passes here but then fails the 65535 test.
    if (digits.empty() || digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos) return false;
    *port = atoi(digits.c_str());
    return *port <= 65535;
}

// host and listening are copied before c is moved into the map, since c is left moved-from.
Value register_conn(Conn c, const char* scheme, const Value& url, int port) {
    int64_t id = ++last_id;
    std::string host = c.host;
    bool listening = c.listening;
    conns.emplace(id, std::make_shared<Conn>(std::move(c)));
    GcPause pause;
    Value p = host_port_object(scheme, url, true);
    Frame* f = p.obj;
    if (!host.empty()) frm_set(f, sym_intern("host"), val_string(host.c_str()));
    frm_set(f, sym_intern("port-id"), val_int(port));
    frm_set(f, sym_intern("state"), val_word(T_WORD, listening ? "listen" : "open"));
    // The id that conn_id and open_conn use to find the socket again.
    frm_set(f, sym_intern("__conn"), val_int(id));
    return p;
}

// 0 for anything that is not an object holding an integer __conn.
int64_t conn_id(const Value& port) {
    Value* id = port.type == T_OBJECT ? frm_find(port.obj, "__conn") : nullptr;
    return id && id->type == T_INTEGER ? id->i : 0;
}

// The shared pointer held by the caller keeps the Conn's memory alive through waits, even if
// net_close removes the entry meanwhile.
std::shared_ptr<Conn> open_conn(const Value& port) {
    auto it = conns.find(conn_id(port));
    if (it == conns.end()) raise_typed_error("access", "not-open", "network port", nullptr, nullptr);
    return it->second;
}

// ---- Sending and receiving ---------------------------------------------------------------

void send_bytes(Conn& c, const char* p, size_t n) {
    // The stall limit applies to each wait, not to the whole send.
    double stall = timeout_or(kStallTimeout);
    while (n > 0) {
        ssize_t sent;
        if (c.ssl) {
            ERR_clear_error();
            int rc = SSL_write(c.ssl, p, (int)std::min(n, (size_t)kChunk));
            if (rc <= 0) {
                if (tls_retry(c.ssl, c.fd, rc, stall)) continue;
                fail("write-error", c.host);
            }
            sent = rc;
        } else {
            // MSG_NOSIGNAL makes a peer that has gone away give an error instead of a SIGPIPE.
            sent = send(c.fd, p, n, MSG_NOSIGNAL);
            if (sent < 0) {
                if (errno == EINTR) continue;
                if (errno != EAGAIN && errno != EWOULDBLOCK) fail("write-error", c.host);
                if (!wait_fd(c.fd, POLLOUT, stall)) fail("timeout", c.host);
                continue;
            }
        }
        p += sent;
        n -= (size_t)sent;
    }
}

// One read of at most n bytes: > 0 bytes read, 0 at the end of the stream, -1 when
// nothing has arrived yet.
ssize_t read_some(Conn& c, char* buf, size_t n) {
    if (c.ssl) {
        ERR_clear_error();
        int rc = SSL_read(c.ssl, buf, (int)n);
        if (rc > 0) return rc;
        int err = SSL_get_error(c.ssl, rc);
        if (err == SSL_ERROR_WANT_READ || err == SSL_ERROR_WANT_WRITE) return -1;
        if (err == SSL_ERROR_ZERO_RETURN) return 0;
        // A system-call error with an empty error queue means the peer closed the socket without a
        // TLS close notice; it is treated as the end of the stream.
        if (err == SSL_ERROR_SYSCALL && ERR_peek_error() == 0) return 0;  // closed without notice
        fail("read-error", c.host);
    }
    for (;;) {
        ssize_t got = recv(c.fd, buf, n, 0);
        if (got >= 0) return got;
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return -1;
        // A reset connection ends the stream rather than raising.
        if (errno == ECONNRESET) return 0;
        fail("read-error", c.host);
    }
}

// SSL_pending counts bytes already decrypted inside TLS, which a poll on the socket cannot see, so
// net_wait checks this before polling.
bool ready_to_read(const Conn& c) { return c.eof || (c.ssl && SSL_pending(c.ssl) > 0); }

}  // namespace

bool net_is_port(const Value& v) { return conn_id(v) != 0; }

bool net_open(const Value& spec, bool binary, Value* out) {
    if (spec.type != T_URL) return false;
    std::string url(val_text(spec), (size_t)val_len(spec));
    bool tls = strncasecmp(url.c_str(), "ssl://", 6) == 0;
    // false for any other value or scheme, so the caller can look elsewhere.
    if (!tls && strncasecmp(url.c_str(), "tcp://", 6) != 0) return false;
    if (vm.host_sandbox) raise_error("access-denied", "network");
    std::string host;
    int port;
    if (!split_address(url, 6, &host, &port)) fail("cannot-open", without_credentials(url));
    url = without_credentials(url);
    Conn c;
    c.binary = binary;
    c.host = host;
    if (host.empty()) {
        if (tls) fail("cannot-open", url + " (a TLS port only connects)");
        if (port < 0) fail("cannot-open", url + " (no port number)");
        c.listening = true;
        // listen_on writes the bound port back, so a requested 0 becomes the port actually chosen.
        c.fd = listen_on(port, &port);
    } else {
        // A connection needs an explicit port: both the missing port (-1) and 0 are refused.
        if (port <= 0) fail("cannot-open", url + " (no port number)");
        c.fd = connect_to(host, port);
        if (tls) {
            // If the handshake raises, the guard closes the socket; once ssl is set, the Conn owns
            // the descriptor.
            FdGuard g{c.fd};
            c.ssl = tls_handshake(c.fd, host);
            g.release();
        }
    }
    *out = register_conn(std::move(c), tls ? "ssl" : "tcp", spec, port);
    return true;
}

void net_close(const Value& port) {
    auto it = conns.find(conn_id(port));
    if (it != conns.end()) {
        Conn& c = *it->second;
        if (c.ssl) {
            SSL_shutdown(c.ssl);  // one notice, not waited for
            SSL_free(c.ssl);
            c.ssl = nullptr;
        }
        close(c.fd);
        c.fd = -1;
        conns.erase(it);
    }
    // state becomes none even when the port was no longer in the table.
    if (Value* state = frm_find(port.obj, "state")) *state = val_none();
}

void net_start_tls(const Value& port) {
    std::shared_ptr<Conn> held = open_conn(port);
    Conn& c = *held;
    if (c.listening) fail("cannot-open", "TLS on a listening port");
    // Calling again on a port that already has TLS does nothing.
    if (c.ssl) return;
    c.ssl = tls_handshake(c.fd, c.host);
    if (Value* scheme = frm_find(port.obj, "scheme")) *scheme = val_word(T_WORD, "ssl");
}

void net_send(const Value& port, const Value& data) {
    std::shared_ptr<Conn> held = open_conn(port);
    Conn& c = *held;
    if (c.listening) fail("write-error", "a listening port");
    if (data.type == T_STRING || data.type == T_BINARY) {
        send_bytes(c, val_text(data), (size_t)val_len(data));
    } else if (data.type == T_CHAR) {
        char ch = (char)data.i;
        send_bytes(c, &ch, 1);
    } else {
        // Any other value is sent as its molded text.
        Value text = mold_to_string(data, false);
        send_bytes(c, val_text(text), (size_t)val_len(text));
    }
}

// A positive limit reads at most that many bytes; a negative one reads up to kChunk. The call
// returns as soon as something has arrived and waits only while nothing has.
void net_receive(const Value& port, int64_t limit, Value* out) {
    *out = val_none();
    std::shared_ptr<Conn> held = open_conn(port);
    Conn& c = *held;
    if (c.listening) fail("read-error", "a listening port");
    if (limit == 0) {
        *out = c.binary ? val_binary(nullptr, 0) : val_string("");
        return;
    }
    // Limit 100 gives a 100-byte buffer; limit 1000000 starts at 65536, and the loop grows it as
    // data keeps coming.
    int64_t want = limit > 0 && limit < kChunk ? limit : kChunk;
    Series* s = ser_new(c.binary ? SK_BYTES : SK_TEXT, want);
    *out = val_series(c.binary ? T_BINARY : T_STRING, s);
    double stall = timeout_or(kStallTimeout);
    while (!c.eof) {
        int64_t room = (limit > 0 ? limit : kChunk) - s->len;
        if (room <= 0) break;
        if (s->cap - s->len < room) ser_grow(s, s->len + room);
        ssize_t got = read_some(c, (char*)ser_bytes(s) + s->len, (size_t)room);
        if (got > 0) {
            ser_set_len(s, s->len + got);
            continue;
        }
        // eof stays set, so later receives skip the loop.
        if (got == 0) c.eof = true;
        else if (s->len > 0) break;  // what has arrived, now
        else if (!wait_fd(c.fd, POLLIN, stall)) fail("timeout", c.host);
    }
    // none only when the stream has ended with nothing read in this call.
    if (s->len == 0 && c.eof) *out = val_none();
}

void net_accept(const Value& port, Value* out) {
    std::shared_ptr<Conn> held = open_conn(port);
    Conn& l = *held;
    if (!l.listening) fail("read-error", "not a listening port");
    for (;;) {
        sockaddr_storage ss{};
        socklen_t len = sizeof ss;
        int fd = accept4(l.fd, (sockaddr*)&ss, &len, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd >= 0) {
            FdGuard g{fd};
            int on = 1;
            setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
            char name[INET6_ADDRSTRLEN] = "";
            int peer_port = 0;
            if (ss.ss_family == AF_INET6) {
                auto* a = (sockaddr_in6*)&ss;
                inet_ntop(AF_INET6, &a->sin6_addr, name, sizeof name);
                peer_port = ntohs(a->sin6_port);
                if (strncmp(name, "::ffff:", 7) == 0) memmove(name, name + 7, strlen(name + 7) + 1);
            } else if (ss.ss_family == AF_INET) {
                auto* a = (sockaddr_in*)&ss;
                inet_ntop(AF_INET, &a->sin_addr, name, sizeof name);
                peer_port = ntohs(a->sin_port);
            }
            Conn c;
            c.fd = g.release();
            c.binary = l.binary;
            c.host = name;
            // The accepted port takes the listening port's url, and its scheme is always tcp.
            Value* url = frm_find(port.obj, "url");
            *out = register_conn(std::move(c), "tcp", url ? *url : val_none(), peer_port);
            return;
        }
        // A client that gave up before being accepted is skipped; the next one is tried.
        if (errno == EINTR || errno == ECONNABORTED) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) fail("read-error", "accept");
        // Waits without limit, so only a client or Ctrl-C, through the event round, ends the call;
        // the result is ignored since accept4 is simply tried again.
        wait_fd(l.fd, POLLIN, -1);
    }
}

// Answers the first port that can be read. Ports with buffered TLS data or an ended stream are
// answered before any poll.
Value net_wait(const Value* ports, int n, double secs) {
    std::vector<pollfd> fds;
    std::vector<int> which;
    for (int i = 0; i < n; i++) {
        // A closed port raises not-open.
        std::shared_ptr<Conn> c = open_conn(ports[i]);
        if (ready_to_read(*c)) return ports[i];
        fds.push_back({c->fd, POLLIN, 0});
        which.push_back(i);
    }
    // With no ports, window events are handled for secs and none is answered.
    if (fds.empty()) {
        if (secs > 0) host_process_events(secs);
        return val_none();
    }
    // A negative secs waits until some port is ready.
    if (poll_slices(fds, secs) <= 0) return val_none();
    // When several are ready, the earliest in the given order wins.
    for (size_t k = 0; k < fds.size(); k++)
        if (fds[k].revents) return ports[which[k]];
    return val_none();
}
